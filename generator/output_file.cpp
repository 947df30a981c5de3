// Looking at page sources and writing generated files with as few system calls as possible: a
// generated site has thousands of files, and every call counts.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "file_io.h"
#include "generation.h"
#include "kept_state.h"

namespace velko::gen {

bool ModTimeIfFileExists(const std::string& path, std::time_t& modTime) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    modTime = st.st_mtim.tv_sec;
    return true;
}

namespace {

void SetStamp(const struct stat& st, FileStamp* stamp) {
    if (stamp != nullptr) *stamp = StampOf(st);
}

// True when `path` is a regular file holding exactly `data`. Any failure to read it counts as a
// difference: the write that follows reports it.
bool FileHolds(const std::string& path, std::string_view data, FileStamp* stamp) {
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.IsOpen()) return false;
    struct stat st;
    bool same = ::fstat(fd.Get(), &st) == 0 && S_ISREG(st.st_mode) &&
                static_cast<std::size_t>(st.st_size) == data.size();
    if (same) SetStamp(st, stamp);
    char buffer[65536];
    std::size_t done = 0;
    while (same) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            same = n == 0 && done == data.size();
            break;
        }
        const auto got = static_cast<std::size_t>(n);
        same = got <= data.size() - done && std::memcmp(buffer, data.data() + done, got) == 0;
        done += got;
    }
    return same;
}

}  // namespace

bool WriteGeneratedFileIfChanged(const std::string& path, std::string_view data, FileStamp* stamp,
                                 const std::function<void()>& beforeWrite) {
    if (FileHolds(path, data, stamp)) return false;
    if (beforeWrite) beforeWrite();
    WriteGeneratedFile(path, data, nullptr, stamp);
    return true;
}

void WriteGeneratedFile(const std::string& path, std::string_view data, const std::time_t* modTime,
                        FileStamp* stamp) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!fd.IsOpen()) ThrowFileError("write", path, errno);
    bool written = WriteAll(fd.Get(), data);
    if (written && modTime != nullptr) {
        struct timespec times[2];
        times[0].tv_sec = *modTime;
        times[0].tv_nsec = 0;
        times[1] = times[0];
        written = ::futimens(fd.Get(), times) == 0;
    }
    if (written && stamp != nullptr) {
        struct stat st;
        written = ::fstat(fd.Get(), &st) == 0;
        if (written) SetStamp(st, stamp);
    }
    if (!written || !fd.Close()) {
        const int error = errno;
        fd.Reset();
        ::unlink(path.c_str());  // never leave half a file behind
        ThrowFileError("write", path, error);
    }
}

}  // namespace velko::gen
