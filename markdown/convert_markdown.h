#pragma once

// Public interface of the Markdown converter.

#include <string>
#include <string_view>

#include "line_list.h"

namespace velko {

// Receives the converter's two log lines; the generator forwards them to the activity log.
class MarkdownLog {
  public:
    virtual ~MarkdownLog() = default;
    virtual void Log(const std::string& text) = 0;
};

// Rewrites a page's lines in place from Velko's Markdown dialect into HTML. `pageName` is the
// page's node text (it makes heading anchors unique across pages); `classBase` is the value of
// the css_velko_md preference. `log` may be null.
void ConvertMarkDown(LineList& lines, std::string_view pageName, std::string_view classBase,
                     MarkdownLog* log = nullptr);

}  // namespace velko
