// libFuzzer target for the link tokenizer: any bytes scan without a crash, and on the pages a
// tokenizer alone decides (well-formed UTF-8 without controls or noncharacters, none of the tags
// whose attributes the tree builder moves or renames, no named character reference beyond those
// it decodes) it reports the same links and anchors, with the same lines, as gumbo, a full HTML5
// parser.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "gumbo_reference.h"
#include "html_scan.h"

namespace {

// Whether gumbo's input stream hands its tokenizer the page's characters as they are. It decodes
// UTF-8 and puts U+FFFD in place of every ill-formed sequence (an overlong form such as E0 8B 9A,
// a surrogate, a code point beyond U+10FFFF, a lead byte without its continuation bytes) and,
// beyond the standard's input stream, in place of the C0 and C1 controls and the noncharacters
// (U+FDD0 to U+FDEF, U+FFFE, U+FFFF and their copies in the other planes); it turns CR into LF.
// The tokenizer takes the bytes as they are (a page in another ASCII-compatible encoding keeps
// its bytes too), so on such pages the two report different values by design. NUL and CR are
// turned into U+FFFD and LF by a browser as well; the tokenizer leaves them to the checker.
bool ReferenceReadsTheSameCharacters(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = c < 0x80         ? 1
                             : (c >> 5) == 6  ? 2
                             : (c >> 4) == 14 ? 3
                             : (c >> 3) == 30 ? 4
                                              : 0;
        if (length == 0 || i + length > text.size()) return false;
        std::uint32_t code = length == 1 ? c : c & (0x7Fu >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next >> 6) != 2) return false;
            code = code << 6 | (next & 0x3Fu);
        }
        constexpr std::uint32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < kShortest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        if ((code < 0x20 && code != '\t' && code != '\n' && code != '\f') ||
            (code >= 0x7F && code <= 0x9F))
            return false;
        if ((code >= 0xFDD0 && code <= 0xFDEF) || (code & 0xFFFE) == 0xFFFE) return false;
        i += length;
    }
    return true;
}

// Pages on which the tree builder, not the tokenizer, decides what attributes there are: a
// second html or body tag lends its attributes to the first, frameset and foreign content
// (svg, math: CDATA sections, adjusted names) are parsed by other rules, template contents
// live apart, the raw-text element whose parsing depends on the scripting flag, a second form
// and the table parts outside a table are dropped, and tables and selects move or drop what they
// hold. gumbo still builds the isindex element the standard has since dropped (a form with an
// input named "isindex"); to a browser and to the tokenizer it is an unknown element.
bool TreeBuilderDecides(std::string_view page) {
    static constexpr std::string_view kTags[] = {
        "html",     "body",  "head",   "frameset", "frame",   "svg",     "math", "template",
        "noscript", "table", "select", "form",     "isindex", "caption", "col",  "colgroup",
        "tbody",    "thead", "tfoot",  "tr",       "td",      "th"};
    for (std::size_t at = page.find('<'); at != std::string_view::npos;
         at = page.find('<', at + 1)) {
        std::size_t end = at + 1;
        while (end < page.size() && page[end] != ' ' && page[end] != '\t' && page[end] != '\n' &&
               page[end] != '\f' && page[end] != '\r' && page[end] != '/' && page[end] != '>')
            ++end;
        std::string name(page.substr(at + 1, end - at - 1));
        for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        if (std::find(std::begin(kTags), std::end(kTags), name) != std::end(kTags)) return true;
    }
    return false;
}

// Pages with a named character reference that the tokenizer leaves as written on purpose: it
// decodes only the names a link or an anchor plausibly holds.
bool HasOtherNamedReference(std::string_view page) {
    const auto isAlnum = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    };
    for (std::size_t at = page.find('&'); at != std::string_view::npos;
         at = page.find('&', at + 1)) {
        std::size_t end = at + 1;
        while (end < page.size() && isAlnum(page[end])) ++end;
        const std::string_view name = page.substr(at + 1, end - at - 1);
        if (name.empty() || (name[0] >= '0' && name[0] <= '9')) continue;
        if (name != "amp" && name != "lt" && name != "gt" && name != "quot" && name != "apos" &&
            name != "nbsp")
            return true;
    }
    return false;
}

// Shows a difference before the abort, bytes outside printable ASCII as \xNN so that a value
// the terminal would garble reads as it is.
void PrintFound(const char* who, const std::vector<std::string>& found) {
    std::fprintf(stderr, "%s:\n", who);
    for (const std::string& entry : found) {
        std::string shown;
        for (const char c : entry) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
                shown += c;
            } else {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
                shown += escaped;
            }
        }
        std::fprintf(stderr, "  %s\n", shown.c_str());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string page(reinterpret_cast<const char*>(data), size);
    velko::linkcheck::reference::Collect collect(page);
    velko::linkcheck::ScanHtml(page, collect);
    if (!ReferenceReadsTheSameCharacters(page) || TreeBuilderDecides(page) ||
        HasOtherNamedReference(page))
        return 0;
    // Compared as sets: the tree builder clones an unclosed formatting element (an "a" left
    // open) with its attributes when it reopens it, which repeats an attribute in the tree.
    const auto distinct = [](std::vector<std::string> found) {
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        return found;
    };
    const auto ours = distinct(collect.found);
    const auto reference = distinct(velko::linkcheck::reference::GumboScan(page));
    if (ours != reference) {
        PrintFound("tokenizer", ours);
        PrintFound("gumbo", reference);
        std::abort();
    }
    return 0;
}
