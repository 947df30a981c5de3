#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "velko_error.h"

namespace velko {

std::string SystemReason(int errorNumber) {
    return std::strerror(errorNumber);
}

void ThrowFileError(const char* what, const std::string& path, int errorNumber) {
    throw VelkoError(std::string("cannot ") + what + " '" + path +
                     "': " + SystemReason(errorNumber));
}

bool FileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Reads the open file `fd` (whose fstat is `st`) whole into `content` and closes it. One read
// normally gets everything: it asks for one byte more than the size, so a short read is the end.
static void ReadOpenFile(int fd, const struct stat& st, const std::string& path,
                         std::string& content) {
    content.clear();
    std::size_t capacity = static_cast<std::size_t>(st.st_size) + 1;
    for (;;) {
        const std::size_t used = content.size();
        content.resize(used + capacity);
        const ssize_t n = ::read(fd, content.data() + used, capacity);
        if (n < 0) {
            content.resize(used);
            if (errno == EINTR) continue;
            const int e = errno;
            ::close(fd);
            ThrowFileError("read", path, e);
        }
        content.resize(used + static_cast<std::size_t>(n));
        if (n == 0 || static_cast<std::size_t>(n) < capacity) break;
        capacity = 65536;
    }
    ::close(fd);
}

static void StatOpenFile(int fd, const std::string& path, struct stat& st) {
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        ThrowFileError("read", path, e);
    }
}

std::string ReadFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) ThrowFileError("read", path, errno);
    struct stat st;
    StatOpenFile(fd, path, st);
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        ThrowFileError("read", path, EISDIR);
    }
    std::string data;
    ReadOpenFile(fd, st, path, data);
    return data;
}

bool ReadFileIfExists(const std::string& path, std::string& content, FileInfo* info) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return false;
        ThrowFileError("read", path, errno);
    }
    struct stat st;
    StatOpenFile(fd, path, st);
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        return false;
    }
    if (info != nullptr) *info = {st.st_mtim.tv_sec, st.st_dev, st.st_ino};
    ReadOpenFile(fd, st, path, content);
    return true;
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
    if (fd < 0) ThrowFileError("write", path, errno);
    auto failWith = [&](int e) {
        ::close(fd);
        ::unlink(tmpl.c_str());
        ThrowFileError("write", path, e);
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
        ThrowFileError("write", path, e);
    }
    if (::rename(tmpl.c_str(), path.c_str()) != 0) {
        const int e = errno;
        ::unlink(tmpl.c_str());
        ThrowFileError("write", path, e);
    }
}

void MakeDirectories(const std::string& path) {
    if (path.empty() || DirectoryExists(path)) return;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        const std::string level = path.substr(0, pos);
        if (level.empty() || DirectoryExists(level)) continue;
        if (::mkdir(level.c_str(), 0777) != 0 && errno != EEXIST)
            ThrowFileError("create", level, errno);
    }
    if (!DirectoryExists(path)) ThrowFileError("create", path, ENOTDIR);
}

std::time_t FileModTime(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) ThrowFileError("read the time of", path, errno);
    return st.st_mtim.tv_sec;
}

void SetFileModTime(const std::string& path, std::time_t seconds) {
    struct timespec times[2];
    times[0].tv_sec = seconds;
    times[0].tv_nsec = 0;
    times[1] = times[0];
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
        ThrowFileError("set the time of", path, errno);
}

}  // namespace velko
