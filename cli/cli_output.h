#pragma once

// Unbuffered, complete writes to stdout and stderr. A failed write to stdout (a full disk, a
// closed pipe) is an error of the command, not silently lost output.

#include <string_view>

namespace velko::cli {

// Writes all bytes to stdout; raises VelkoError when the write fails.
void WriteAllStdout(std::string_view data);
// Writes all bytes to stderr; failures are ignored (there is nowhere left to report them).
void WriteAllStderr(std::string_view data);

}  // namespace velko::cli
