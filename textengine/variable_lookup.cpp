/*
 * Finds a variable's value by scanning a view's lists in order, with the prepared list last, until
 * the first matching name.
 */
#include <string>

#include "file_io.h"
#include "variables.h"

namespace velko {

namespace {

bool LookupIn(const NameValueList& list, std::string_view name, std::string& value) {
    for (const std::string& line : list) {
        // The first "=" splits the line, so "a=b=c" gives the value "b=c".
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos &&
            EqualsIgnoreCase(std::string_view(line).substr(0, eq), name)) {
            value = line.substr(eq + 1);
            return true;
        }
    }
    return false;
}

}  // namespace

std::string LookupVariable(const VariableView& variables, std::string_view name) {
    std::string value;
    if (name.empty()) return value;
    // A match with an empty value ends the search too, hiding later entries.
    for (const NameValueList* part : variables.parts)
        if (part != nullptr && LookupIn(*part, name, value)) return value;
    if (variables.prepared != nullptr) LookupIn(variables.prepared->List(), name, value);
    return value;
}

std::string ReadSourceVariable(const std::string& fileName, std::string_view name) {
    if (!FileExists(fileName)) return std::string();
    // The list must outlive the lookup, since the view only points to it.
    const NameValueList list = NameValueList::FromText(ReadFile(fileName));
    return LookupVariable(list, name);
}

}  // namespace velko
