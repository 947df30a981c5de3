#pragma once

// Holding a loopback port busy, for the tests of binding.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velko::testing {

// A socket listening on loopback port `port` (0: a free one), so that the port counts as in
// use; -1 when it cannot be made. The caller closes `fd`.
struct BusyPort {
    int fd = -1;
    int port = -1;
};
inline BusyPort HoldFreePort(int port = 0) {
    BusyPort busy;
    busy.fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<unsigned short>(port));
    if (busy.fd < 0 ||
        ::bind(busy.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(busy.fd, 1) != 0) {
        return busy;
    }
    socklen_t length = sizeof address;
    ::getsockname(busy.fd, reinterpret_cast<sockaddr*>(&address), &length);
    busy.port = ntohs(address.sin_port);
    return busy;
}

}  // namespace velko::testing
