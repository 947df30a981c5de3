#pragma once

// Public interface of the text engine. The implementation files are owned by the text engine;
// the generator and the tests code against these declarations.

#include <cstddef>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "file_io.h"
#include "format_settings.h"
#include "line_list.h"
#include "name_value_list.h"

namespace velko {

namespace detail {
struct VariableSegment;
}

// A variable list prepared once for many substitutions: its lines classified, its names indexed
// and the automaton that finds them built. Generate prepares the global variables (the sitemap
// and the menu among them) once per run and puts them behind each page's own lists, so a page's
// substitution only prepares the page's few lines. The list is referred to, not copied: it must
// outlive this object and stay unchanged.
class CompiledVariableList {
  public:
    explicit CompiledVariableList(const NameValueList& list);
    ~CompiledVariableList();
    CompiledVariableList(const CompiledVariableList&) = delete;
    CompiledVariableList& operator=(const CompiledVariableList&) = delete;

    const NameValueList& List() const { return list_; }
    const detail::VariableSegment& Segment() const { return *segment_; }

  private:
    const NameValueList& list_;
    std::unique_ptr<const detail::VariableSegment> segment_;
};

// A variable list seen as the concatenation of several lists, in order, followed by the prepared
// list when there is one. Generate keeps the global variables once and puts each page's own lists
// in front of them without copying.
struct VariableView {
    std::vector<const NameValueList*> parts;
    const CompiledVariableList* prepared = nullptr;  // seen after `parts`; null for none

    VariableView() = default;
    VariableView(std::initializer_list<const NameValueList*> lists) : parts(lists) {}
    VariableView(std::initializer_list<const NameValueList*> lists,
                 const CompiledVariableList& tail)
        : parts(lists), prepared(&tail) {}
    VariableView(const NameValueList& list) : parts{&list} {}  // NOLINT: a list is a view
    VariableView(const CompiledVariableList& list)             // NOLINT: so is a prepared one
        : prepared(&list) {}
};

// What substitution needs besides the variables.
struct ReplaceContext {
    std::string cssVelko = "velko";  // class base of error spans ("<V>_error")
    const FormatSettings* format =
        nullptr;          // locale formats for "**@datetime**"; C locale when null
    std::string baseDir;  // "**@import**" names are relative to this ("" = cwd)
    // Unsaved texts that "**@import**" takes instead of the files they stand for (a preview).
    const FileOverlay* overlay = nullptr;
    // Bounds for substitutions that would never end or exhaust memory (a value that doubles in
    // every pass, a parameterised variable that calls itself through nested calls). Past them
    // substitution stops with VelkoError.
    std::size_t maxTextBytes = std::size_t{256} << 20;
    long maxCalls = 200000;  // calls of functions and parameterised variables, nested ones included
};

// The files a substitution read: the path of every file that an "**@import**" call looked for
// (its name joined to the base directory), whether it was found or not, in the order of the
// calls, nested calls included. A caller that passes a list learns which files the result
// depends on; nothing is added, and so nothing allocated, when no call looks at a file.
using FilesRead = std::vector<std::string>;

// The variables a substitution used: the name of every variable whose name occurred in the text
// at some point of the passes (nested calls included), without doubles, in no fixed order. Only
// the values of these variables reach the result: a variable whose name never occurs is never
// looked at. A caller that keeps the list of names in list order and the values of these
// variables unchanged gets the same result again from the same text.
using VariablesRead = std::vector<std::string>;

// Lookup: the value of the first line whose name equals `name` ignoring ASCII case; empty when
// there is none.
std::string LookupVariable(const VariableView& variables, std::string_view name);

// Reads the whole file as a variable list and looks the name up; empty when the file is missing.
std::string ReadSourceVariable(const std::string& fileName, std::string_view name);

// Replaces every variable marker and evaluates built-in function calls and parameterised
// variables in `lines`, in three passes over the variables in list order. Raises VelkoError only
// for an invalid "**@datetime**" pattern or an "**@import**" file that exists but cannot be read,
// and when the text or the number of calls passes the bounds of the context. With `filesRead`,
// the files that the calls looked for are appended to it.
void ReplaceVariables(const VariableView& variables, LineList& lines, const ReplaceContext& context,
                      FilesRead* filesRead = nullptr, VariablesRead* variablesRead = nullptr);

// ReplaceVariables on a copy of `lines`, giving the copy's text (Text()) without splitting it
// into lines. Returns false when the lines were left as they came (the text is then their text,
// and a line holding line breaks is still one line); true when the result was set from text, so
// that its lines are the text split at its line ends.
bool ReplaceVariablesToText(const VariableView& variables, const LineList& lines, std::string& text,
                            const ReplaceContext& context, FilesRead* filesRead = nullptr,
                            VariablesRead* variablesRead = nullptr);

// The straightforward method (join, replace, split for every variable in every pass), kept as the
// reference that the fast method is checked against.
void ReplaceVariablesReference(const VariableView& variables, LineList& lines,
                               const ReplaceContext& context, FilesRead* filesRead = nullptr);

// Reads the bracket group of the first call of `name` in `lines` into `parameters` (one entry
// more than written; "#_#" stands for "|"; quoted entries may hold "|"), removes the group from
// the text, keeping the name, and replaces the variables inside the parameters when they hold a
// "*". Returns false and leaves the lines unchanged when there is no valid bracket group.
bool ReadParameters(LineList& lines, std::string_view name, const VariableView& variables,
                    const ReplaceContext& context, std::vector<std::string>& parameters,
                    FilesRead* filesRead = nullptr);

// Day numbers: days since 1899-12-30 00:00 local time with the time of day as fraction.
double DayNumberFromTime(std::time_t time);
std::time_t TimeFromDayNumber(double dayNumber);
// Up to 15 significant digits with the locale's decimal separator ("45000.5").
std::string FormatDayNumber(double dayNumber, const FormatSettings& format);
// Parses a day number; invalid or empty text gives 0.
double ParseDayNumber(std::string_view text, const FormatSettings& format);

// Formats a day number with a date/time pattern ("yyyy-mm-dd hh:nn"; empty means "c").
// Raises VelkoError naming the pattern when it is invalid.
std::string FormatDateTime(std::string_view pattern, double dayNumber,
                           const FormatSettings& format);

}  // namespace velko
