#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velko {

// Runs `check` in a child process that has dropped root (root ignores file and directory
// permissions, so a permission failure can only be shown unprivileged); returns the child's
// exit status: 0 = the check passed, 3 = root could not be dropped, 4 = the child crashed,
// 5 = the check threw (caught here, so the child never goes on running the parent's tests).
template <typename Check>
int RunUnprivileged(Check check) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Supplementary groups go first: root's group would still open group-readable files.
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        try {
            ::_exit(check());
        } catch (...) {
            ::_exit(5);
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 4;
}

}  // namespace velko
