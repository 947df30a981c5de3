#pragma once

// The state record of one Markdown conversion and the construct handlers that work on it.
// Internal to the converter: other modules include convert_markdown.h only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velko::markdown {

// One record exists per call of ConvertMarkDown. Every field starts as initialised here and
// lives until the call returns. Templates in the comments use {C} for the base class and {Sn}
// for the class suffix of position n (see ClassSuffix).
struct ConversionState {
    // {C}: the base class every generated element carries (the css_velko_md value).
    std::string_view baseClass;
    // The page's node text; it makes heading anchors unique across pages.
    std::string_view pageName;

    // The line being converted. Handlers rewrite it in place; an empty result is dropped
    // from the output unless HTML mode is on.
    std::string line;
    // First character and first two characters of the trimmed line, taken before the inline
    // pass. Shorter than asked on a shorter line ("" on an empty one). Views into `firstChars`.
    std::string_view first1;
    std::string_view first2;
    char firstChars[2] = {0, 0};

    // On between a "\\(" or "\\[" line and the next "\\)" or "\\]" line: lines pass raw and
    // empty lines are kept.
    bool htmlMode = false;
    // Closing markup of the open block: "</p>", "</blockquote>", "</table>" or the list
    // closers. Empty means no block is open.
    std::string pending;
    // Nesting depth of the open list (number of markers of the last item line); 0 outside.
    std::size_t listDepth = 0;

    // Number of cells on the most recent table row line; 0 when a table starts.
    std::size_t tableColumns = 0;
    // Set by every table marker line: on when the row that the marker line ends is a header row.
    bool headerRow = false;
    // On when the last span marker of the last line that had one was left unclosed.
    bool spanOpen = false;

    // Headings converted so far (level 1 included); the next heading's anchor number.
    std::size_t headingCounter = 0;
    // `<span class="{C} headinglist">` followed by one link per heading of level 2 or deeper.
    std::string headingList;
    // Class names set by the last class-list line; entry n is the suffix for position n.
    std::vector<std::string> classList;

    // Table cells collected from the row lines since the last marker line, index = column.
    // Only the first `cellsUsed` entries hold text; the rest are empty strings kept for reuse.
    std::vector<std::string> cellBuffers;
    std::size_t cellsUsed = 0;
    // Section markup of the current table marker line (may be empty) and the row being written.
    std::string sectionText;
    std::string rowText;

    // List kind of the last marker of the last item line: "ul", "ol" or "dl"; its item tag
    // ("li" or "dt") and item closing tag ("li" or "dd").
    std::string listType;
    std::string itemTag;
    std::string itemCloseTag;
    // Closers of every level of the last item line, innermost first, ten characters a level
    // ("</li></ul>", "</li></ol>", "</dd></dl>").
    std::string listClosers;

    // Working buffers reused from line to line so that the conversion allocates little.
    std::string scratch;
    std::vector<std::uint8_t> spanMarks;
};

// Appends {Sn}: nothing when the class list has no entry n, else one space and entry n.
// A negative position (passed as -1) has no entry.
void AppendClassSuffix(const ConversionState& state, long position, std::string& out);

// Removes every character with a code of 32 or less from both ends of `text`.
void TrimInPlace(std::string& text);
std::string_view TrimView(std::string_view text);

// Makes the text built in `scratch` the current line (the scratch buffer stays for reuse).
void TakeScratch(ConversionState& state);

// Closes the pending block in front of the current line: the line becomes the pending text
// followed by what it held, the pending text becomes empty and the list depth 0.
void ClosePendingInFront(ConversionState& state);

// Line-break marks: a text ending in three guillemets gets the clearing break element, one
// ending in two the plain one. StripBreakMark removes the mark and says which (0 none, 2 or 3);
// AppendBreak writes the element; LineBreakPass does both.
int StripBreakMark(std::string& text);
void AppendBreak(int kind, std::string_view baseClass, std::string& text);
void LineBreakPass(std::string& text, std::string_view baseClass);
// Converts "<." ... ".>" spans of the current line and sets the span-open flag.
void SpanPass(ConversionState& state);

// Construct handlers; each rewrites state.line and updates the state.
void ConvertHeading(ConversionState& state);
void ConvertBlockquote(ConversionState& state);
void ConvertDivStart(ConversionState& state);
void ConvertDivEnd(ConversionState& state);
void ConvertListItem(ConversionState& state);
void ConvertFurtherDefinitions(ConversionState& state);
void ConvertTableMarker(ConversionState& state);
void ConvertTableRow(ConversionState& state);

}  // namespace velko::markdown
