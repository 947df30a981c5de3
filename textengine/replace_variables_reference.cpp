// The straightforward substitution: for every variable line in every pass the whole text is joined,
// searched and split again. It follows the rules literally and is the yardstick for the fast
// method.

#include <string>
#include <utility>

#include "substitution.h"

namespace velko {

namespace detail {

namespace {

using calls::LineKind;
using calls::ReadStatus;
using calls::SharedState;
using calls::VariableLine;

// The lines are handed from method to method and changed in place, so the object itself keeps only
// the nesting depth and references to the variables and the shared state. Both must outlive the
// run.
class ReferenceRun {
  public:
    ReferenceRun(const std::vector<VariableLine>& variables, SharedState& shared, int depth)
        : variables_(variables), shared_(shared), depth_(depth) {}

    void Run(LineList& lines) {
        // A value can bring in a name whose line was already visited. If X stands before Y and Y's
        // value holds X, the first pass leaves that X in the text and the second replaces it. A
        // chain that needs a fourth pass stays unresolved.
        for (int pass = 0; pass < 3; ++pass) {
            for (const VariableLine& variable : variables_) {
                switch (variable.kind) {
                    case LineKind::Skip:
                        break;
                    case LineKind::Plain: {
                        // The lines are set again even when the name does not occur, so a line
                        // that holds a line break is split here in any case.
                        const std::string text = lines.Text();
                        lines.SetText(
                            calls::ReplaceAll(text, variable.name, variable.value, shared_));
                        break;
                    }
                    case LineKind::Function:
                        EvaluateFunction(lines, variable.name);
                        break;
                    case LineKind::Parameterised:
                        ExpandCalls(lines, variable.name, variable.value);
                        break;
                }
            }
        }
    }

  private:
    void EvaluateFunction(LineList& lines, std::string_view name) {
        // Leaving before CountCall keeps functions that do not occur out of the call count.
        // Otherwise one occurrence is evaluated per pass: of four, three passes leave the last,
        // unless results change the text further.
        if (lines.Text().find(name) == std::string::npos) return;
        shared_.CountCall();
        std::vector<std::string> entries;
        // Read takes the bracket group out but leaves the name standing, which then marks the
        // place for the result.
        const ReadStatus status = Read(lines, name, entries);
        ReplaceFirst(lines, name,
                     status == ReadStatus::Ok ? calls::EvaluateFunction(name, entries, shared_)
                                              : calls::FailedCallResult(status, shared_.context));
    }

    void ExpandCalls(LineList& lines, std::string_view name, std::string_view value) {
        int expansions = 0;
        // The search restarts on the whole text after each expansion, so a name brought in by its
        // own value is expanded again. The limit below ends such a loop.
        while (lines.Text().find(name) != std::string::npos) {
            if (expansions == calls::kMaxExpansionsPerPass) {
                ReplaceFirst(lines, name, calls::TooManyExpansionsSpan(shared_.context));
                return;
            }
            ++expansions;
            shared_.CountCall();
            std::vector<std::string> entries;
            const ReadStatus status = Read(lines, name, entries);
            ReplaceFirst(lines, name,
                         status == ReadStatus::Ok
                             ? calls::ExpandParameterised(value, entries, shared_)
                             : calls::FailedCallResult(status, shared_.context));
        }
    }

    ReadStatus Read(LineList& lines, std::string_view name, std::vector<std::string>& entries) {
        entries.clear();
        std::string text = lines.Text();
        const auto group = calls::FindBracketGroup(text, name);
        // The text is still untouched here; the caller puts the failure result in place of the
        // bare name.
        if (!group) return ReadStatus::Failed;
        const std::string parameterText =
            text.substr(group->paramStart, group->paramEnd - group->paramStart);
        text.erase(group->groupStart, group->groupEnd - group->groupStart);
        lines.SetText(text);
        entries = calls::SplitParameters(parameterText);
        // Only parameters holding a '*' get a nested run. The group is already gone from the text
        // by now, also when the depth limit refuses the run.
        if (parameterText.find('*') == std::string::npos) return ReadStatus::Ok;
        if (depth_ + 1 > calls::kMaxNestingDepth) return ReadStatus::TooDeep;
        // The nested run makes all three passes with the same variables and counts its calls in
        // the same shared state. It may split lines anew, so the number of entries can change.
        LineList nested(std::move(entries));
        ReferenceRun(variables_, shared_, depth_ + 1).Run(nested);
        entries = std::move(nested);
        return ReadStatus::Ok;
    }

    void ReplaceFirst(LineList& lines, std::string_view name, const std::string& result) {
        std::string text = lines.Text();
        const std::size_t at = text.find(name);
        if (at == std::string::npos) return;
        // The size is checked before the text grows: 100 bytes with a 5-byte name and a 20-byte
        // result are checked as 115. The name was found, so the subtraction cannot wrap.
        shared_.CheckSize(text.size() - name.size() + result.size());
        text.replace(at, name.size(), result);
        lines.SetText(text);
    }

    const std::vector<VariableLine>& variables_;
    SharedState& shared_;
    int depth_;
};

}  // namespace

void RunReference(const std::vector<VariableLine>& variables, LineList& lines, SharedState& shared,
                  int depth) {
    ReferenceRun(variables, shared, depth).Run(lines);
}

}  // namespace detail

void ReplaceVariablesReference(const VariableView& variables, LineList& lines,
                               const ReplaceContext& context, FilesRead* filesRead) {
    // The run keeps a reference to this list, so it has to live until RunReference returns.
    const std::vector<calls::VariableLine> flat = calls::FlattenVariables(variables);
    calls::SharedState shared(context, filesRead);
    detail::RunReference(flat, lines, shared, 0);
}

}  // namespace velko
