#pragma once

// The link-relevant part of HTML tokenization: the href and src attributes a page links with and
// the id and name attributes it offers as anchors, found the way a browser's tokenizer finds
// them (comments, doctypes and bogus comments skipped, the raw text of script, style, title,
// textarea and the like skipped, quoted and unquoted values, character references decoded,
// end-tag attributes dropped, the first of two equal attribute names kept, a tag cut off by the
// end of the file dropped).

#include <cstddef>
#include <string_view>

namespace velko::linkcheck {

enum class LinkAttribute { Href, Src, Id, Name };

// Receives the attributes of the start tags, in document order.
class HtmlAttributeSink {
  public:
    virtual ~HtmlAttributeSink() = default;
    // `value` has its character references decoded; it is valid during the call only. `offset`
    // is the byte position of the value's first character in the page (of the closing quote
    // of an empty quoted value, of the name when the attribute has no value).
    virtual void Attribute(LinkAttribute kind, std::string_view value, std::size_t offset) = 0;
};

// Tokenizes `page` (UTF-8 or any ASCII-compatible encoding) and reports its link attributes.
void ScanHtml(std::string_view page, HtmlAttributeSink& sink);

// Decodes the character references of an attribute value: numeric ones and the named ones a URL
// or an anchor plausibly holds (amp, lt, gt, quot, apos, nbsp); other named ones stay as written.
std::string DecodeAttributeValue(std::string_view value);

}  // namespace velko::linkcheck
