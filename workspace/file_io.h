#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace velko {

// File access for every module. Failures raise VelkoError with a message that names the file
// and the system's reason ("cannot write 'a/b.html': Permission denied").

bool FileExists(const std::string& path);  // exists and is not a directory
bool DirectoryExists(const std::string& path);

// Reads the whole file as bytes.
std::string ReadFile(const std::string& path);

// What ReadFileIfExists tells about the file it read.
struct FileInfo {
    std::time_t modTime = 0;  // whole seconds
    unsigned long long device = 0;
    unsigned long long inode = 0;
};

// Reads the whole file as bytes with one open, one fstat and normally one read; false (and
// `content` untouched) when there is no such file or it is a directory. Raises VelkoError when
// it exists but cannot be read.
bool ReadFileIfExists(const std::string& path, std::string& content, FileInfo* info = nullptr);

// Replaces the file atomically: the data goes to a temporary file in the target's directory,
// is flushed to disk and renamed over the target. The target's permission bits are kept (a new
// file gets 0666 minus the umask). On failure the old file is left whole and the temporary
// file removed.
void WriteFileAtomic(const std::string& path, std::string_view data);

// Creates the directory with every missing level; raises VelkoError when it cannot.
void MakeDirectories(const std::string& path);

// Modification time in whole seconds; raises VelkoError when the file cannot be examined.
std::time_t FileModTime(const std::string& path);
void SetFileModTime(const std::string& path, std::time_t seconds);

// The system's reason for errno, as strerror gives it.
std::string SystemReason(int errorNumber);

// Raises VelkoError "cannot <what> '<path>': <reason>".
[[noreturn]] void ThrowFileError(const char* what, const std::string& path, int errorNumber);

}  // namespace velko
