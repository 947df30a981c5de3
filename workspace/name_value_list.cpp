/*
 * Treats each line as a name and a value cut at the first "=". Value and SetValue both find their
 * line through IndexOfName, so with duplicate names they agree on the first, and later ones are
 * neither read nor changed.
 */
#include "name_value_list.h"

namespace velko {

std::string_view NameOf(std::string_view line) {
    const size_t eq = line.find('=');
    return eq == std::string_view::npos ? std::string_view() : line.substr(0, eq);
}

std::string_view ValueOf(std::string_view line) {
    const size_t eq = line.find('=');
    return eq == std::string_view::npos ? line : line.substr(eq + 1);
}

NameValueList NameValueList::FromText(std::string_view text) {
    NameValueList list;
    list.SetText(text);
    return list;
}

long NameValueList::IndexOfName(std::string_view name) const {
    if (name.empty()) return -1;
    for (size_t i = 0; i < size(); ++i) {
        const std::string& line = (*this)[i];
        const size_t eq = line.find('=');
        // A line without "=" is passed over, so a bare word is not found as a name.
        if (eq != std::string::npos && EqualsIgnoreCase(std::string_view(line).substr(0, eq), name))
            return static_cast<long>(i);
    }
    return -1;
}

std::string NameValueList::Value(std::string_view name) const {
    const long i = IndexOfName(name);
    return i < 0 ? std::string() : std::string(ValueOf((*this)[size_t(i)]));
}

void NameValueList::SetValue(std::string_view name, std::string_view value) {
    const long i = IndexOfName(name);
    std::string line = std::string(name) + "=" + std::string(value);
    if (i < 0) {
        push_back(std::move(line));
    } else {
        // Keep the stored spelling of the name; only the value changes.
        std::string& existing = (*this)[size_t(i)];
        // Setting "title" on "Title=old" keeps "Title=" and appends the new value.
        existing = existing.substr(0, existing.find('=') + 1) + std::string(value);
    }
}

}  // namespace velko
