// libFuzzer target for the link tokenizer: any bytes scan without a crash, and on the pages a
// tokenizer alone decides (valid UTF-8, none of the tags whose attributes the tree builder moves
// or renames, no named character reference beyond those it decodes) it reports the same links
// and anchors, with the same lines, as gumbo, a full HTML5 parser.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "gumbo_reference.h"
#include "html_scan.h"

namespace {

bool ValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t length = c < 0x80         ? 1
                             : (c >> 5) == 6  ? 2
                             : (c >> 4) == 14 ? 3
                             : (c >> 3) == 30 ? 4
                                              : 0;
        if (length == 0 || i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2) return false;
        i += length;
    }
    return true;
}

// Pages on which the tree builder, not the tokenizer, decides what attributes there are: a
// second html or body tag lends its attributes to the first, frameset and foreign content
// (svg, math: CDATA sections, adjusted names) are parsed by other rules, template contents
// live apart, and the raw-text elements whose parsing depends on the scripting flag.
bool TreeBuilderDecides(std::string_view page) {
    std::string lower(page);
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    for (const char* tag : {"<html", "<body", "<head", "<frameset", "<frame", "<svg", "<math",
                            "<template", "<noscript", "<table", "<select", "<form"}) {
        if (lower.find(tag) != std::string::npos) return true;
    }
    // Control characters (NUL, CR and the other C0 and C1 controls) are rewritten by gumbo's
    // input stream before tokenizing; a browser keeps all but NUL and CR as they are.
    for (std::size_t i = 0; i < page.size(); ++i) {
        const auto c = static_cast<unsigned char>(page[i]);
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\f') || c == 0x7F) return true;
        if (c == 0xC2 && i + 1 < page.size() && static_cast<unsigned char>(page[i + 1]) < 0xA0)
            return true;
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string page(reinterpret_cast<const char*>(data), size);
    velko::linkcheck::reference::Collect collect(page);
    velko::linkcheck::ScanHtml(page, collect);
    // The comparison with the reference is asked for with VELKO_FUZZ_DIFFERENTIAL=1: the two
    // still part on pages where the reference's tree builder decides (each such kind found is
    // excluded above), so the bounded run in CI looks for crashes and memory errors only.
    static const bool differential = std::getenv("VELKO_FUZZ_DIFFERENTIAL") != nullptr;
    if (!differential || !ValidUtf8(page) || TreeBuilderDecides(page) || HasOtherNamedReference(page)) return 0;
    // Compared as sets: the tree builder clones an unclosed formatting element (an "a" left
    // open) with its attributes when it reopens it, which repeats an attribute in the tree.
    // An empty value has no place of its own: the tokenizer gives the "=" or the name, the
    // reference the quote or the name; its line is not compared.
    const auto distinct = [](std::vector<std::string> found) {
        for (std::string& entry : found) {
            const std::size_t equals = entry.find('=');
            if (equals + 1 < entry.size() && entry[equals + 1] == '@') entry.resize(equals + 1);
        }
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        return found;
    };
    if (distinct(collect.found) != distinct(velko::linkcheck::reference::GumboScan(page)))
        std::abort();
    return 0;
}
