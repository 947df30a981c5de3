/*
 * Builds the automaton that Scan walks, once, in the constructor. Sorted names become a trie, its
 * edges are packed into one array by parent, and a breadth-first pass then adds the failure and
 * output links. The order is fixed: the root table and start bytes are read from the packed edges,
 * and the links need both the table and Child. Afterwards nothing changes, and lookups only read.
 */
#include "name_matcher.h"

#include <algorithm>
#include <numeric>

namespace velko {

NameMatcher::NameMatcher(const std::vector<std::string_view>& names) {
    root_.fill(-1);
    nodes_.emplace_back();

    std::vector<std::int32_t> order(names.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&names](std::int32_t a, std::int32_t b) { return names[a] < names[b]; });

    // Insert in sorted order: a name shares its path with the previous one up to their common
    // prefix, so no child has to be looked up while building.
    struct NewEdge {
        std::int32_t parent;
        unsigned char byte;
        std::int32_t child;
    };
    std::vector<NewEdge> newEdges;
    std::vector<std::int32_t> path{0};  // path[k] = node after k bytes of the previous name
    std::string_view previous;
    for (std::int32_t index : order) {
        const std::string_view name = names[index];
        longest_ = std::max(longest_, name.size());
        std::size_t common = 0;
        while (common < name.size() && common < previous.size() && name[common] == previous[common])
            ++common;
        // Goes back to the node of the common prefix: after "ab", the name "ac" keeps the root and
        // the node for "a", and adds one new node.
        path.resize(common + 1);
        for (std::size_t k = common; k < name.size(); ++k) {
            const auto child = static_cast<std::int32_t>(nodes_.size());
            nodes_.emplace_back();
            newEdges.push_back({path.back(), static_cast<unsigned char>(name[k]), child});
            path.push_back(child);
        }
        nodes_[path.back()].name = index;
        previous = name;
    }

    // Children by parent, each node's children in byte order (stable counting sort).
    for (const NewEdge& e : newEdges) ++nodes_[e.parent].childCount;
    std::int32_t offset = 0;
    for (Node& node : nodes_) {
        node.firstChild = offset;
        offset += node.childCount;
    }
    edges_.resize(newEdges.size());
    std::vector<std::int32_t> filled(nodes_.size(), 0);
    for (const NewEdge& e : newEdges)
        edges_[nodes_[e.parent].firstChild + filled[e.parent]++] = {e.byte, e.child};
    for (std::int32_t k = 0; k < nodes_[0].childCount; ++k) {
        const Edge& e = edges_[nodes_[0].firstChild + k];
        root_[e.byte] = e.target;
    }
    startCount_ = nodes_[0].childCount;
    for (int k = 0; k < kVectorStarts; ++k) {
        // Unused slots repeat the first start byte, so the vector comparison in SkipToStart finds
        // no false starts.
        const std::int32_t edge = nodes_[0].firstChild + (k < startCount_ ? k : 0);
        if (startCount_ > 0) starts_[k] = static_cast<char>(edges_[edge].byte);
    }

    // Failure and output links, breadth first.
    std::vector<std::int32_t> queue;
    queue.reserve(nodes_.size());
    for (std::int32_t k = 0; k < nodes_[0].childCount; ++k)
        queue.push_back(edges_[nodes_[0].firstChild + k].target);
    for (std::size_t head = 0; head < queue.size(); ++head) {
        // Breadth first means that the failure node of u, which is nearer the root, already has
        // its own links.
        const std::int32_t u = queue[head];
        for (std::int32_t k = 0; k < nodes_[u].childCount; ++k) {
            const Edge e = edges_[nodes_[u].firstChild + k];
            std::int32_t f = nodes_[u].fail;
            std::int32_t target = -1;
            while (true) {
                // The root is looked up in its full table and ends the search, as it has no
                // shorter suffix to fall back to.
                target = f == 0 ? root_[e.byte] : Child(f, e.byte);
                if (target >= 0 || f == 0) break;
                f = nodes_[f].fail;
            }
            Node& v = nodes_[e.target];
            v.fail = target >= 0 ? target : 0;
            // With the names "he" and "she", the node for "she" fails to "he", which ends a name,
            // so Scan reports both.
            v.output = nodes_[v.fail].name >= 0 ? v.fail : nodes_[v.fail].output;
            queue.push_back(e.target);
        }
    }
}

std::int32_t NameMatcher::Child(std::int32_t node, unsigned char c) const {
    const Node& n = nodes_[node];
    const Edge* first = edges_.data() + n.firstChild;
    const Edge* last = first + n.childCount;
    // Short lists are searched in turn; longer ones by bisection, which depends on the edges being
    // in byte order.
    if (n.childCount <= 8) {
        for (const Edge* e = first; e != last; ++e)
            if (e->byte == c) return e->target;
        return -1;
    }
    const Edge* e = std::lower_bound(
        first, last, c, [](const Edge& edge, unsigned char b) { return edge.byte < b; });
    return (e != last && e->byte == c) ? e->target : -1;
}

}  // namespace velko
