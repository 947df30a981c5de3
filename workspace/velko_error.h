#pragma once

#include <stdexcept>
#include <string>

namespace velko {

// The one error type for failures that stop a command. The message names the file (and,
// where there is one, the node or line) and the system's reason, so the user can act on it.
// The workbench shows it in a message box; velko-cli prints it and exits 1.
class VelkoError : public std::runtime_error {
public:
    explicit VelkoError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace velko
