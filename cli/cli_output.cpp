#include "cli_output.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "file_io.h"
#include "velko_error.h"

namespace velko::cli {

namespace {

// Returns 0 on success, else the errno of the failed write.
int WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data.remove_prefix(size_t(n));
    }
    return 0;
}

}  // namespace

void WriteAllStdout(std::string_view data) {
    if (const int e = WriteAll(STDOUT_FILENO, data); e != 0) {
        throw VelkoError("cannot write to standard output: " + SystemReason(e));
    }
}

void WriteAllStderr(std::string_view data) { (void)WriteAll(STDERR_FILENO, data); }

}  // namespace velko::cli
