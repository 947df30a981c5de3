#include "compiled_variables.h"

#include <utility>

#include "variables.h"

namespace velko {

namespace detail {

VariableSegment::VariableSegment(std::vector<calls::VariableLine> classified)
    : lines(std::move(classified)) {
    using calls::LineKind;
    nameOfLine.assign(lines.size(), -1);
    valueHasCr.assign(lines.size(), 0);
    nameHasLf.assign(lines.size(), 0);
    std::vector<std::int32_t> counts;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const calls::VariableLine& line = lines[i];
        if (line.kind == LineKind::Skip) continue;
        if (line.kind == LineKind::Plain && firstPlain == kNoLine) firstPlain = i;
        const auto [it, added] =
            byName_.emplace(line.name, static_cast<std::int32_t>(names.size()));
        if (added) {
            names.push_back(line.name);
            counts.push_back(0);
        }
        nameOfLine[i] = it->second;
        ++counts[it->second];
        valueHasCr[i] = line.value.find('\r') != std::string_view::npos;
        nameHasLf[i] = line.name.find('\n') != std::string_view::npos;
    }
    lineStart.assign(names.size() + 1, 0);
    for (std::size_t k = 0; k < names.size(); ++k) lineStart[k + 1] = lineStart[k] + counts[k];
    lineIndex.resize(lineStart.back());
    std::vector<std::int32_t> filled(names.size(), 0);
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (nameOfLine[i] >= 0)
            lineIndex[lineStart[nameOfLine[i]] + filled[nameOfLine[i]]++] =
                static_cast<std::int32_t>(i);
    if (!names.empty()) matcher.emplace(names);
}

std::int32_t VariableSegment::Find(std::string_view name) const {
    const auto it = byName_.find(name);
    return it == byName_.end() ? -1 : it->second;
}

}  // namespace detail

CompiledVariableList::CompiledVariableList(const NameValueList& list)
    : list_(list),
      segment_(std::make_unique<const detail::VariableSegment>(
          calls::FlattenVariables(VariableView(list)))) {}

CompiledVariableList::~CompiledVariableList() = default;

}  // namespace velko
