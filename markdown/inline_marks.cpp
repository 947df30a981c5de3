// Inline markup: line-break marks at the end of a line or cell, and "<." ... ".>" spans.

#include <algorithm>
#include <cstring>

#include "conversion_state.h"

namespace velko::markdown {

namespace {

constexpr std::string_view kTwoGuillemets = "\xC2\xAB\xC2\xAB";
constexpr std::string_view kThreeGuillemets = "\xC2\xAB\xC2\xAB\xC2\xAB";

bool EndsWith(const std::string& text, std::string_view tail) {
    return text.size() >= tail.size() &&
           std::memcmp(text.data() + text.size() - tail.size(), tail.data(), tail.size()) == 0;
}

}  // namespace

int StripBreakMark(std::string& text) {
    // Three guillemets take precedence; the clearing element then ends the text, so the
    // two-guillemet rule cannot apply as well. Four guillemets leave one as text.
    if (EndsWith(text, kThreeGuillemets)) {
        text.resize(text.size() - kThreeGuillemets.size());
        return 3;
    }
    if (EndsWith(text, kTwoGuillemets)) {
        text.resize(text.size() - kTwoGuillemets.size());
        return 2;
    }
    return 0;
}

void AppendBreak(int kind, std::string_view baseClass, std::string& text) {
    if (kind == 0) return;
    text += "<br class=\"";
    text += baseClass;
    text += kind == 3 ? "\" clear=\"all\" />" : "\" />";
}

void LineBreakPass(std::string& text, std::string_view baseClass) {
    AppendBreak(StripBreakMark(text), baseClass, text);
}

// The span pass, as the rules state it, works on the whole line again and again:
//   1. The first ".>" of the line, when it comes before the first "<.", becomes "</span>".
//   2. While the line holds "<.": take the first "<." and the first ".>" from there on (none:
//      the span stays open to the end of the line). Split the text between them into items
//      at every "|" and each item at its first ":" into class name and text, write
//      `<span class="{C} {name}">{text}` per item (plus "</span>" when closed) in place of
//      the marker, and search the new line again.
// Done literally that rebuilds and rescans the line once per marker, which is quadratic on a
// line of many unclosed markers. The rewrite is in fact a set of local replacements of
// characters of the original line, which this pass finds in one sweep:
//   - the generated markup never holds "<.", ".>", "|" or ":" of its own (the base class is
//     never rescanned), so every later search only ever finds characters of the original line
//     that no earlier step has consumed;
//   - the "<." taken by successive steps lie further and further right, and so do the ".>";
//     the "|" of a step's content are all consumed by it, so the next step only meets "|"
//     beyond the previous ".>";
//   - the first unconsumed ":" at or after the start of a step's first item only moves right
//     from step to step; items after a "|" lie in text no earlier step has touched.
// Each consumed character gets a mark; a final sweep writes the line with every marked
// character replaced by its markup:
//   "<." -> `<span class="{C} ` (kOpenNamed) or `<span class="{C} ">` (kOpenBare, no ":")
//   "|"  -> "</span>" if the step closed, then `<span class="{C} ` or `<span class="{C} ">`
//   ":"  -> `">`
//   ".>" -> "</span>"
// In "<.>" the dot belongs to both markers: the content is empty and the span closes at once.
namespace {

enum SpanMark : std::uint8_t {
    kNoMark = 0,
    kOpenNamed,
    kOpenBare,
    kPipeClosedNamed,
    kPipeClosedBare,
    kPipeOpenNamed,
    kPipeOpenBare,
    kColon,
    kClose,
};

constexpr std::size_t kNone = std::string::npos;

std::size_t FindPair(const std::string& s, std::size_t from, char a, char b) {
    const std::size_t n = s.size();
    if (n < 2) return kNone;
    const char* data = s.data();
    while (from + 1 < n) {
        const void* hit = std::memchr(data + from, a, n - 1 - from);
        if (hit == nullptr) return kNone;
        const std::size_t at = static_cast<const char*>(hit) - data;
        if (data[at + 1] == b) return at;
        from = at + 1;
    }
    return kNone;
}

std::size_t FindChar(const std::string& s, std::size_t from, std::size_t to, char c) {
    if (from >= to) return kNone;
    const void* hit = std::memchr(s.data() + from, c, to - from);
    return hit == nullptr ? kNone : static_cast<const char*>(hit) - s.data();
}

void AppendSpanStart(std::string& out, std::string_view baseClass, bool bare) {
    out += "<span class=\"";
    out += baseClass;
    out += bare ? " \">" : " ";
}

}  // namespace

void SpanPass(ConversionState& state) {
    const std::string& s = state.line;
    const std::size_t n = s.size();
    std::vector<std::uint8_t>& marks = state.spanMarks;
    marks.assign(n, kNoMark);

    // Step 1: a ".>" before any "<." closes a span left open by an earlier line.
    std::size_t firstOpen = FindPair(s, 0, '<', '.');
    const std::size_t firstClose = FindPair(s, 0, '.', '>');
    if (firstClose != kNone && (firstOpen == kNone || firstClose < firstOpen))
        marks[firstClose] = kClose;

    // Step 2, one iteration per "<." taken.
    std::size_t closeFrom = 0;    // no unconsumed ".>" lies between the current "<." and this
    bool closeExhausted = false;  // no ".>" left at all
    std::size_t pipeFrom = 0;     // every "|" before this inside a processed content is consumed
    std::size_t colonFrom = 0;    // no unconsumed ":" lies between a first item's start and this
    std::size_t open = firstOpen;
    while (open != kNone) {
        std::size_t close = kNone;
        if (!closeExhausted) {
            close = FindPair(s, std::max(open + 1, closeFrom), '.', '>');
            if (close == kNone) closeExhausted = true;
        }
        const bool closed = close != kNone;
        const std::size_t contentStart = open + 2;
        const std::size_t contentEnd = closed ? close : n;

        std::size_t itemStart = contentStart;
        std::size_t pipeScan = std::max(contentStart, pipeFrom);
        std::size_t head = open;  // position of the marker that starts the current item
        bool firstItem = true;
        for (;;) {
            const std::size_t pipe = FindChar(s, pipeScan, contentEnd, '|');
            const std::size_t itemEnd = pipe == kNone ? std::max(contentEnd, itemStart) : pipe;
            bool named = false;
            if (firstItem) {
                colonFrom = std::max(colonFrom, itemStart);
                while (colonFrom < n && !(s[colonFrom] == ':' && marks[colonFrom] == kNoMark))
                    ++colonFrom;
                if (colonFrom < itemEnd) {
                    named = true;
                    marks[colonFrom] = kColon;
                }
                marks[head] = named ? kOpenNamed : kOpenBare;
            } else {
                const std::size_t colon = FindChar(s, itemStart, itemEnd, ':');
                if (colon != kNone) {
                    named = true;
                    marks[colon] = kColon;
                }
                marks[head] = closed ? (named ? kPipeClosedNamed : kPipeClosedBare)
                                     : (named ? kPipeOpenNamed : kPipeOpenBare);
            }
            if (pipe == kNone) break;
            head = pipe;
            itemStart = pipe + 1;
            pipeScan = pipe + 1;
            firstItem = false;
        }

        if (closed) {
            marks[close] = kClose;
            closeFrom = close + 2;
        }
        pipeFrom = std::max(pipeFrom, contentEnd);
        state.spanOpen = !closed;

        // The next "<." must not borrow the dot of a ".>" already taken (as in "<.<.>").
        open = FindPair(s, open + 2, '<', '.');
        while (open != kNone && marks[open + 1] == kClose) open = FindPair(s, open + 1, '<', '.');
    }

    // Final sweep: copy the line with every marked character replaced by its markup.
    std::string& out = state.scratch;
    out.clear();
    out.reserve(n + n / 4 + 64);
    const std::string_view base = state.baseClass;
    std::size_t i = 0;
    while (i < n) {
        std::size_t run = i;
        while (run < n && marks[run] == kNoMark) ++run;
        out.append(s, i, run - i);
        i = run;
        if (i >= n) break;
        switch (marks[i]) {
            case kOpenNamed:
            case kOpenBare:
                AppendSpanStart(out, base, marks[i] == kOpenBare);
                if (i + 1 < n && marks[i + 1] == kClose) {
                    out += "</span>";
                    i += 3;
                } else {
                    i += 2;
                }
                break;
            case kPipeClosedNamed:
            case kPipeClosedBare:
                out += "</span>";
                AppendSpanStart(out, base, marks[i] == kPipeClosedBare);
                i += 1;
                break;
            case kPipeOpenNamed:
            case kPipeOpenBare:
                AppendSpanStart(out, base, marks[i] == kPipeOpenBare);
                i += 1;
                break;
            case kColon:
                out += "\">";
                i += 1;
                break;
            case kClose:
                out += "</span>";
                i += 2;
                break;
            default:
                i += 1;
                break;
        }
    }
    TakeScratch(state);
}

}  // namespace velko::markdown
