/*
 * Builds the command menu by turning numbered settings into entries appended to one shared vector.
 * Because the numbers come from the vector's size, the repository commands must be read before the
 * preferences to get the lowest numbers and keys.
 */
#include "command_entries.h"

#include "file_io.h"

namespace velko {

int AppendCommandEntries(const NameValueList& source, std::vector<CommandEntry>& entries) {
    int added = 0;
    // An empty value counts as unset, so ext_command3 is not reached when ext_command2 is blank.
    for (int k = 1;; ++k) {
        const std::string value = source.Value("ext_command" + std::to_string(k));
        if (value.empty()) break;
        CommandEntry entry;
        entry.number = int(entries.size()) + 1;
        const std::size_t colon = value.find(':');
        // Without a colon, npos makes substr take the whole value; "Build:make a:b" gives the
        // title "Build" and the command "make a:b".
        entry.title = value.substr(0, colon);
        if (colon != std::string::npos) entry.commandLine = value.substr(colon + 1);
        entry.caption = "&" + std::to_string(entry.number) + " " + entry.title;
        entry.keyCode = 112 + entry.number;
        entries.push_back(std::move(entry));
        ++added;
    }
    return added;
}

std::string CommandsRepoPath(const std::string& repoDir) {
    return repoDir + "commands.repo";
}

bool AppendRepositoryCommands(const std::string& repoDir, std::vector<CommandEntry>& entries) {
    const std::string path = CommandsRepoPath(repoDir);
    if (!FileExists(path)) return false;
    NameValueList commands;
    commands.LoadFromFile(path);
    AppendCommandEntries(commands, entries);
    return true;
}

std::vector<CommandEntry> ReadCommandEntries(const std::string& repoDir,
                                             const NameValueList& preferences) {
    std::vector<CommandEntry> entries;
    AppendRepositoryCommands(repoDir, entries);
    AppendCommandEntries(preferences, entries);
    return entries;
}

}  // namespace velko
