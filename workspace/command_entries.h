#pragma once

#include <string>
#include <vector>

#include "name_value_list.h"

namespace velko {

// One entry of the Command menu.
struct CommandEntry {
    int number = 0;           // 1, 2, ... across all sources
    std::string caption;      // "&" + number + " " + title
    std::string title;        // value before the first ":" (the whole value without ":")
    std::string commandLine;  // value after the first ":", "" without ":"
    int keyCode = 0;          // 112 + number, used with Shift (1: Shift+F2, 11: Shift+F12)
};

// Appends one entry per "ext_command" + k (k = 1, 2, ... up to the first unset number) of
// `source`, numbering on from entries.size() + 1. Returns how many were added.
int AppendCommandEntries(const NameValueList& source, std::vector<CommandEntry>& entries);

// The path of commands.repo in `repoDir`.
std::string CommandsRepoPath(const std::string& repoDir);

// Appends the entries of repoDir + "commands.repo" when the file exists; returns whether it
// existed. Raises VelkoError when it exists but cannot be read.
bool AppendRepositoryCommands(const std::string& repoDir, std::vector<CommandEntry>& entries);

// The whole menu: commands.repo first, then the project's preferences.
std::vector<CommandEntry> ReadCommandEntries(const std::string& repoDir,
                                             const NameValueList& preferences);

}  // namespace velko
