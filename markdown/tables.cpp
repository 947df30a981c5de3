// Tables: marker lines ("+" lines) start a table, end a row and switch sections; row lines
// ("|" lines) collect cells that the next marker line writes out.

#include <algorithm>
#include <string>

#include "conversion_state.h"

namespace velko::markdown {

namespace {

// Section markup after the "+": removes the matched characters from the front of `rest`.
void TakeSection(ConversionState& state, std::string_view& rest) {
    const std::string_view base = state.baseClass;
    std::string& section = state.sectionText;
    // Cleared first, so a marker line without section markup adds no section tags to its output.
    section.clear();
    auto sectionTag = [&](std::string_view lead, std::string_view tag) {
        section += lead;
        section += '<';
        section += tag;
        section += " class=\"";
        section += base;
        section += "\">";
    };
    if (rest.starts_with("(")) {
        sectionTag("", "thead");
        rest.remove_prefix(1);
    } else if (rest.starts_with(")[")) {
        sectionTag("</thead>", "tfoot");
        rest.remove_prefix(2);
    } else if (rest.starts_with("](")) {
        sectionTag("</tfoot>", "tbody");
        rest.remove_prefix(2);
    } else if (rest.starts_with(")(")) {
        sectionTag("</thead>", "tbody");
        rest.remove_prefix(2);
    } else if (rest.starts_with(")")) {
        section = "</tbody>";
        rest.remove_prefix(1);
    }
}

// Writes the row held in the cell buffers. Empty cells widen the next filled cell; trailing
// empty cells are dropped, so only the buffers that hold text need visiting.
void WriteRow(ConversionState& state, std::string& out) {
    const std::string_view base = state.baseClass;
    std::string& row = state.rowText;
    row.clear();
    const std::string_view cellTag = state.headerRow ? "th" : "td";
    // cellsUsed is the widest row line since the last marker, while tableColumns keeps the count
    // of the latest row line. After two marker lines in succession cellsUsed is 0, so the second
    // writes a row without cells even though tableColumns is still set.
    const std::size_t columns = std::min(state.tableColumns, state.cellsUsed);
    std::size_t span = 1;
    for (std::size_t n = 0; n < columns; ++n) {
        // A buffer filled from blank cells still holds the separator spaces, so emptiness is
        // judged after trimming.
        const std::string_view cell = TrimView(state.cellBuffers[n]);
        if (cell.empty()) {
            ++span;
            continue;
        }
        row += '<';
        row += cellTag;
        row += " class=\"";
        row += base;
        // The suffix follows the column position, not the number of cells written. For "| |b|" the
        // cell "b" has n = 1 and gets colspan 2.
        AppendClassSuffix(state, static_cast<long>(n), row);
        row += '"';
        if (span > 1) {
            row += " colspan=\"";
            row += std::to_string(span);
            row += '"';
        }
        row += '>';
        row += cell;
        row += "</";
        row += cellTag;
        row += '>';
        span = 1;
    }
    out += "<tr class=\"";
    out += base;
    out += "\">";
    out += row;
    out += "</tr>";
}

}  // namespace

// A marker line ends the row collected above it, so its own "=" or "-" decides whether that row is
// written with th or td cells.
void ConvertTableMarker(ConversionState& state) {
    std::string_view rest = state.line;
    rest.remove_prefix(1);  // the "+"
    TakeSection(state, rest);
    state.headerRow = false;
    if (rest.starts_with("-")) {
        rest.remove_prefix(1);
    } else if (rest.starts_with("=")) {
        state.headerRow = true;
        rest.remove_prefix(1);
    }
    while (!rest.empty() && (rest.back() == '-' || rest.back() == '=')) rest.remove_suffix(1);

    const std::string_view base = state.baseClass;
    std::string& out = state.scratch;
    out.clear();
    // An empty pending means no block is open, so this line starts a table. Only here is the
    // remaining text used, as the caption; a line of dashes alone leaves none.
    if (state.pending.empty()) {
        out += "<table class=\"";
        out += base;
        AppendClassSuffix(state, 0, out);
        out += "\">";
        if (!TrimView(rest).empty()) {
            out += "<caption class=\"";
            out += base;
            out += "\">";
            out += rest;
            out += "</caption>";
        }
        state.pending = "</table>";
        state.tableColumns = 0;
    } else {
        WriteRow(state, out);
    }
    // The section tags follow the row, so "</thead>" comes after the header row that this same
    // line has just written.
    out += state.sectionText;
    TakeScratch(state);

    // Buffers past cellsUsed are already empty, so clearing this many leaves no text for the next
    // row.
    for (std::size_t i = 0; i < state.cellsUsed; ++i) state.cellBuffers[i].clear();
    state.cellsUsed = 0;
}

// A cell counts only when a "|" ends it: "|a|b|" has two cells, "|a|b" has one.
void ConvertTableRow(ConversionState& state) {
    std::string_view rest = state.line;
    rest.remove_prefix(1);  // the leading "|"
    std::size_t column = 0;
    std::string& cell = state.scratch;
    for (std::size_t bar = rest.find('|'); bar != std::string_view::npos; bar = rest.find('|')) {
        cell.assign(TrimView(rest.substr(0, bar)));
        // The break mark is looked for at the very end of the text, so the cell has to be trimmed
        // first.
        LineBreakPass(cell, state.baseClass);
        if (column >= state.cellBuffers.size()) state.cellBuffers.emplace_back();
        std::string& buffer = state.cellBuffers[column];
        buffer += cell;
        // Successive row lines add to the same buffers: "|a|" then "|b|" gives "a b " in column 0,
        // trimmed when the row is written.
        buffer += ' ';
        ++column;
        rest.remove_prefix(bar + 1);
    }
    state.tableColumns = column;
    state.cellsUsed = std::max(state.cellsUsed, column);
    // Nothing is written for a row line itself; its text waits in the buffers.
    state.line.clear();
}

}  // namespace velko::markdown
