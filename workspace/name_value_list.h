#pragma once

#include <string>
#include <string_view>

#include "line_list.h"

namespace velko {

// The name of a "name=value" line: the text before the first "=", nothing trimmed. A line
// without "=" has an empty name and its whole text as value.
std::string_view NameOf(std::string_view line);
std::string_view ValueOf(std::string_view line);

// A line list of "name=value" lines (velko.config, preferences.list, position.list, variable
// lists ...). Lookup takes the first line whose name equals the asked one ignoring ASCII case;
// a missing line and an empty value both count as not set.
class NameValueList : public LineList {
  public:
    using LineList::LineList;
    NameValueList() = default;
    explicit NameValueList(LineList lines) : LineList(std::move(lines)) {}

    static NameValueList FromText(std::string_view text);

    // Index of the first line whose name matches ignoring case, or -1. An empty name is
    // never found.
    long IndexOfName(std::string_view name) const;
    // The value of that line, or empty.
    std::string Value(std::string_view name) const;
    bool IsSet(std::string_view name) const { return !Value(name).empty(); }
    // Replaces the value of the first matching line in place, or appends "name=value".
    void SetValue(std::string_view name, std::string_view value);
};

}  // namespace velko
