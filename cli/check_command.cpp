// velko-cli check, and the check that generate --check runs after the generation.

#include <string>

#include "cli_commands.h"
#include "cli_config.h"
#include "cli_output.h"
#include "generation_run.h"
#include "link_check.h"
#include "site_facts.h"

namespace velko::cli {

using linkcheck::CheckSiteLinks;
using linkcheck::LinkCheckOptions;
using linkcheck::LinkCheckResult;
using linkcheck::LinkCheckSummary;

// The output directory as the generator's site facts resolve it from the project's
// preferences, so check reads exactly the directory that generate writes.
std::string SiteOutputDirectory(const GenerationInput& input) {
    return OutputDirPath(input.projectDir, input.preferences);
}

int CheckGeneratedSite(const GenerationInput& input, bool listExternal) {
    LinkCheckOptions options;
    options.listExternal = listExternal;
    const LinkCheckResult result = CheckSiteLinks(SiteOutputDirectory(input), options);
    std::string report;
    for (const std::string& line : result.lines) report += line + "\n";
    report += LinkCheckSummary(result) + "\n";
    WriteAllStdout(report);
    return result.broken == 0 ? 0 : 1;
}

int RunCheck(const CliOptions& options) {
    const StartEnvironment env = CurrentStartEnvironment();
    const CliConfiguration config = FindConfiguration(env);
    const GenerationInput input = LoadGenerationInput(
        AbsoluteProjectDir(options.projectDir, env.startDir), options.projectDir, config);
    return CheckGeneratedSite(input, options.externalLinks);
}

}  // namespace velko::cli
