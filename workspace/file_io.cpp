#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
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

void UniqueFd::Reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

bool UniqueFd::Close() {
    const int fd = Release();
    return fd < 0 || ::close(fd) == 0;
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Reads the open file `fd` (whose fstat is `st`) whole into `content`. One read normally gets
// everything: it asks for one byte more than the size, so a short read is the end.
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
            ThrowFileError("read", path, errno);
        }
        content.resize(used + static_cast<std::size_t>(n));
        if (n == 0 || static_cast<std::size_t>(n) < capacity) break;
        capacity = 65536;
    }
}

// Opens `path` for reading and fills `st`; raises VelkoError naming the file when it cannot be
// opened or is a directory.
static UniqueFd OpenToRead(const std::string& path, struct stat& st) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.IsOpen()) ThrowFileError("read", path, errno);
    if (::fstat(fd.Get(), &st) != 0) ThrowFileError("read", path, errno);
    if (S_ISDIR(st.st_mode)) ThrowFileError("read", path, EISDIR);
    return fd;
}

std::string ReadFile(const std::string& path) {
    struct stat st;
    const UniqueFd fd = OpenToRead(path, st);
    std::string data;
    ReadOpenFile(fd.Get(), st, path, data);
    return data;
}

std::string_view ReadBuffer::Read(int dirFd, const std::string& name,
                                  std::string_view shownDirectory) {
    const UniqueFd fd(::openat(dirFd, name.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.IsOpen()) ThrowFileError("read", std::string(shownDirectory) + name, errno);
    std::size_t used = 0;
    for (;;) {
        if (used == capacity_) {
            const std::size_t capacity = std::max<std::size_t>(capacity_ * 2, 1 << 16);
            std::unique_ptr<char[]> grown(new char[capacity]);
            if (used > 0) std::memcpy(grown.get(), data_.get(), used);
            data_ = std::move(grown);
            capacity_ = capacity;
        }
        const ssize_t n = ::read(fd.Get(), data_.get() + used, capacity_ - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            ThrowFileError("read", std::string(shownDirectory) + name, errno);
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    return {data_.get(), used};
}

long long Nanoseconds(const std::timespec& time) {
    return static_cast<long long>(time.tv_sec) * 1'000'000'000LL + time.tv_nsec;
}

long long RealTimeNs() {
    std::timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    return Nanoseconds(now);
}

long long FileStampClockNs() {
    std::timespec now;
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return Nanoseconds(now);
}

bool ReadFileIfExists(const std::string& path, std::string& content, FileInfo* info) {
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.IsOpen()) {
        if (errno == ENOENT || errno == ENOTDIR) return false;
        ThrowFileError("read", path, errno);
    }
    struct stat st;
    if (::fstat(fd.Get(), &st) != 0) ThrowFileError("read", path, errno);
    if (S_ISDIR(st.st_mode)) return false;
    if (info != nullptr) {
        *info = {st.st_mtim.tv_sec, st.st_dev, st.st_ino, Nanoseconds(st.st_mtim),
                 static_cast<unsigned long long>(st.st_size)};
    }
    ReadOpenFile(fd.Get(), st, path, content);
    return true;
}

static std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Follows `path` while it is a symbolic link and returns the file the last link names (which
// need not exist). Anything that is not a link, or cannot be read as one, is returned as it is:
// the write that follows reports what is wrong with it.
static std::string ResolveLinks(const std::string& path) {
    std::string file = path;
    std::string link(256, '\0');
    for (int hops = 0; hops < 40; ++hops) {
        const ssize_t n = ::readlink(file.c_str(), link.data(), link.size());
        if (n < 0) return file;
        if (static_cast<std::size_t>(n) == link.size()) {  // may be cut short: read it again
            link.resize(link.size() * 2);
            --hops;
            continue;
        }
        const std::string_view target(link.data(), static_cast<std::size_t>(n));
        file = !target.empty() && target.front() == '/'
                   ? std::string(target)
                   : DirectoryOf(file) + "/" + std::string(target);
    }
    ThrowFileError("write", path, ELOOP);
}

// Creates a new file with a fresh name in `directory`, open for writing, with `mode` (the
// kernel takes the umask off). Returns the descriptor and sets `name`; -1 with errno on failure.
static int CreateTemporaryFile(const std::string& directory, mode_t mode, std::string& name) {
    thread_local std::mt19937_64 random(std::random_device{}() ^ (std::uint64_t(::getpid()) << 32));
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[17];
        std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random()));
        name = directory + "/.velko-tmp-" + suffix;
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;  // errno is EEXIST
}

// Flushes `fd` to disk; file systems that cannot flush (EINVAL, EROFS) count as flushed.
static bool Flush(int fd) {
    return ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
}

// The fallback for a directory that takes no new file: the existing `file` is overwritten.
static void WriteInPlace(const std::string& path, const std::string& file, std::string_view data) {
    UniqueFd fd(::open(file.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (!fd.IsOpen() || !WriteAll(fd.Get(), data) || !Flush(fd.Get()) || !fd.Close())
        ThrowFileError("write", path, errno);
}

WriteMode WriteFileAtomic(const std::string& path, std::string_view data) {
    const std::string file = ResolveLinks(path);
    struct stat st;
    const bool exists = ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    // An existing file's permission bits are copied onto the temporary file; it is created with
    // no more than those, so it is never more open than the file it replaces.
    const mode_t mode = exists ? (st.st_mode & 0777) : 0666;
    std::string temporary;
    UniqueFd fd(CreateTemporaryFile(DirectoryOf(file), mode, temporary));
    if (!fd.IsOpen()) {
        const int e = errno;
        if (exists && (e == EACCES || e == EPERM || e == EROFS)) {
            WriteInPlace(path, file, data);
            return WriteMode::InPlace;
        }
        ThrowFileError("write", path, e);
    }
    auto fail = [&](int e) {
        fd.Reset();
        ::unlink(temporary.c_str());
        ThrowFileError("write", path, e);
    };
    if (exists && ::fchmod(fd.Get(), st.st_mode & 07777) != 0) fail(errno);
    if (!WriteAll(fd.Get(), data) || !Flush(fd.Get()) || !fd.Close()) fail(errno);
    if (::rename(temporary.c_str(), file.c_str()) != 0) fail(errno);
    return WriteMode::Atomic;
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
