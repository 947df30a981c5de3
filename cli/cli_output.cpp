/*
 * Passes whole buffers to WriteAll for the two standard descriptors; a failure on stdout becomes a
 * VelkoError, one on stderr is dropped.
 */
#include "cli_output.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "file_io.h"
#include "velko_error.h"

namespace velko::cli {

void WriteAllStdout(std::string_view data) {
    if (!WriteAll(STDOUT_FILENO, data)) {
        throw VelkoError("cannot write to standard output: " + SystemReason(errno));
    }
}

void WriteAllStderr(std::string_view data) {
    (void)WriteAll(STDERR_FILENO, data);
}

}  // namespace velko::cli
