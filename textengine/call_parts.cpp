/*
 * Turns variable lines, and the calls of them found in a text, into the strings that replace them.
 * A line is first classified; for a call, the bracket group is located, its parameter text is
 * split into entries, and the entries go either to a row of the built-in table or into the value
 * of a parameterised variable. SharedState accompanies the evaluation with the call budget, the
 * size limit, the formats and the record of files looked for. A problem within one call becomes an
 * error span in the result, while a spent budget or an oversized text throws VelkoError.
 */
#include "call_parts.h"

#include <sys/stat.h>

#include <array>
#include <utility>

#include "file_io.h"
#include "name_value_list.h"
#include "velko_error.h"

namespace velko::calls {

namespace {

struct BracketPair {
    std::string_view open;
    std::string_view close;
};

// "((" first: it is also the pair assumed when no other opening follows the name.
constexpr std::array<BracketPair, 5> kPairs{{{"((", "))"},
                                             {"[[", "]]"},
                                             {"{{", "}}"},
                                             {"<<", ">>"},
                                             {"\xC2\xAB\xC2\xAB", "\xC2\xBB\xC2\xBB"}}};

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// An absolute name ignores the base directory. An empty name with a base gives the directory
// itself, which the regular file test then turns down.
std::string ImportPath(const std::string& baseDir, const std::string& name) {
    if (baseDir.empty() || (!name.empty() && name[0] == '/')) return name;
    if (baseDir.back() == '/') return baseDir + name;
    return baseDir + "/" + name;
}

// Only regular files are imported: a device or a pipe would never end or block Generate.
bool IsRegularFile(const std::string& path) {
    // stat takes a C string and would stop at an embedded NUL, so it would test a shorter path
    // than the one the string holds.
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string EvaluateImport(const std::vector<std::string>& entries, const SharedState& shared) {
    const std::string path = ImportPath(shared.context.baseDir, entries[0]);
    // Noted before the look: a file that is missing now may be written later in the same run.
    if (shared.filesRead != nullptr) shared.filesRead->push_back(path);
    // Unsaved text wins over the disk, and it counts even when no file exists at that path yet.
    if (shared.context.overlay != nullptr) {
        if (const std::string* unsaved = shared.context.overlay->Find(path)) {
            std::string text = LineList::FromText(*unsaved).Text();
            shared.CheckSize(text.size());
            return text;
        }
    }
    if (!IsRegularFile(path)) return ErrorSpan(shared.context, "import: file not found");
    std::string text = LineList::FromText(ReadFile(path)).Text();
    shared.CheckSize(text.size());
    return text;
}

}  // namespace

// Name and value are views, not copies, so the text behind the line must outlive the result. The
// prefix is tested first: a "**@" name stays a function even if its value contains "%%0%%". A
// value with "%%1%%" but no "%%0%%" is plain.
VariableLine ClassifyLine(std::string_view line) {
    VariableLine result{NameOf(line), ValueOf(line), LineKind::Skip};
    if (result.name.empty()) return result;
    if (StartsWith(result.name, kFunctionPrefix))
        result.kind = LineKind::Function;
    else if (result.value.find(kPlaceholderZero) != std::string_view::npos)
        result.kind = LineKind::Parameterised;
    else
        result.kind = LineKind::Plain;
    return result;
}

std::vector<VariableLine> FlattenVariables(const VariableView& variables) {
    std::vector<VariableLine> lines;
    for (const NameValueList* part : variables.parts) {
        if (part == nullptr) continue;
        for (const std::string& line : *part) lines.push_back(ClassifyLine(line));
    }
    if (variables.prepared != nullptr)
        for (const std::string& line : variables.prepared->List())
            lines.push_back(ClassifyLine(line));
    return lines;
}

// The first occurrence of the name decides the bracket pair, but the call may come later. In "*a*
// then *a*((x))" a space follows the first "*a*", so "((" is assumed and the call is found at 9:
// the group starts at 12, the parameters span 14 to 15, and the group ends at 17.
std::optional<BracketGroup> FindBracketGroup(std::string_view text, std::string_view name) {
    const std::size_t first = text.find(name);
    if (first == std::string_view::npos) return std::nullopt;
    BracketPair pair = kPairs[0];
    const std::string_view after = text.substr(first + name.size());
    for (const BracketPair& candidate : kPairs)
        if (StartsWith(after, candidate.open)) pair = candidate;

    std::string call(name);
    call += pair.open;
    const std::size_t at = text.find(call);
    if (at == std::string_view::npos) return std::nullopt;
    BracketGroup group;
    group.groupStart = at + name.size();
    group.paramStart = at + call.size();
    group.paramEnd = text.find(pair.close, group.paramStart);
    if (group.paramEnd == std::string_view::npos) return std::nullopt;
    // If the same pair opens again before the first close, that close belongs to an inner group,
    // so no group is reported. Brackets of another pair may appear inside.
    const std::size_t reopened = text.find(pair.open, group.paramStart);
    if (reopened != std::string_view::npos && reopened < group.paramEnd) return std::nullopt;
    group.groupEnd = group.paramEnd + pair.close.size();
    return group;
}

// The result has at least two entries, because of the appended bar: "a|b" gives "a", "b" and "",
// and an empty text gives two empty entries. A call of "**@if**" with three parameters therefore
// reaches the four entries it needs, with an empty else value.
std::vector<std::string> SplitParameters(std::string_view parameterText) {
    std::string text;
    text.reserve(parameterText.size() + 1);
    for (std::size_t i = 0; i < parameterText.size();) {
        if (parameterText.compare(i, 3, "#_#") == 0) {
            text += '|';
            i += 3;
        } else {
            text += parameterText[i++];
        }
    }
    text += '|';

    // Pieces are separated by "|"; the appended "|" gives the extra empty entry at the end.
    std::vector<std::string> entries;
    const std::size_t n = text.size();
    std::size_t pos = 0;
    while (true) {
        // A quote has meaning only as the first character of a piece; elsewhere it is ordinary
        // text. For example, "a""|b"|c gives the entries a"|b and c, then the empty one.
        if (pos < n && text[pos] == '"') {
            std::string content;
            std::size_t i = pos + 1;
            bool closed = false;
            while (true) {
                const std::size_t quote = text.find('"', i);
                if (quote == std::string::npos) break;
                content.append(text, i, quote - i);
                if (quote + 1 < n && text[quote + 1] == '"') {
                    content += '"';
                    i = quote + 2;
                    continue;
                }
                i = quote + 1;
                closed = true;
                break;
            }
            if (!closed) {
                // An unclosed quote runs to the end of the written parameters.
                content.append(text, i, n - 1 - std::min(i, n - 1));
                entries.push_back(std::move(content));
                entries.emplace_back();
                return entries;
            }
            entries.push_back(std::move(content));
            const std::size_t bar = text.find('|', i);  // always found: the appended one
            // Text between a closing quote and the next bar becomes an entry of its own and shifts
            // the later ones: "a"b|c gives a, b, c and the empty entry.
            if (bar > i) entries.push_back(text.substr(i, bar - i));
            pos = bar + 1;
            continue;
        }
        const std::size_t bar = text.find('|', pos);
        // Reached once pos stands behind the appended bar, so the piece pushed here is the empty
        // last entry.
        if (bar == std::string::npos) {
            entries.push_back(text.substr(pos));
            return entries;
        }
        entries.push_back(text.substr(pos, bar - pos));
        pos = bar + 1;
    }
}

// The context and a format given in it are held by reference and must outlive this state.
SharedState::SharedState(const ReplaceContext& ctx, FilesRead* read)
    : context(ctx),
      format(ctx.format != nullptr ? *ctx.format : DefaultFormat()),
      callsLeft(ctx.maxCalls),
      filesRead(read) {}

const FormatSettings& SharedState::DefaultFormat() {
    static const FormatSettings cLocale = FormatSettings::CLocale();
    return cLocale;
}

// Exactly maxCalls calls pass: with a budget of 2, the third brings the counter to -1 and throws.
void SharedState::CountCall() {
    if (--callsLeft < 0)
        throw VelkoError("substitution stopped after " + std::to_string(context.maxCalls) +
                         " calls of functions and parameterised variables; a parameterised "
                         "variable probably calls itself");
}

void SharedState::CheckSize(std::size_t size) const {
    if (size > context.maxTextBytes)
        throw VelkoError("substitution stopped: the text grew beyond " +
                         std::to_string(context.maxTextBytes) +
                         " bytes; a variable probably contains itself more than once");
}

std::string ErrorSpan(const ReplaceContext& context, std::string_view message) {
    std::string span = "<span class=\"";
    span += context.cssVelko;
    span += "_error\">";
    span += message;
    span += "</span>";
    return span;
}

// The table is static, so the returned span stays valid. The evaluations index their entries
// unchecked; entriesNeeded must therefore exceed the highest index that a row reads.
std::span<const BuiltinFunction> BuiltinFunctions() {
    static constexpr std::array<BuiltinFunction, 4> kFunctions{{
        {"**@datetime**", 2,
         [](const std::vector<std::string>& entries, const SharedState& shared) {
             return FormatDateTime(entries[1], ParseDayNumber(entries[0], shared.format),
                                   shared.format);
         }},
        {"**@if**", 4,
         [](const std::vector<std::string>& entries, const SharedState&) {
             // Compared byte for byte, so "1" and "1.0" differ, as do "a" and "A".
             return entries[0] == entries[1] ? entries[2] : entries[3];
         }},
        {"**@for**", 1,
         [](const std::vector<std::string>&, const SharedState& shared) {
             return ErrorSpan(shared.context, "for: not implemented yet");
         }},
        {"**@import**", 1, EvaluateImport},
    }};
    return kFunctions;
}

std::string EvaluateFunction(std::string_view name, const std::vector<std::string>& entries,
                             const SharedState& shared) {
    for (const BuiltinFunction& function : BuiltinFunctions()) {
        if (function.name != name) continue;
        // Entries beyond the needed number are accepted and passed on.
        if (entries.size() < function.entriesNeeded) {
            // "**@if**" names itself "@if" in its error.
            const std::string_view bare = name.substr(2, name.size() - 4);
            return ErrorSpan(shared.context, std::string(bare) + " error: missing parameters");
        }
        return function.evaluate(entries, shared);
    }
    return ErrorSpan(shared.context, "Error: unknown function");
}

// The order matters: each step searches the result of the one before, so an entry that contains a
// later placeholder has it filled too. The value "%%0%%" with the entries "%%1%%" and "b" becomes
// "%%1%%", then "b". A placeholder numbered beyond the last entry stays in the text.
std::string ExpandParameterised(std::string_view value, const std::vector<std::string>& entries,
                                const SharedState& shared) {
    std::string result(value);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string placeholder = "%%" + std::to_string(i) + "%%";
        if (result.find(placeholder) == std::string::npos) continue;
        result = ReplaceAll(result, placeholder, entries[i], shared);
    }
    return result;
}

std::string FailedCallResult(ReadStatus status, const ReplaceContext& context) {
    if (status == ReadStatus::TooDeep) return ErrorSpan(context, "Error: calls nested too deeply");
    return ErrorSpan(context, "Error: missing brackets");
}

std::string TooManyExpansionsSpan(const ReplaceContext& context) {
    return ErrorSpan(context, "Error: too many expansions");
}

// Positions refer to the result, not to the source text: replacing "X" by "XY" in "aXbX" gives
// "aXYbXY" and records 1 and 4.
std::string ReplaceAll(std::string_view text, std::string_view name, std::string_view value,
                       const SharedState& shared, std::vector<std::size_t>* insertedAt) {
    std::string out;
    // An empty name would match at the same position forever, since start would not advance.
    if (name.empty()) return std::string(text);
    // A value no longer than the name cannot make the result longer than the text, so only growing
    // replacements are checked.
    const bool grows = value.size() > name.size();
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(name, start);
        if (at == std::string_view::npos) break;
        out.append(text, start, at - start);
        if (insertedAt != nullptr) insertedAt->push_back(out.size());
        out.append(value);
        start = at + name.size();
        // The size so far plus the rest only grows with every further occurrence.
        if (grows) shared.CheckSize(out.size() + (text.size() - start));
    }
    out.append(text, start, std::string_view::npos);
    return out;
}

}  // namespace velko::calls
