// The HTML tokenizer of the link check. It follows the tokenizer states of the HTML standard that
// decide where a tag and its attributes are:
//
//   1. Data: jump to the next "<" (16 bytes at a time); text between tags is never looked at.
//   2. "<!": "<!--" starts a comment that ends at "-->" or "--!>" ("<!-->" and "<!--->" end at
//      once); anything else ("<!DOCTYPE", "<![CDATA[") is a bogus comment up to the next ">".
//      "<?" is a bogus comment too.
//   3. "</" + letter: an end tag; its attributes are tokenized and dropped. "</>" is nothing;
//      "</" + anything else is a bogus comment.
//   4. "<" + letter: a start tag. Attribute names end at white space, "/", ">" or "="; values are
//      double-quoted, single-quoted or unquoted (up to white space or ">"). Only href, src, id
//      and name are kept, the first of each; they are reported when the tag's ">" is reached, so
//      a tag cut off by the end of the file reports nothing.
//   5. After the start tag of script, style, xmp, iframe, noembed, noframes (raw text) or title,
//      textarea (escapable raw text), everything up to the matching end tag ("</name" followed by
//      white space, "/" or ">", in any letter case) is text; after plaintext, the rest of the page.
//      In a script, a "<!--" part that opens a "<script" keeps the script open past "</script"
//      until "-->" (the script-data escape states).
//
// Not modelled: foreign content (SVG, MathML), where "<title>" and CDATA sections are tokenized
// differently.

#include "html_scan.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velko::linkcheck {

namespace {

// The position of the first `c` at or after `at` in `text[0, size)`, or `size`. Inline rather
// than memchr: a tag's text and values are short, and a call per search cost more than the
// search.
inline std::size_t FindByte(const char* text, std::size_t at, std::size_t size, char c) {
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(c);
    for (; at + 16 <= size; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        const unsigned found =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted)));
        if (found != 0) return at + static_cast<std::size_t>(__builtin_ctz(found));
    }
#endif
    while (at < size && text[at] != c) ++at;
    return at;
}

// Character classes of the tag states, one table lookup per byte.
enum : unsigned char { kSpace = 1, kEndsName = 2, kEndsAttributeName = 4, kEndsUnquoted = 8 };

constexpr std::array<unsigned char, 256> MakeClasses() {
    std::array<unsigned char, 256> classes{};
    for (const unsigned char c : {' ', '\t', '\n', '\f', '\r'}) {
        classes[c] = kSpace | kEndsName | kEndsAttributeName | kEndsUnquoted;
    }
    classes['/'] |= kEndsName | kEndsAttributeName;
    classes['>'] |= kEndsName | kEndsAttributeName | kEndsUnquoted;
    classes['='] |= kEndsAttributeName;
    return classes;
}
constexpr std::array<unsigned char, 256> kClasses = MakeClasses();

bool Is(char c, unsigned char classes) {
    return (kClasses[static_cast<unsigned char>(c)] & classes) != 0;
}

bool IsSpace(char c) {
    return Is(c, kSpace);
}

bool IsAsciiAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAsciiAlnum(char c) {
    return IsAsciiAlpha(c) || (c >= '0' && c <= '9');
}

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsLower(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (AsciiLower(text[i]) != lower[i]) return false;
    }
    return true;
}

// How the text after a start tag is tokenized.
enum class TextMode { Normal, RawText, PlainText };

TextMode TextModeOf(std::string_view lowerName) {
    static constexpr std::array<std::string_view, 8> kRaw = {
        "script", "style", "xmp", "iframe", "noembed", "noframes", "title", "textarea"};
    for (const std::string_view name : kRaw) {
        if (lowerName == name) return TextMode::RawText;
    }
    return lowerName == "plaintext" ? TextMode::PlainText : TextMode::Normal;
}

void AppendUtf8(std::string& out, unsigned long code) {
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// What a numeric reference to a C1 control stands for: the character of that byte in
// Windows-1252, as browsers read it; the five bytes that encoding leaves unassigned stay.
constexpr std::array<unsigned short, 32> kWindows1252 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// A numeric reference after "&#" at `text[at]`: appends the character and returns the position
// after it, or returns `at` unchanged when no digit follows (then "&#" stays as written).
std::size_t DecodeNumeric(std::string_view text, std::size_t at, std::string& out) {
    const bool hex = at < text.size() && (text[at] == 'x' || text[at] == 'X');
    std::size_t i = hex ? at + 1 : at;
    unsigned long code = 0;
    std::size_t digits = 0;
    for (; i < text.size(); ++i, ++digits) {
        const char c = text[i];
        int value;
        if (c >= '0' && c <= '9') {
            value = c - '0';
        } else if (hex && AsciiLower(c) >= 'a' && AsciiLower(c) <= 'f') {
            value = AsciiLower(c) - 'a' + 10;
        } else {
            break;
        }
        if (code <= 0x10FFFF) code = code * (hex ? 16 : 10) + static_cast<unsigned long>(value);
    }
    if (digits == 0) return at;
    if (i < text.size() && text[i] == ';') ++i;
    if (code >= 0x80 && code <= 0x9F) code = kWindows1252[code - 0x80];
    AppendUtf8(out, code);
    return i;
}

struct NamedReference {
    std::string_view name;
    unsigned long code;
    bool legacy;  // also recognised without its ";"
};

constexpr std::array<NamedReference, 6> kNamedReferences = {{
    {"amp", '&', true},
    {"lt", '<', true},
    {"gt", '>', true},
    {"quot", '"', true},
    {"apos", '\'', false},
    {"nbsp", 0xA0, true},
}};

// Where a start tag's kept attributes are held until its ">".
struct PendingAttribute {
    LinkAttribute kind;
    std::size_t begin;
    std::size_t end;
    std::size_t offset;
};

class Scanner {
  public:
    Scanner(std::string_view page, HtmlAttributeSink& sink) : page_(page), sink_(sink) {}

    void Run() {
        std::size_t i = 0;
        const std::size_t n = page_.size();
        while (i < n) {
            i = FindByte(page_.data(), i, n, '<');
            if (i + 1 >= n) return;
            const char next = page_[i + 1];
            if (next == '!') {
                i = SkipMarkupDeclaration(i + 2);
            } else if (next == '/') {
                if (i + 2 >= n) return;
                if (IsAsciiAlpha(page_[i + 2])) {
                    i = Tag(i + 2, false);
                } else if (page_[i + 2] == '>') {
                    i += 3;
                } else {
                    i = SkipBogusComment(i + 2);
                }
            } else if (next == '?') {
                i = SkipBogusComment(i + 1);
            } else if (IsAsciiAlpha(next)) {
                i = Tag(i + 1, true);
                if (i < n) i = AfterStartTag(i);
            } else {
                ++i;  // a "<" that starts no tag is text
            }
        }
    }

  private:
    std::size_t SkipBogusComment(std::size_t from) const {
        const std::size_t end = page_.find('>', from);
        return end == std::string_view::npos ? page_.size() : end + 1;
    }

    // After "<!".
    std::size_t SkipMarkupDeclaration(std::size_t from) const {
        if (page_.compare(from, 2, "--") != 0) return SkipBogusComment(from);
        std::size_t at = from + 2;
        if (page_.compare(at, 1, ">") == 0) return at + 1;   // "<!-->"
        if (page_.compare(at, 2, "->") == 0) return at + 2;  // "<!--->"
        for (;;) {
            const std::size_t dashes = page_.find("--", at);
            if (dashes == std::string_view::npos) return page_.size();
            if (dashes + 2 < page_.size() && page_[dashes + 2] == '>') return dashes + 3;
            if (page_.compare(dashes + 2, 2, "!>") == 0) return dashes + 4;
            at = dashes + 1;
        }
    }

    // A tag whose name starts at `from`; returns the position after its ">" (the page's end when
    // the file ends inside the tag, which then reports nothing).
    std::size_t Tag(std::size_t from, bool isStart) {
        const std::size_t n = page_.size();
        std::size_t i = from;
        while (i < n && !Is(page_[i], kEndsName)) ++i;
        // Only the names of the raw-text elements matter, and they have 3 to 9 letters.
        tagLength_ =
            isStart && i - from >= kShortestRawName && i - from <= kLongestRawName ? i - from : 0;
        for (std::size_t k = 0; k < tagLength_; ++k) tagName_[k] = AsciiLower(page_[from + k]);
        pending_.clear();
        unsigned seen = 0;
        while (i < n) {
            const char c = page_[i];
            if (IsSpace(c) || c == '/') {
                ++i;
                continue;
            }
            if (c == '>') {
                if (isStart) Report();
                return i + 1;
            }
            // An attribute name (a "=" in first place belongs to the name).
            const std::size_t nameBegin = i++;
            while (i < n && !Is(page_[i], kEndsAttributeName)) ++i;
            const std::string_view name = page_.substr(nameBegin, i - nameBegin);
            while (i < n && IsSpace(page_[i])) ++i;
            // An attribute without a value ("id", or "id=" before ">") is reported at its name.
            std::size_t valueBegin = nameBegin, valueEnd = nameBegin;
            if (i < n && page_[i] == '=') {
                ++i;
                while (i < n && IsSpace(page_[i])) ++i;
                if (i >= n) return n;
                if (page_[i] == '"' || page_[i] == '\'') {
                    const std::size_t close = FindByte(page_.data(), i + 1, n, page_[i]);
                    if (close >= n) return n;
                    valueBegin = i + 1;
                    valueEnd = close;
                    i = close + 1;
                } else if (page_[i] != '>') {
                    valueBegin = i;
                    while (i < n && !Is(page_[i], kEndsUnquoted)) ++i;
                    valueEnd = i;
                }
            }
            Keep(name, valueBegin, valueEnd, seen);
        }
        return n;
    }

    void Keep(std::string_view name, std::size_t begin, std::size_t end, unsigned& seen) {
        LinkAttribute kind;
        if (name.size() == 2 && EqualsLower(name, "id")) {
            kind = LinkAttribute::Id;
        } else if (name.size() == 3 && EqualsLower(name, "src")) {
            kind = LinkAttribute::Src;
        } else if (name.size() != 4) {
            return;
        } else if (EqualsLower(name, "href")) {
            kind = LinkAttribute::Href;
        } else if (EqualsLower(name, "name")) {
            kind = LinkAttribute::Name;
        } else {
            return;
        }
        const unsigned bit = 1u << static_cast<unsigned>(kind);
        if (seen & bit) return;  // a repeated attribute is dropped
        seen |= bit;
        pending_.push_back({kind, begin, end, begin});
    }

    void Report() {
        for (const PendingAttribute& attribute : pending_) {
            const std::string_view raw =
                page_.substr(attribute.begin, attribute.end - attribute.begin);
            if (raw.find('&') == std::string_view::npos) {
                sink_.Attribute(attribute.kind, raw, attribute.offset);
            } else {
                decoded_ = DecodeAttributeValue(raw);
                sink_.Attribute(attribute.kind, decoded_, attribute.offset);
            }
        }
    }

    // Skips the text of a raw-text element whose start tag ended before `from`.
    std::size_t AfterStartTag(std::size_t from) const {
        if (tagLength_ == 0) return from;
        const std::string_view tagName(tagName_, tagLength_);
        const TextMode mode = TextModeOf(tagName);
        if (mode == TextMode::Normal) return from;
        if (mode == TextMode::PlainText) return page_.size();
        if (tagName == "script") return SkipScript(from);
        const std::size_t n = page_.size();
        for (std::size_t i = from;;) {
            const std::size_t open = page_.find("</", i);
            if (open == std::string_view::npos) return n;
            const std::size_t nameEnd = open + 2 + tagName.size();
            if (nameEnd < n && EqualsLower(page_.substr(open + 2, tagName.size()), tagName) &&
                (IsSpace(page_[nameEnd]) || page_[nameEnd] == '/' || page_[nameEnd] == '>')) {
                return open;
            }
            i = open + 2;
        }
    }

    // Whether "script" followed by white space, "/" or ">" starts at `at`, in any letter case.
    bool IsScriptName(std::size_t at) const {
        constexpr std::size_t kLength = 6;
        return at + kLength < page_.size() && EqualsLower(page_.substr(at, kLength), "script") &&
               Is(page_[at + kLength], kEndsName);
    }

    // The text of a script: it ends at "</script", except in a part escaped with "<!--" that
    // itself opens a "<script" (double escaped, as in document.write("<!--<script>...")): there
    // "</script" only returns to the escaped part. "-->" ends either part. Returns the position
    // of the end tag.
    std::size_t SkipScript(std::size_t from) const {
        enum class State { Data, Escaped, DoubleEscaped } state = State::Data;
        const std::size_t n = page_.size();
        std::size_t dashes = 0;  // the "-" just before, in an escaped part
        for (std::size_t i = from; i < n;) {
            const char c = page_[i];
            if (c == '-' && state != State::Data) {
                ++dashes;
                ++i;
                continue;
            }
            const bool afterTwoDashes = dashes >= 2;
            dashes = 0;
            if (c == '>' && afterTwoDashes) {
                state = State::Data;
            } else if (c == '<' && state == State::Data && page_.compare(i + 1, 3, "!--") == 0) {
                state = State::Escaped;
                dashes = 2;  // "<!--" is followed by the states after "--": "<!-->" ends at once
                i += 4;
                continue;
            } else if (c == '<') {
                const bool endTag = i + 1 < n && page_[i + 1] == '/';
                const std::size_t name = i + (endTag ? 2 : 1);
                if (IsScriptName(name)) {
                    if (endTag && state != State::DoubleEscaped) return i;
                    if (endTag) {
                        state = State::Escaped;
                    } else if (state == State::Escaped) {
                        state = State::DoubleEscaped;
                    }
                    i = name + 7;  // past the name and the character after it
                    continue;
                }
            }
            ++i;
        }
        return n;
    }

    std::string_view page_;
    HtmlAttributeSink& sink_;
    static constexpr std::size_t kShortestRawName = 3;  // "xmp"
    static constexpr std::size_t kLongestRawName = 9;   // "plaintext"
    char tagName_[kLongestRawName];  // the start tag's name in lower case, when it may be one
    std::size_t tagLength_ = 0;
    std::string decoded_;
    std::vector<PendingAttribute> pending_;
};

}  // namespace

std::string DecodeAttributeValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    std::size_t i = 0;
    while (i < value.size()) {
        const char c = value[i];
        if (c != '&') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < value.size() && value[i + 1] == '#') {
            const std::size_t after = DecodeNumeric(value, i + 2, out);
            if (after != i + 2) {
                i = after;
                continue;
            }
            out += '&';
            ++i;
            continue;
        }
        bool decoded = false;
        for (const NamedReference& reference : kNamedReferences) {
            if (value.compare(i + 1, reference.name.size(), reference.name) != 0) continue;
            const std::size_t after = i + 1 + reference.name.size();
            if (after < value.size() && value[after] == ';') {
                AppendUtf8(out, reference.code);
                i = after + 1;
                decoded = true;
            } else if (reference.legacy && !(after < value.size() &&
                                             (value[after] == '=' || IsAsciiAlnum(value[after])))) {
                AppendUtf8(out, reference.code);
                i = after;
                decoded = true;
            }
            break;
        }
        if (!decoded) {
            out += '&';
            ++i;
        }
    }
    return out;
}

void ScanHtml(std::string_view page, HtmlAttributeSink& sink) {
    Scanner(page, sink).Run();
}

}  // namespace velko::linkcheck
