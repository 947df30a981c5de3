#pragma once

// Who listens on a loopback port, for the message that a port is busy.

#include <string>

namespace velko::preview {

// The program that listens on TCP port `port` of 127.0.0.1 (or of every address), as
// "velko-cli (process 1234)"; "" when no such socket is found or its process cannot be seen
// (another user's process, a system without /proc).
std::string PortOwner(int port);

}  // namespace velko::preview
