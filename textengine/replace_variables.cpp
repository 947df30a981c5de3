#include <string>
#include <utility>

#include "substitution.h"

namespace velko {

void ReplaceVariables(const VariableView& variables, LineList& lines, const ReplaceContext& context) {
    ReplaceVariablesReference(variables, lines, context);
}

bool ReadParameters(LineList& lines, std::string_view name, const VariableView& variables,
                    const ReplaceContext& context, std::vector<std::string>& parameters) {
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
        ReplaceVariables(variables, nested, context);
        parameters = std::move(nested);
    }
    return true;
}

}  // namespace velko
