#pragma once

// Starting other programs: the web browser, the file manager and the user's commands. No shell
// is involved; a command line is split into words here and the executable is looked up the way
// a shell looks up a command name.

#include <string>
#include <string_view>
#include <vector>

namespace velko {

// Splits a command line into words. White space (blank, tab, CR, LF) separates words. A quote
// (" or ') opens a stretch that runs to the next quote of the same kind, or to the end of the
// line when there is none; inside it white space and the other quote are plain characters. A
// word that is exactly one closed stretch loses its two quotes ("a b" gives a b, "" an empty
// word); quotes that do not enclose a whole word stay in it (a"b c"d gives a"b c"d, one word).
std::vector<std::string> SplitCommandLine(std::string_view line);

// The file that runs for the executable name `name`, "" when there is none. A name holding "/"
// is a path: absolute, or relative to `workingDir`. A name without "/" is searched in the
// absolute directories of `searchPath` (a PATH value) only: the working directory never stands
// in for a program of the same name, also not through an empty or relative PATH entry.
std::string FindExecutable(const std::string& name, const std::string& workingDir,
                           std::string_view searchPath);
// FindExecutable on this process's PATH (a common default when PATH is unset): the file that
// StartProgram runs for `name`.
std::string FindProgram(const std::string& name, const std::string& workingDir);

// Starts the command line program + " " + arguments, split by SplitCommandLine, with
// `workingDir` as its working directory ("" keeps the current one) and this process's
// environment. Nothing is cut: callers pass settings already cut to their length. The program
// is detached: it is not a child of this process, so it outlives it and leaves no zombie;
// with `wait` set, this returns once the program has ended instead. True once the program
// runs; false for an empty command line, an executable that is not found, or a failed start
// (the failed exec is reported back from the new process).
bool StartProgram(const std::string& program, const std::string& arguments,
                  const std::string& workingDir, bool wait = false);

// Starts `words` (the executable's name first) as they are, without splitting them again, in
// `workingDir` ("" keeps the current one); otherwise as StartProgram.
bool StartProgramWords(std::vector<std::string> words, const std::string& workingDir,
                       bool wait = false);

// Starts `program` (split into words like a command line) with `argument` as one further word,
// detached like StartProgram but with its input and output on /dev/null, so that its messages
// do not mix into a terminal program's output (velko-cli serve starts the browser so). True
// once the program runs.
bool StartProgramQuietly(const std::string& program, const std::string& argument,
                         const std::string& workingDir);

// Runs `program` (split into words like a command line) with `argument` as one further word
// in `workingDir`, waits until it ends and discards its output; the result is not looked at.
void RunAndWait(const std::string& program, const std::string& argument,
                const std::string& workingDir);

// Starts `program` (split into words like a command line) with `argument` as one further word
// in `workingDir`, its input and output on /dev/null, as a child of this process that is not
// waited for here: the caller asks ChildEnded until it has ended. The child's process id, or -1
// when it could not start.
int StartChildQuietly(const std::string& program, const std::string& argument,
                      const std::string& workingDir);

// True once the child `pid` (of StartChildQuietly) has ended, which also reaps it; false while
// it runs. A pid that is no child of this process (any more) counts as ended.
bool ChildEnded(int pid);

}  // namespace velko
