// libFuzzer target for the project-file parser and the tree edits: any input parses (or stops
// with a too-deep error) without crashing; what the tree writes reads back to the same tree;
// moves and deletes driven by the input keep the tree consistent, and parse -> write -> parse
// gives the same tree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "page_tree.h"

using velko::kNoNode;
using velko::NodeId;
using velko::PageTree;

static void Check(bool ok) {
    if (!ok) std::abort();
}

static void CheckConsistent(const PageTree& tree) {
    const auto order = tree.InTreeOrder();
    Check(order.size() == tree.Count());
    NodeId previous = kNoNode;
    for (NodeId n : order) {
        Check(tree.Previous(n) == previous);
        previous = n;
    }
    Check(tree.Last() == previous);
    // parse -> write -> parse gives the same tree: the same nodes, texts and levels in the same
    // order (not only the same text written again).
    PageTree again;
    Check(!again.Parse(tree.Write()).has_value());
    Check(again.Write() == tree.Write());
    const auto againOrder = again.InTreeOrder();
    Check(againOrder.size() == order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        Check(again.Text(againOrder[i]) == tree.Text(order[i]));
        Check(again.Level(againOrder[i]) == tree.Level(order[i]));
    }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first bytes steer the edits, the rest is the file.
    const std::size_t steer = size < 16 ? size : 16;
    const std::string_view text(reinterpret_cast<const char*>(data) + steer, size - steer);
    PageTree tree;
    tree.Parse(text);
    CheckConsistent(tree);
    for (std::size_t i = 0; i + 1 < steer && !tree.Empty(); i += 2) {
        const auto order = tree.InTreeOrder();
        const NodeId node = order[data[i] % order.size()];
        const NodeId target = order[data[i + 1] % order.size()];
        switch (data[i] % 7) {
            case 0:
                tree.MoveUp(node);
                break;
            case 1:
                tree.MoveDown(node);
                break;
            case 2:
                tree.MoveToParent(node);
                break;
            case 3:
                tree.MoveToChild(node);
                break;
            case 4:
                tree.Move(node, target, velko::MoveRelation(data[i + 1] % 3));
                break;
            case 5:
                tree.Delete(node);
                break;
            case 6:
                tree.InsertAtLevelOf(node, "new.source");
                break;
        }
        CheckConsistent(tree);
    }
    return 0;
}
