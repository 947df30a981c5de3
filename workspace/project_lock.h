#pragma once

// One writer per project: every run that writes a project's output, caches and kept state holds
// an exclusive flock on a file in the project directory. The kernel releases the lock when its
// holder closes the file or dies, so a lock can never outlive its holder; the file itself stays
// (removing it would let two processes lock two different files). The holder writes who it is
// into the file, so the next one can say who holds the project.

#include <string>
#include <string_view>

#include "file_io.h"

namespace velko {

// The lock file's name in the project directory. It is no page (no ".source" extension), and
// the generator never copies it.
inline constexpr std::string_view kProjectLockName = "velko_project.lock";

// Who holds (or wants) the lock, as written into the lock file: one line each for the program,
// the process number and the port (0: none).
struct LockHolder {
    std::string program;  // e.g. "velko-cli serve", "velko-cli generate", "the Velko window"
    long pid = 0;
    int port = 0;

    // "velko-cli serve (process 123, port 1313)"; "another process" when nothing is known.
    std::string Describe() const;
    std::string Text() const;
    static LockHolder FromText(std::string_view text);
};

class ProjectLock {
  public:
    ProjectLock() = default;
    ~ProjectLock() { Unlock(); }
    ProjectLock(ProjectLock&&) noexcept = default;
    ProjectLock& operator=(ProjectLock&& other) noexcept {
        Unlock();
        fd_ = std::move(other.fd_);
        return *this;
    }

    // Takes the lock of the project in `projectDir` for `self` without waiting. False when
    // another holder has it: `holder` (when given) then tells who. When the lock file cannot be
    // made (a read-only project directory), there is nothing to lock against: true, without a
    // lock.
    bool TryLock(const std::string& projectDir, const LockHolder& self,
                 LockHolder* holder = nullptr);
    // Waits until the lock is free and takes it (see TryLock for a file that cannot be made).
    void Lock(const std::string& projectDir, const LockHolder& self);
    // Rewrites who holds it (serve learns its port after taking the lock).
    void Update(const LockHolder& self);
    void Unlock();
    bool Held() const { return fd_.IsOpen(); }

    // Who holds the lock of the project, read from its file (nothing known when no one writes
    // it or the process named there is gone).
    static LockHolder ReadHolder(const std::string& projectDir);

  private:
    bool Open(const std::string& projectDir, UniqueFd& fd);
    UniqueFd fd_;
};

}  // namespace velko
