#include <string>

#include "cli_commands.h"
#include "cli_config.h"
#include "cli_output.h"
#include "default_contents.h"
#include "file_io.h"
#include "page_tree.h"
#include "preferences.h"
#include "site_facts.h"
#include "velko_error.h"

namespace velko::cli {

// Does what the workbench does when the user picks a new directory, creates a project in it
// and then opens every node once and saves it: project.velko, preferences.list completed with
// every key, and the default content of each node whose file does not exist yet. No existing
// file is ever replaced.
int RunNew(const CliOptions& options) {
    const CliConfiguration config = FindConfiguration(CurrentStartEnvironment());
    const std::string dir = options.newDir;

    if (FileExists(dir)) {
        throw VelkoError("'" + dir +
                         "' is a file, not a directory: new makes the project in a directory "
                         "(created when missing); nothing was changed");
    }
    if (FileExists(ProjectFilePath(dir))) {
        throw VelkoError("'" + ProjectFilePath(dir) +
                         "' already exists: this directory holds a project; nothing was changed "
                         "(generate it with 'velko-cli generate " +
                         dir + "')");
    }
    if (!DirectoryExists(dir)) MakeDirectories(dir);
    WriteNewProjectFile(dir, options.projectKind == ProjectKind::Cms);

    // Opening the new project completes preferences.list and writes it.
    const LoadedPreferences preferences = LoadPreferences(dir);

    PageTree tree;
    if (const auto error = LoadProjectTree(dir, tree)) throw VelkoError(error->Message());

    DefaultContentContext context;
    context.repoDir = config.repoDir;
    context.configDir = config.configDir;
    context.templateName = preferences.values.templateName;
    context.stylesheetName = preferences.values.stylesheetName;
    context.outputDir = preferences.values.outputDir;

    for (const NodeId node : tree.InTreeOrder()) {
        const std::string& text = tree.Text(node);
        const std::string path = PageFilePath(text, config.repoDir, dir);
        if (FileExists(path)) continue;
        const DefaultContent content = DefaultContentFor(text, context);
        if (!content.matched) continue;  // no default: the workbench writes nothing either
        if (FileExtension(text) == ".repo" && !DirectoryExists(config.repoDir)) {
            MakeDirectories(config.repoDir);
        }
        WriteFileAtomic(path, content.text);
    }
    if (options.projectKind == ProjectKind::Cms)
        WriteDefaultIcon(OutputDirPath(dir, preferences.values));
    WriteAllStdout(std::string("Created a ") +
                   (options.projectKind == ProjectKind::Cms ? "CMS" : "simple") + " project in '" +
                   dir + "'. Generate it with: velko-cli generate " + dir + "\n");
    return 0;
}

}  // namespace velko::cli
