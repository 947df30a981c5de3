#include "cli_commands.h"
#include "cli_config.h"
#include "generation_run.h"

namespace velko::cli {

int RunGenerate(const CliOptions& options) {
    const StartEnvironment env = CurrentStartEnvironment();
    const CliConfiguration config = FindConfiguration(env);
    GenerationInput input = LoadGenerationInput(
        AbsoluteProjectDir(options.projectDir, env.startDir), options.projectDir, config);
    input.incremental = options.incremental;
    RunGeneration(input, options.quiet);
    return options.checkLinks ? CheckGeneratedSite(input, false) : 0;
}

}  // namespace velko::cli
