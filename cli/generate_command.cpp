/*
 * Generates one project and returns the exit status. The directory is made absolute first, since
 * lock and loader both work on that path, while most messages show it as the user typed it. The
 * project must be loaded after the lock is taken; the run, its summary and the optional link check
 * follow. Failures leave as exceptions, so the status reflects only the link check and --strict.
 */
#include <unistd.h>

#include "cli_commands.h"
#include "cli_config.h"
#include "cli_output.h"
#include "file_io.h"
#include "generation_run.h"
#include "page_tree.h"
#include "project_lock.h"
#include "velko_error.h"

namespace velko::cli {

int RunGenerate(const CliOptions& options) {
    const StartEnvironment env = CurrentStartEnvironment();
    const CliConfiguration config = FindConfiguration(env);
    const std::string projectDir = AbsoluteProjectDir(options.projectDir, env.startDir);
    // One writer per project: the project is read once the lock is ours, so a run that held it
    // is over by then. A directory without project.velko gets no lock file (reading it fails).
    const LockHolder self{"velko-cli generate", static_cast<long>(::getpid()), 0};
    ProjectLock lock;
    LockHolder holder;
    if (FileExists(ProjectFilePath(projectDir)) && !lock.TryLock(projectDir, self, &holder)) {
        if (options.noWait) {
            throw VelkoError("the project '" + options.projectDir + "' is being written by " +
                             holder.Describe() + " (--no-wait: not waiting)");
        }
        WriteAllStderr("velko-cli: waiting for " + holder.Describe() +
                       ", which is writing the project '" + options.projectDir + "' \u2026\n");
        lock.Lock(projectDir, self);
    }
    GenerationInput input = LoadGenerationInput(projectDir, options.projectDir, config);
    input.incremental = options.incremental;
    const RunSummary summary =
        RunGeneration(input, RunPrinting{options.output == OutputMode::Log, options.projectDir});
    // Comes before the summary and the link check, so a log cut by a full disk skips both; a
    // closed pipe does not.
    ThrowForLogFailure(summary);
    if (options.output == OutputMode::Summary) WriteStdoutUnlessClosed(SummaryLine(summary) + "\n");
    int status = options.checkLinks ? CheckGeneratedSite(input, false) : 0;
    // Applied last, so the links are still checked, and warnings turn even a successful check into
    // 1.
    if (options.strict && summary.warnings > 0) {
        PrintError(std::to_string(summary.warnings) +
                   (summary.warnings == 1 ? " warning" : " warnings") +
                   " and --strict: the run counts as failed");
        status = 1;
    }
    return status;
}

}  // namespace velko::cli
