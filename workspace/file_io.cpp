#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "velko_error.h"

namespace velko {

std::string SystemReason(int errorNumber) { return std::strerror(errorNumber); }

static std::string Quoted(const std::string& path) { return "'" + path + "'"; }

[[noreturn]] static void Fail(const char* what, const std::string& path, int errorNumber) {
    throw VelkoError(std::string("cannot ") + what + " " + Quoted(path) + ": " +
                     SystemReason(errorNumber));
}

bool FileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ReadFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) Fail("read", path, errno);
    std::string data;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        Fail("read", path, EISDIR);
    }
    if (st.st_size > 0) data.reserve(size_t(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int e = errno;
            ::close(fd);
            Fail("read", path, e);
        }
        data.append(buffer, size_t(n));
    }
    ::close(fd);
    return data;
}

static std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

void WriteFileAtomic(const std::string& path, std::string_view data) {
    std::string tmpl = DirectoryOf(path) + "/.velko-tmp-XXXXXX";
    const int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) Fail("write", path, errno);
    auto failWith = [&](int e) {
        ::close(fd);
        ::unlink(tmpl.c_str());
        Fail("write", path, e);
    };
    // Keep the permission bits of an existing target; a new file gets the usual 0666 & ~umask.
    struct stat st;
    mode_t mode;
    if (::stat(path.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd, mode) != 0) failWith(errno);
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            failWith(errno);
        }
        done += size_t(n);
    }
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) failWith(errno);
    if (::close(fd) != 0) {
        const int e = errno;
        ::unlink(tmpl.c_str());
        Fail("write", path, e);
    }
    if (::rename(tmpl.c_str(), path.c_str()) != 0) {
        const int e = errno;
        ::unlink(tmpl.c_str());
        Fail("write", path, e);
    }
}

void MakeDirectories(const std::string& path) {
    if (path.empty() || DirectoryExists(path)) return;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        const std::string level = path.substr(0, pos);
        if (level.empty() || DirectoryExists(level)) continue;
        if (::mkdir(level.c_str(), 0777) != 0 && errno != EEXIST) Fail("create", level, errno);
    }
    if (!DirectoryExists(path)) Fail("create", path, ENOTDIR);
}

std::time_t FileModTime(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) Fail("read the time of", path, errno);
    return st.st_mtim.tv_sec;
}

void SetFileModTime(const std::string& path, std::time_t seconds) {
    struct timespec times[2];
    times[0].tv_sec = seconds;
    times[0].tv_nsec = 0;
    times[1] = times[0];
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) Fail("set the time of", path, errno);
}

}  // namespace velko
