#pragma once

#include <ctime>
#include <memory>
#include <string>
#include <string_view>

namespace velko {

// File access for every module. Failures raise VelkoError with a message that names the file
// and the system's reason ("cannot write 'a/b.html': Permission denied").

bool FileExists(const std::string& path);  // exists and is not a directory
bool DirectoryExists(const std::string& path);

// Reads the whole file as bytes.
std::string ReadFile(const std::string& path);

// A time (a file time, a clock reading) in nanoseconds.
long long Nanoseconds(const std::timespec& time);
// The real-time clock in nanoseconds: the clock that file times come from.
long long RealTimeNs();
// The real-time clock as the kernel stamps files with it: it lags RealTimeNs by up to a tick,
// and a file changed after this reading never carries an earlier time (a file changed within
// the tick before it may carry the same time).
long long FileStampClockNs();

// What ReadFileIfExists tells about the file it read.
struct FileInfo {
    std::time_t modTime = 0;  // whole seconds
    unsigned long long device = 0;
    unsigned long long inode = 0;
    long long modTimeNs = 0;  // the modification time in nanoseconds
    unsigned long long size = 0;
};

// Reads the whole file as bytes with one open, one fstat and normally one read; false (and
// `content` untouched) when there is no such file or it is a directory. Raises VelkoError when
// it exists but cannot be read.
bool ReadFileIfExists(const std::string& path, std::string& content, FileInfo* info = nullptr);

// Owns one open file descriptor and closes it when it goes out of scope. Close() is for the
// places that must know whether the close failed (a write error the kernel reports late).
class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        Reset(other.Release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { Reset(); }

    int Get() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    // Gives the descriptor up without closing it.
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes the owned descriptor (ignoring the result) and takes `fd`.
    void Reset(int fd = -1);
    // Closes the owned descriptor; false with errno set when close() reports an error. The
    // descriptor is gone either way.
    bool Close();

  private:
    int fd_ = -1;
};

// Reads files one after the other into one buffer that is kept and grows as needed: no
// allocation and no clearing per file, for loops over many files (the link check's pages).
class ReadBuffer {
  public:
    // The whole file `name` (relative to the open directory `dirFd`), valid until the next Read:
    // one open, reads until one returns nothing (no size is asked for first; a file system may
    // hand a file over in parts, so a short read is not its end) and one close. Raises
    // VelkoError naming the file as `shownDirectory` followed by `name`.
    std::string_view Read(int dirFd, const std::string& name, std::string_view shownDirectory);

  private:
    std::unique_ptr<char[]> data_;
    std::size_t capacity_ = 0;
};

// Writes all of `data` to `fd`, retrying after interrupted and partial writes. False with errno
// set on failure; `fd` stays open either way.
bool WriteAll(int fd, std::string_view data);

// How WriteFileAtomic put the bytes on disk.
enum class WriteMode {
    Atomic,   // a temporary file beside the target, flushed and renamed over it
    InPlace,  // the directory refused a temporary file: the existing file was overwritten
};

// Replaces the file atomically: the data goes to a temporary file in the target's directory,
// is flushed to disk and renamed over the target. A symbolic link stays a link: the file it
// points to is replaced, beside that file. The target's permission bits are kept; a new file
// gets 0666 minus the umask. On failure the old file is left whole and the temporary file
// removed.
// When the directory refuses the temporary file (no permission, read-only) but the target
// exists and is writable, the target is overwritten in place and flushed (WriteMode::InPlace);
// a failure then can leave it cut short. A new file in such a directory fails.
WriteMode WriteFileAtomic(const std::string& path, std::string_view data);

// Creates the directory with every missing level; raises VelkoError when it cannot.
void MakeDirectories(const std::string& path);

// Modification time in whole seconds; raises VelkoError when the file cannot be examined.
std::time_t FileModTime(const std::string& path);
void SetFileModTime(const std::string& path, std::time_t seconds);

// The system's reason for errno, as strerror gives it.
std::string SystemReason(int errorNumber);

// Raises VelkoError "cannot <what> '<path>': <reason>".
[[noreturn]] void ThrowFileError(const char* what, const std::string& path, int errorNumber);

// Texts that stand in for files: the editor's unsaved texts that a preview of a page is made
// from. Find gives the text that stands for `path` (a path as the reader spells it), or null
// when the file itself is to be read.
class FileOverlay {
  public:
    virtual ~FileOverlay() = default;
    virtual const std::string* Find(const std::string& path) const = 0;
};

}  // namespace velko
