/*
 * Rewrites span marks in a line into HTML span tags by plain repeated searching, as the yardstick
 * for the converter's faster pass. A leftover closing mark is handled first, then each opening
 * mark is replaced and the line is searched again from its start, so marks nested in the rewritten
 * text get their turn.
 */
#include "span_reference.h"

namespace velko::markdown {

std::string ReferenceSpanPass(std::string line, std::string_view baseClass, bool& spanOpen) {
    const auto npos = std::string::npos;
    // 1. A ".>" before the first "<." closes a span of an earlier line.
    const std::size_t a = line.find("<.");
    const std::size_t b = line.find(".>");
    if (b != npos && (a == npos || b < a)) line.replace(b, 2, "</span>");

    // 2. One "<." at a time, the whole line searched again after every rewrite.
    for (std::size_t d = line.find("<."); d != npos; d = line.find("<.")) {
        const std::size_t e = line.find(".>", d);
        std::string content;
        std::string tail;
        if (e == npos) {
            content = line.substr(d + 2);
            spanOpen = true;
        } else {
            // In "<.>" both marks share the dot: e is d + 1, and e - d - 2 would wrap around.
            // Content stays empty, which still yields one empty span.
            if (e > d + 2) content = line.substr(d + 2, e - d - 2);
            tail = line.substr(e + 2);
            spanOpen = false;
        }
        std::string output;
        std::size_t from = 0;
        for (;;) {
            const std::size_t bar = content.find('|', from);
            const std::string item =
                content.substr(from, bar == npos ? std::string::npos : bar - from);
            // Only the first colon splits: "a:b:c" gives name a and text "b:c".
            const std::size_t colon = item.find(':');
            const std::string name = colon == npos ? std::string() : item.substr(0, colon);
            const std::string text = colon == npos ? item : item.substr(colon + 1);
            output += "<span class=\"";
            output += baseClass;
            output += " " + name + "\">" + text;
            if (!spanOpen) output += "</span>";
            if (bar == npos) break;
            from = bar + 1;
        }
        line = line.substr(0, d) + output + tail;
    }
    return line;
}

}  // namespace velko::markdown
