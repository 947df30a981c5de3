/*
 * Maps a listening port to a process in two passes over /proc. The kernel's socket table gives the
 * inode of the listener, then the descriptors of the processes are searched until one links to
 * that inode. Nothing is kept between calls, and a miss in either pass gives an empty string.
 */
#include "port_owner.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace velko::preview {

namespace {

// The inode of the socket that listens on `port` of 127.0.0.1 or 0.0.0.0, from the kernel's
// table of IPv4 TCP sockets; "" when there is none.
std::string ListeningSocketInode(int port) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // the heading
    // The table writes ports as four upper-case hex digits, so 8080 is looked up as ":1F90".
    char wanted[16];
    std::snprintf(wanted, sizeof wanted, ":%04X", port);
    while (std::getline(table, line)) {
        // "  sl  local_address rem_address   st tx_queue:rx_queue tr:tm->when retrnsmt uid
        // timeout inode"
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
            timeout >> inode;
        if (state != "0A") continue;  // not listening
        if (local != "0100007F" + std::string(wanted) && local != "00000000" + std::string(wanted))
            continue;
        return inode;
    }
    return "";
}

}  // namespace

std::string PortOwner(int port) {
    const std::string inode = ListeningSocketInode(port);
    if (inode.empty() || inode == "0") return "";
    const std::string socketLink = "socket:[" + inode + "]";
    DIR* processes = ::opendir("/proc");
    if (processes == nullptr) return "";
    std::string owner;
    while (const dirent* process = ::readdir(processes)) {
        const std::string pid = process->d_name;
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string fdDir = "/proc/" + pid + "/fd";
        DIR* fds = ::opendir(fdDir.c_str());
        if (fds == nullptr) continue;
        while (const dirent* fd = ::readdir(fds)) {
            char target[64];
            const std::string link = fdDir + "/" + fd->d_name;
            // readlink adds no terminating NUL, so the string is built from the returned length.
            const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
            if (length <= 0 || std::string(target, static_cast<std::size_t>(length)) != socketLink)
                continue;
            std::string name;
            std::getline(std::ifstream("/proc/" + pid + "/comm"), name);
            owner = (name.empty() ? "a program" : name) + " (process " + pid + ")";
            break;
        }
        ::closedir(fds);
        // The break above leaves just the descriptor loop; a non-empty owner ends the process loop
        // too, once the inner directory is closed.
        if (!owner.empty()) break;
    }
    ::closedir(processes);
    return owner;
}

}  // namespace velko::preview
