#include "compiled_variables.h"

#include <algorithm>
#include <string>
#include <utility>

#include "variables.h"

namespace velko {

namespace detail {

namespace {

// The automaton of `names`: the one made last on this thread for the same names in the same
// order, or a new one. Every page's variables (its header, then the generated ones) mostly have
// the names of the page before, and both substitutions of a page have the same. Only short
// lists are kept; a long one (a site's global variables) is made once per run anyway.
std::shared_ptr<const NameMatcher> MatcherFor(const std::vector<std::string_view>& names) {
    constexpr std::size_t kMostNamesKept = 256;
    struct Kept {
        std::vector<std::string> names;
        std::shared_ptr<const NameMatcher> matcher;
    };
    thread_local Kept kept;
    if (names.size() > kMostNamesKept) return std::make_shared<const NameMatcher>(names);
    if (kept.matcher != nullptr && kept.names.size() == names.size() &&
        std::equal(names.begin(), names.end(), kept.names.begin()))
        return kept.matcher;
    kept.matcher = std::make_shared<const NameMatcher>(names);
    kept.names.assign(names.begin(), names.end());
    return kept.matcher;
}

}  // namespace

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
    if (!names.empty()) matcher = MatcherFor(names);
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
