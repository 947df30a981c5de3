#include <string>

#include "file_io.h"
#include "variables.h"

namespace velko {

std::string LookupVariable(const VariableView& variables, std::string_view name) {
    if (name.empty()) return std::string();
    for (const NameValueList* part : variables.parts) {
        if (part == nullptr) continue;
        for (const std::string& line : *part) {
            const std::size_t eq = line.find('=');
            if (eq != std::string::npos &&
                EqualsIgnoreCase(std::string_view(line).substr(0, eq), name))
                return line.substr(eq + 1);
        }
    }
    return std::string();
}

std::string ReadSourceVariable(const std::string& fileName, std::string_view name) {
    if (!FileExists(fileName)) return std::string();
    const NameValueList list = NameValueList::FromText(ReadFile(fileName));
    return LookupVariable(list, name);
}

}  // namespace velko
