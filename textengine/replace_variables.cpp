// The fast substitution. It gives byte for byte the result of the reference method (join, replace
// and split for every variable line in every pass) while touching only the names that occur:
//
//  1. The text is held as one string, in the form that splitting and joining again gives ("the
//     canonical form": no CR, every line ended by LF). A text whose lines held line breaks stays
//     as it came until the first step that would set the lines from it; then it is brought into
//     canonical form once.
//  2. One multi-pattern scan over the text marks which names occur (`occurs_`, never missing a
//     name that occurs, possibly holding one that no longer does).
//  3. Each pass visits, in list order, only the variable lines whose names are marked (`pending_`).
//  4. After an edit, new occurrences can only lie across the changed stretch, so only that stretch
//     widened by the longest name on each side is scanned again. A name found there is marked,
//     and its lines later in the list become pending for this pass.
//  5. An inserted value that holds CR is brought into canonical form where it lands: a CR before
//     LF (also the LF of the line end right after the value) is dropped, any other CR becomes LF.
//
// Built-in functions and parameterised variables work on the held string with the same steps as
// the reference; calls inside parameters run a nested substitution that shares the compiled names.

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "compiled_variables.h"
#include "substitution.h"

namespace velko {

namespace {

using calls::LineKind;
using calls::ReadStatus;
using calls::SharedState;
using calls::VariableLine;

using detail::kNoLine;
using detail::VariableSegment;

std::vector<VariableLine> ClassifyParts(const VariableView& variables) {
    std::vector<VariableLine> lines;
    for (const NameValueList* part : variables.parts) {
        if (part == nullptr) continue;
        for (const std::string& line : *part) lines.push_back(calls::ClassifyLine(line));
    }
    return lines;
}

// The variables of one substitution: the view's own lists, prepared here, followed by the
// prepared list of the view. Lines are numbered in list order (the own lines first); names are
// numbered with the prepared list's names first and the own names it lacks after them.
class CompiledVariables {
  public:
    explicit CompiledVariables(const VariableView& variables)
        : own_(ClassifyParts(variables)),
          prepared_(variables.prepared != nullptr ? &variables.prepared->Segment() : nullptr),
          ownLines_(own_.lines.size()) {
        const std::size_t preparedNames = prepared_ != nullptr ? prepared_->names.size() : 0;
        nameCount_ = preparedNames;
        nameOfOwn_.resize(own_.names.size());
        for (std::size_t k = 0; k < own_.names.size(); ++k) {
            const std::int32_t shared = prepared_ != nullptr ? prepared_->Find(own_.names[k]) : -1;
            nameOfOwn_[k] = shared >= 0 ? shared : static_cast<std::int32_t>(nameCount_++);
        }
        ownOfName_.assign(nameCount_, -1);
        ownOfNameBeyond_.assign(nameCount_ - preparedNames, -1);
        for (std::size_t k = 0; k < own_.names.size(); ++k) {
            ownOfName_[nameOfOwn_[k]] = static_cast<std::int32_t>(k);
            if (static_cast<std::size_t>(nameOfOwn_[k]) >= preparedNames)
                ownOfNameBeyond_[nameOfOwn_[k] - preparedNames] = static_cast<std::int32_t>(k);
        }
        if (own_.firstPlain != kNoLine)
            firstPlain_ = own_.firstPlain;
        else if (prepared_ != nullptr && prepared_->firstPlain != kNoLine)
            firstPlain_ = ownLines_ + prepared_->firstPlain;
        if (own_.matcher) longest_ = own_.matcher->LongestName();
        if (prepared_ != nullptr && prepared_->matcher)
            longest_ = std::max(longest_, prepared_->matcher->LongestName());
    }

    std::size_t NameCount() const { return nameCount_; }
    std::size_t LineCount() const {
        return ownLines_ + (prepared_ != nullptr ? prepared_->lines.size() : 0);
    }
    std::size_t FirstPlain() const { return firstPlain_; }
    std::string_view NameText(std::size_t name) const {
        const std::size_t preparedNames = prepared_ != nullptr ? prepared_->names.size() : 0;
        if (name < preparedNames) return prepared_->names[name];
        return own_.names[static_cast<std::size_t>(ownOfNameBeyond_[name - preparedNames])];
    }
    std::size_t LongestName() const { return longest_; }

    const VariableLine& Line(std::size_t line) const {
        return line < ownLines_ ? own_.lines[line] : prepared_->lines[line - ownLines_];
    }
    std::int32_t NameOfLine(std::size_t line) const {
        if (line < ownLines_) {
            const std::int32_t own = own_.nameOfLine[line];
            return own < 0 ? own : nameOfOwn_[own];
        }
        return prepared_->nameOfLine[line - ownLines_];
    }
    bool ValueHasCr(std::size_t line) const {
        return line < ownLines_ ? own_.valueHasCr[line] : prepared_->valueHasCr[line - ownLines_];
    }
    bool NameHasLf(std::size_t line) const {
        return line < ownLines_ ? own_.nameHasLf[line] : prepared_->nameHasLf[line - ownLines_];
    }

    // Calls visit(line) for every line of a name, in list order.
    template <typename Visit>
    void ForEachLineOf(std::int32_t name, Visit&& visit) const {
        const std::int32_t own = ownOfName_[name];
        if (own >= 0)
            for (std::int32_t k = own_.lineStart[own]; k < own_.lineStart[own + 1]; ++k)
                visit(static_cast<std::size_t>(own_.lineIndex[k]));
        if (prepared_ != nullptr && static_cast<std::size_t>(name) < prepared_->names.size())
            for (std::int32_t k = prepared_->lineStart[name]; k < prepared_->lineStart[name + 1];
                 ++k)
                visit(ownLines_ + static_cast<std::size_t>(prepared_->lineIndex[k]));
    }

    // Calls found(name) for every occurrence of a name lying wholly in text[begin, end).
    template <typename Found>
    void Scan(std::string_view text, std::size_t begin, std::size_t end, Found&& found) const {
        if (prepared_ != nullptr && prepared_->matcher)
            prepared_->matcher->Scan(text, begin, end, found);
        if (own_.matcher)
            own_.matcher->Scan(text, begin, end, [&](std::size_t own) { found(nameOfOwn_[own]); });
    }

  private:
    VariableSegment own_;
    const VariableSegment* prepared_;
    std::size_t ownLines_;
    std::size_t nameCount_ = 0;
    std::vector<std::int32_t> nameOfOwn_;  // own name -> name
    std::vector<std::int32_t>
        ownOfName_;  // name -> own name, -1 when only the prepared list has it
    std::vector<std::int32_t> ownOfNameBeyond_;  // name past the prepared ones -> own name
    std::size_t firstPlain_ = kNoLine;
    std::size_t longest_ = 0;
};

bool IsCanonical(const LineList& lines) {
    for (const std::string& line : lines)
        if (line.find_first_of("\r\n") != std::string::npos) return false;
    return true;
}

class FastRun {
  public:
    // `used`, when given, collects per name whether it occurred (shared by nested runs).
    FastRun(const CompiledVariables& compiled, SharedState& shared, int depth,
            std::vector<char>* used = nullptr)
        : compiled_(compiled), shared_(shared), depth_(depth), used_(used) {}

    void Run(LineList& lines) {
        if (compiled_.NameCount() == 0) return;  // no line can change anything
        if (RunOnText(lines)) lines.SetText(text_);
    }

    // Substitutes the lines' text and leaves it in `text`; returns whether a step has set the
    // lines from the text (else `text` is the lines' text as it came).
    bool RunToText(const LineList& lines, std::string& text) {
        if (compiled_.NameCount() == 0) {
            text = lines.Text();
            return false;
        }
        const bool set = RunOnText(lines);
        // A set text is canonical, so splitting and joining it again gives it back.
        if (set && !(canonical_ && (text_.empty() || text_.back() == '\n'))) {
            LineList split;
            split.SetText(text_);
            text_ = split.Text();
        }
        text = std::move(text_);
        return set;
    }

  private:
    bool RunOnText(const LineList& lines) {
        text_ = lines.Text();
        canonical_ = IsCanonical(lines);
        occurs_.assign(compiled_.NameCount(), 0);
        pending_.assign((compiled_.LineCount() + 63) / 64, 0);
        ScanRange(0, text_.size());
        for (int pass = 0; pass < 3; ++pass) RunPass(pass);
        return touched_;
    }

    void RunPass(int pass) {
        inPass_ = true;
        current_ = -1;
        std::fill(pending_.begin(), pending_.end(), 0);
        // Every line of every marked name is pending; drop names that are no longer marked and
        // duplicates (a name cleared and marked again is listed twice).
        std::vector<std::int32_t> still;
        for (std::int32_t name : occurList_) {
            if (occurs_[name] != 1) continue;
            occurs_[name] = 2;
            still.push_back(name);
            SetPending(name, -1);
        }
        for (std::int32_t name : still) occurs_[name] = 1;
        occurList_ = std::move(still);
        // The reference sets the lines from the text at the first plain variable, occurring or not.
        if (pass == 0 && !canonical_ && compiled_.FirstPlain() != kNoLine)
            pending_[compiled_.FirstPlain() / 64] |= std::uint64_t{1}
                                                     << (compiled_.FirstPlain() % 64);

        for (std::size_t word = 0; word < pending_.size(); ++word) {
            while (pending_[word] != 0) {
                const int bit = __builtin_ctzll(pending_[word]);
                pending_[word] &= pending_[word] - 1;
                const std::size_t line = word * 64 + static_cast<std::size_t>(bit);
                current_ = static_cast<long>(line);
                switch (compiled_.Line(line).kind) {
                    case LineKind::Plain:
                        ProcessPlain(line);
                        break;
                    case LineKind::Function:
                        ProcessFunction(line);
                        break;
                    case LineKind::Parameterised:
                        ProcessParameterised(line);
                        break;
                    case LineKind::Skip:
                        break;
                }
            }
        }
        inPass_ = false;
    }

    void SetPending(std::int32_t name, long after) {
        compiled_.ForEachLineOf(name, [&](std::size_t line) {
            if (static_cast<long>(line) > after)
                pending_[line / 64] |= std::uint64_t{1} << (line % 64);
        });
    }

    void Mark(std::size_t name) {
        if (used_ != nullptr) (*used_)[name] = 1;
        if (occurs_[name] != 0) return;
        occurs_[name] = 1;
        occurList_.push_back(static_cast<std::int32_t>(name));
        if (inPass_) SetPending(static_cast<std::int32_t>(name), current_);
    }

    void ScanRange(std::size_t begin, std::size_t end) {
        compiled_.Scan(text_, begin, end, [this](std::size_t name) { Mark(name); });
    }

    void RescanAll() {
        for (std::int32_t name : occurList_) occurs_[name] = 0;
        occurList_.clear();
        ScanRange(0, text_.size());
    }

    // Scans the stretches [start, start + length) of the text, each widened by the longest name
    // less one byte on both sides; `starts` ascend.
    void RescanStretches(const std::vector<std::size_t>& starts, std::size_t length) {
        const std::size_t widen = compiled_.LongestName() - 1;
        std::size_t windowBegin = kNoLine;
        std::size_t windowEnd = 0;
        for (std::size_t start : starts) {
            const std::size_t begin = start > widen ? start - widen : 0;
            const std::size_t end = std::min(text_.size(), start + length + widen);
            if (windowBegin != kNoLine && begin <= windowEnd) {
                windowEnd = std::max(windowEnd, end);
                continue;
            }
            if (windowBegin != kNoLine) ScanRange(windowBegin, windowEnd);
            windowBegin = begin;
            windowEnd = end;
        }
        if (windowBegin != kNoLine) ScanRange(windowBegin, windowEnd);
    }

    void Canonicalize() {
        std::string out;
        out.reserve(text_.size() + 1);
        for (std::size_t i = 0; i < text_.size(); ++i) {
            const char c = text_[i];
            if (c != '\r')
                out += c;
            else if (i + 1 >= text_.size() || text_[i + 1] != '\n')
                out += '\n';
        }
        if (!out.empty() && out.back() != '\n') out += '\n';
        text_ = std::move(out);
        canonical_ = true;
        RescanAll();
    }

    // The text changed at [at, at + length); before, it was as it came or canonical.
    void AfterEdit(std::size_t at, std::size_t length) {
        if (!canonical_) {
            Canonicalize();
            return;
        }
        std::size_t end = at + length;
        if (std::memchr(text_.data() + at, '\r', length) != nullptr) {
            std::string fixed;
            for (std::size_t k = at; k < end; ++k) {
                if (text_[k] != '\r')
                    fixed += text_[k];
                else if (k + 1 >= text_.size() || text_[k + 1] != '\n')
                    fixed += '\n';
            }
            text_.replace(at, length, fixed);
            end = at + fixed.size();
        }
        if (!text_.empty() && text_.back() != '\n') {
            text_ += '\n';
            end = text_.size();
        }
        RescanStretches({at}, end - at);
    }

    void ProcessPlain(std::size_t line) {
        touched_ = true;
        const VariableLine& variable = compiled_.Line(line);
        const std::int32_t name = compiled_.NameOfLine(line);
        if (!canonical_) {
            text_ = calls::ReplaceAll(text_, variable.name, variable.value, shared_);
            Canonicalize();
            return;
        }
        if (occurs_[name] == 0) return;
        occurs_[name] = 0;  // every occurrence goes; the rescans mark the ones the values bring
        std::vector<std::size_t> inserted;
        std::string replaced =
            calls::ReplaceAll(text_, variable.name, variable.value, shared_, &inserted);
        if (inserted.empty()) return;
        text_ = std::move(replaced);
        if (compiled_.ValueHasCr(line) || compiled_.NameHasLf(line)) {
            canonical_ = false;
            Canonicalize();
        } else {
            RescanStretches(inserted, variable.value.size());
        }
    }

    void ProcessFunction(std::size_t line) {
        const VariableLine& variable = compiled_.Line(line);
        const std::int32_t name = compiled_.NameOfLine(line);
        if (occurs_[name] == 0) return;
        if (text_.find(variable.name) == std::string::npos) {
            occurs_[name] = 0;
            return;
        }
        touched_ = true;
        shared_.CountCall();
        std::vector<std::string> entries;
        const ReadStatus status = Read(variable.name, entries);
        ReplaceFirst(variable.name, status == ReadStatus::Ok
                                        ? calls::EvaluateFunction(variable.name, entries, shared_)
                                        : calls::FailedCallResult(status, shared_.context));
        if (text_.find(variable.name) == std::string::npos) occurs_[name] = 0;
    }

    void ProcessParameterised(std::size_t line) {
        const VariableLine& variable = compiled_.Line(line);
        const std::int32_t name = compiled_.NameOfLine(line);
        if (occurs_[name] == 0) return;
        int expansions = 0;
        while (text_.find(variable.name) != std::string::npos) {
            touched_ = true;
            if (expansions == calls::kMaxExpansionsPerPass) {
                ReplaceFirst(variable.name, calls::TooManyExpansionsSpan(shared_.context));
                break;
            }
            ++expansions;
            shared_.CountCall();
            std::vector<std::string> entries;
            const ReadStatus status = Read(variable.name, entries);
            ReplaceFirst(variable.name,
                         status == ReadStatus::Ok
                             ? calls::ExpandParameterised(variable.value, entries, shared_)
                             : calls::FailedCallResult(status, shared_.context));
        }
        if (text_.find(variable.name) == std::string::npos) occurs_[name] = 0;
    }

    ReadStatus Read(std::string_view name, std::vector<std::string>& entries) {
        entries.clear();
        const auto group = calls::FindBracketGroup(text_, name);
        if (!group) return ReadStatus::Failed;
        const std::string parameterText =
            text_.substr(group->paramStart, group->paramEnd - group->paramStart);
        text_.erase(group->groupStart, group->groupEnd - group->groupStart);
        AfterEdit(group->groupStart, 0);
        entries = calls::SplitParameters(parameterText);
        if (parameterText.find('*') == std::string::npos) return ReadStatus::Ok;
        if (depth_ + 1 > calls::kMaxNestingDepth) return ReadStatus::TooDeep;
        LineList nested(std::move(entries));
        FastRun(compiled_, shared_, depth_ + 1, used_).Run(nested);
        entries = std::move(nested);
        return ReadStatus::Ok;
    }

    void ReplaceFirst(std::string_view name, const std::string& result) {
        const std::size_t at = text_.find(name);
        if (at == std::string::npos) return;
        shared_.CheckSize(text_.size() - name.size() + result.size());
        text_.replace(at, name.size(), result);
        AfterEdit(at, result.size());
    }

    const CompiledVariables& compiled_;
    SharedState& shared_;
    int depth_;
    std::vector<char>* used_;

    std::string text_;                     // the lines' text, each line followed by LF
    bool canonical_ = true;                // text_ is as splitting and joining would leave it
    bool touched_ = false;                 // a step has set the lines from the text
    std::vector<char> occurs_;             // per name: 0 not marked, 1 marked (may no longer occur)
    std::vector<std::int32_t> occurList_;  // the marked names (may hold stale or repeated ones)
    std::vector<std::uint64_t> pending_;   // per variable line: still to visit in this pass
    long current_ = -1;                    // the variable line being visited
    bool inPass_ = false;
};

}  // namespace

namespace {

// The names marked in `used`, appended to `variablesRead` unless already there.
void AddUsedNames(const CompiledVariables& compiled, const std::vector<char>& used,
                  VariablesRead& variablesRead) {
    for (std::size_t name = 0; name < used.size(); ++name) {
        if (!used[name]) continue;
        const std::string_view text = compiled.NameText(name);
        if (std::find(variablesRead.begin(), variablesRead.end(), text) == variablesRead.end())
            variablesRead.emplace_back(text);
    }
}

}  // namespace

void ReplaceVariables(const VariableView& variables, LineList& lines, const ReplaceContext& context,
                      FilesRead* filesRead, VariablesRead* variablesRead) {
    const CompiledVariables compiled(variables);
    SharedState shared(context, filesRead);
    std::vector<char> used(variablesRead != nullptr ? compiled.NameCount() : 0);
    FastRun(compiled, shared, 0, variablesRead != nullptr ? &used : nullptr).Run(lines);
    if (variablesRead != nullptr) AddUsedNames(compiled, used, *variablesRead);
}

bool ReplaceVariablesToText(const VariableView& variables, const LineList& lines, std::string& text,
                            const ReplaceContext& context, FilesRead* filesRead,
                            VariablesRead* variablesRead) {
    const CompiledVariables compiled(variables);
    SharedState shared(context, filesRead);
    std::vector<char> used(variablesRead != nullptr ? compiled.NameCount() : 0);
    const bool set = FastRun(compiled, shared, 0, variablesRead != nullptr ? &used : nullptr)
                         .RunToText(lines, text);
    if (variablesRead != nullptr) AddUsedNames(compiled, used, *variablesRead);
    return set;
}

bool ReadParameters(LineList& lines, std::string_view name, const VariableView& variables,
                    const ReplaceContext& context, std::vector<std::string>& parameters,
                    FilesRead* filesRead) {
    parameters.clear();
    std::string text = lines.Text();
    const auto group = calls::FindBracketGroup(text, name);
    if (!group) return false;
    const std::string parameterText =
        text.substr(group->paramStart, group->paramEnd - group->paramStart);
    text.erase(group->groupStart, group->groupEnd - group->groupStart);
    lines.SetText(text);
    parameters = calls::SplitParameters(parameterText);
    if (parameterText.find('*') != std::string::npos) {
        LineList nested(std::move(parameters));
        ReplaceVariables(variables, nested, context, filesRead);
        parameters = std::move(nested);
    }
    return true;
}

}  // namespace velko
