/*
 * Works as a filter: all of standard input is read before the conversion starts, the lines are
 * converted in place, and the result goes to standard output.
 */
#include <unistd.h>

#include <cerrno>
#include <string>

#include "cli_commands.h"
#include "cli_output.h"
#include "convert_markdown.h"
#include "file_io.h"
#include "line_list.h"
#include "velko_error.h"

namespace velko::cli {

namespace {

std::string ReadAllStdin() {
    std::string data;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            // A signal interrupted the read before any data came, so it is simply tried again.
            if (errno == EINTR) continue;
            throw VelkoError("cannot read standard input: " + SystemReason(errno));
        }
        // A pipe may give fewer bytes than asked for, so only the `n` just read are added.
        data.append(buffer, size_t(n));
    }
    return data;
}

}  // namespace

int RunMarkdown(const CliOptions& options) {
    LineList lines = LineList::FromText(ReadAllStdin());
    // The converter's own log lines are not printed: stdout carries only the HTML.
    ConvertMarkDown(lines, options.pageName, options.classBase, nullptr);
    WriteAllStdout(lines.Text());
    return 0;
}

}  // namespace velko::cli
