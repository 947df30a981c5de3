/*
 * Guards a project with an exclusive flock, where the open descriptor in fd_ is the lock itself.
 * TryLock and Lock drop what they hold, open and flock the file, and move the descriptor into fd_
 * only on success. Update then writes the holder's text through fd_, and ReadHolder parses it back
 * for a caller that was refused. The text only informs; the flock decides.
 */
#include "project_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace velko {

namespace {

std::string LockPath(const std::string& projectDir) {
    std::string path = projectDir;
    if (path.empty() || path.back() != '/') path += '/';
    return path + std::string(kProjectLockName);
}

std::string ReadAll(int fd) {
    std::string text;
    char buffer[512];
    // The limit is tested before each read of up to 512 bytes, so the text can end at 4095 + 512 =
    // 4607 bytes at most.
    for (off_t at = 0; text.size() < 4096;) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, at);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
        at += got;
    }
    return text;
}

}  // namespace

std::string LockHolder::Describe() const {
    if (program.empty() || pid <= 0) return "another process";
    std::string text = program + " (process " + std::to_string(pid);
    if (port > 0) text += ", port " + std::to_string(port);
    return text + ")";
}

std::string LockHolder::Text() const {
    return program + "\n" + std::to_string(pid) + "\n" + std::to_string(port) + "\n";
}

// Each line must end in a newline, so a text cut short such as "velko-cli serve\n123" counts as
// nothing known. A process line without a number becomes 0 through strtol and is refused below.
LockHolder LockHolder::FromText(std::string_view text) {
    LockHolder holder;
    std::string lines[3];
    for (std::string& line : lines) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) return LockHolder();
        line = text.substr(0, end);
        text.remove_prefix(end + 1);
    }
    holder.program = lines[0];
    holder.pid = std::strtol(lines[1].c_str(), nullptr, 10);
    holder.port = static_cast<int>(std::strtol(lines[2].c_str(), nullptr, 10));
    if (holder.pid <= 0 || holder.port < 0 || holder.port > 65535) return LockHolder();
    return holder;
}

bool ProjectLock::Open(const std::string& projectDir, UniqueFd& fd) {
    // Close-on-exec: a program the holder starts never inherits the lock.
    fd = UniqueFd(::open(LockPath(projectDir).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666));
    return fd.IsOpen();
}

bool ProjectLock::TryLock(const std::string& projectDir, const LockHolder& self,
                          LockHolder* holder) {
    // A flock belongs to one open of the file, so a second open would conflict with the lock this
    // object still holds.
    Unlock();
    UniqueFd fd;
    if (!Open(projectDir, fd)) return true;
    int result;
    while ((result = ::flock(fd.Get(), LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (result != 0) {
        if (errno != EWOULDBLOCK) return true;  // no locks on this file system
        if (holder != nullptr) *holder = ReadHolder(projectDir);
        return false;
    }
    // Update does nothing while fd_ is closed, so the descriptor has to move first.
    fd_ = std::move(fd);
    Update(self);
    return true;
}

void ProjectLock::Lock(const std::string& projectDir, const LockHolder& self) {
    Unlock();
    UniqueFd fd;
    if (!Open(projectDir, fd)) return;
    int result;
    while ((result = ::flock(fd.Get(), LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (result != 0) return;  // no locks on this file system
    fd_ = std::move(fd);
    Update(self);
}

void ProjectLock::Update(const LockHolder& self) {
    if (!fd_.IsOpen()) return;
    const std::string text = self.Text();
    // Without this, a shorter text would leave the tail of a longer earlier one behind it.
    if (::ftruncate(fd_.Get(), 0) != 0) return;
    (void)!::pwrite(fd_.Get(), text.data(), text.size(), 0);
}

void ProjectLock::Unlock() {
    // Closing the descriptor releases the lock; the file stays for the next holder.
    fd_.Reset();
}

// Opens without O_CREAT, so asking never makes the file. Signal 0 delivers nothing and only tests
// whether the process exists; a failure other than ESRCH, such as EPERM, still counts as alive.
LockHolder ProjectLock::ReadHolder(const std::string& projectDir) {
    const UniqueFd fd(::open(LockPath(projectDir).c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.IsOpen()) return LockHolder();
    LockHolder holder = LockHolder::FromText(ReadAll(fd.Get()));
    // A holder that has just taken the lock may not have written itself yet: the text may be a
    // former holder's, whose process is gone.
    if (holder.pid > 0 && ::kill(static_cast<pid_t>(holder.pid), 0) != 0 && errno == ESRCH)
        return LockHolder();
    return holder;
}

}  // namespace velko
