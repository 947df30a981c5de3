// markdown_convert_file: converts one Markdown page file and writes the HTML to standard output.
// A measuring driver for the converter (run_bench.sh times it beside another converter):
//   markdown_convert_file [--time] [--page NAME] [--class BASE] FILE
// The file is read in chunks straight into the line list (no whole-file copy) and the lines are
// written out one by one, so the peak memory is the line list itself. With --time the read,
// convert and write times go to standard error.

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "convert_markdown.h"
#include "line_list.h"

namespace {

using Clock = std::chrono::steady_clock;

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool ReadChunks(int fd, const auto& onChunk) {
    static char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0) return false;
        onChunk(std::string_view(buffer, std::size_t(n)));
    }
}

std::size_t CountByte(std::string_view text, char c) {
    std::size_t count = 0;
    const char* p = text.data();
    const char* end = p + text.size();
    while ((p = static_cast<const char*>(std::memchr(p, c, std::size_t(end - p)))) != nullptr) {
        ++count;
        ++p;
    }
    return count;
}

// Reads the file into `lines` by the line-list rules (CR LF, LF or CR end a line; a final line
// end adds no empty line). A first pass counts the lines so the list is allocated once.
bool LoadLines(const char* path, velko::LineList& lines) {
    const int fd = ::open(path, O_RDONLY);
    if (fd < 0) return false;
    std::size_t breaks = 0;
    bool ok = ReadChunks(fd, [&](std::string_view chunk) {
        breaks += CountByte(chunk, '\n') + CountByte(chunk, '\r');
    });
    if (ok && ::lseek(fd, 0, SEEK_SET) != 0) ok = false;
    lines.reserve(breaks + 1);
    std::string partial;
    bool skipLf = false;  // the previous chunk ended in CR: a leading LF belongs to it
    auto addLine = [&](std::string_view piece) {
        if (partial.empty()) {
            lines.emplace_back(piece);
        } else {
            partial.append(piece);
            lines.emplace_back(partial);
            partial.clear();
        }
    };
    if (ok) {
        ok = ReadChunks(fd, [&](std::string_view chunk) {
            if (skipLf && !chunk.empty() && chunk[0] == '\n') chunk.remove_prefix(1);
            skipLf = false;
            while (!chunk.empty()) {
                const char* data = chunk.data();
                const char* lf = static_cast<const char*>(std::memchr(data, '\n', chunk.size()));
                const std::size_t lfAt = lf == nullptr ? chunk.size() : std::size_t(lf - data);
                const char* cr = static_cast<const char*>(std::memchr(data, '\r', lfAt));
                if (cr != nullptr) {
                    const std::size_t crAt = std::size_t(cr - data);
                    addLine(chunk.substr(0, crAt));
                    if (crAt + 1 == chunk.size()) {
                        skipLf = true;
                        chunk.remove_prefix(crAt + 1);
                    } else {
                        chunk.remove_prefix(crAt + (chunk[crAt + 1] == '\n' ? 2 : 1));
                    }
                } else if (lf != nullptr) {
                    addLine(chunk.substr(0, lfAt));
                    chunk.remove_prefix(lfAt + 1);
                } else {
                    partial.append(chunk);
                    chunk = {};
                }
            }
        });
    }
    if (!partial.empty()) lines.push_back(std::move(partial));
    ::close(fd);
    return ok;
}

bool WriteLines(const velko::LineList& lines) {
    std::string buffer;
    buffer.reserve(1 << 16);
    auto flush = [&] {
        std::size_t done = 0;
        while (done < buffer.size()) {
            const ssize_t n = ::write(STDOUT_FILENO, buffer.data() + done, buffer.size() - done);
            if (n <= 0) return false;
            done += std::size_t(n);
        }
        buffer.clear();
        return true;
    };
    for (const std::string& line : lines) {
        buffer += line;
        buffer += '\n';
        if (buffer.size() >= (1 << 16) && !flush()) return false;
    }
    return flush();
}

}  // namespace

int main(int argc, char** argv) {
    bool timing = false;
    std::string page = "index.source";
    std::string classBase = "velko_md";
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--time") {
            timing = true;
        } else if (arg == "--page" && i + 1 < argc) {
            page = argv[++i];
        } else if (arg == "--class" && i + 1 < argc) {
            classBase = argv[++i];
        } else if (path == nullptr && !arg.starts_with("--")) {
            path = argv[i];
        } else {
            path = nullptr;
            break;
        }
    }
    if (path == nullptr) {
        std::fprintf(stderr,
                     "usage: markdown_convert_file [--time] [--page NAME] [--class BASE] FILE\n");
        return 2;
    }

    velko::LineList lines;
    auto start = Clock::now();
    if (!LoadLines(path, lines)) {
        std::fprintf(stderr, "markdown_convert_file: cannot read %s: %s\n", path,
                     std::strerror(errno));
        return 1;
    }
    const double readMs = MillisecondsSince(start);
    const long readPeak = PeakKilobytes();

    start = Clock::now();
    velko::ConvertMarkDown(lines, page, classBase);
    const double convertMs = MillisecondsSince(start);
    const long convertPeak = PeakKilobytes();

    start = Clock::now();
    if (!WriteLines(lines)) {
        std::fprintf(stderr, "markdown_convert_file: cannot write the output: %s\n",
                     std::strerror(errno));
        return 1;
    }
    const double writeMs = MillisecondsSince(start);
    if (timing)
        std::fprintf(stderr,
                     "read %.1f ms (peak %ld KB), convert %.1f ms (peak %ld KB), write %.1f ms "
                     "(peak %ld KB)\n",
                     readMs, readPeak, convertMs, convertPeak, writeMs, PeakKilobytes());
    return 0;
}
