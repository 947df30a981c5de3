/*
 * Keeps the page tree as nodes in one vector that refer to each other by index, reads it from
 * indented lines and writes it back with TABs. firstTop_ and lastTop_ play the part of a parent's
 * child ends for the top level, where the parent is kNoNode. A move is an Unlink followed by one
 * of the Link functions, and Unlink leaves the node's children attached, so whole subtrees travel.
 * Changes pass through Touch, which gives the tree a new stamp.
 */
#include "page_tree.h"

#include <atomic>
#include <stdexcept>

#include "file_io.h"
#include "line_list.h"
#include "settings.h"

namespace velko {

std::string TreeParseError::Message(std::string_view fileName) const {
    return std::string(fileName) + " line " + std::to_string(lineNumber) + ": level " +
           std::to_string(level) + " is more than one level deeper than the line before: " + text;
}

void PageTree::Touch() {
    // One counter for all trees of the process: no two changes anywhere get the same stamp.
    static std::atomic<std::uint64_t> changes{0};
    // The atomic increment returns the value it produced, so trees changed on different threads
    // still get different stamps.
    stamp_ = ++changes;
}

void PageTree::Clear() {
    Touch();
    // Numbering starts again at 0, so an id kept from before this call may name another node
    // later.
    nodes_.clear();
    firstTop_ = lastTop_ = kNoNode;
    count_ = 0;
}

// A deleted node keeps its slot in nodes_, so being in range is not enough: the alive flag
// decides.
bool PageTree::IsValid(NodeId node) const {
    return node >= 0 && std::size_t(node) < nodes_.size() && nodes_[std::size_t(node)].alive;
}

const std::string& PageTree::Text(NodeId node) const {
    return nodes_.at(std::size_t(node)).text;
}

void PageTree::SetText(NodeId node, std::string text) {
    nodes_.at(std::size_t(node)).text = std::move(text);
    Touch();
}

NodeId PageTree::Parent(NodeId node) const {
    return nodes_.at(std::size_t(node)).parent;
}

// kNoNode stands for the level above the top nodes, so callers can walk the top level like the
// children of a node.
NodeId PageTree::FirstChild(NodeId node) const {
    return node == kNoNode ? firstTop_ : nodes_.at(std::size_t(node)).firstChild;
}

NodeId PageTree::LastChild(NodeId node) const {
    return node == kNoNode ? lastTop_ : nodes_.at(std::size_t(node)).lastChild;
}

NodeId PageTree::NextSibling(NodeId node) const {
    return nodes_.at(std::size_t(node)).next;
}
NodeId PageTree::PreviousSibling(NodeId node) const {
    return nodes_.at(std::size_t(node)).prev;
}

std::vector<NodeId> PageTree::Children(NodeId node) const {
    std::vector<NodeId> children;
    for (NodeId c = FirstChild(node); c != kNoNode; c = NextSibling(c)) children.push_back(c);
    return children;
}

std::size_t PageTree::ChildCount(NodeId node) const {
    std::size_t n = 0;
    for (NodeId c = FirstChild(node); c != kNoNode; c = NextSibling(c)) ++n;
    return n;
}

int PageTree::IndexInParent(NodeId node) const {
    int index = 0;
    for (NodeId p = PreviousSibling(node); p != kNoNode; p = PreviousSibling(p)) ++index;
    return index;
}

NodeId PageTree::ChildAt(NodeId parent, int index) const {
    if (index < 0) return kNoNode;
    NodeId c = FirstChild(parent);
    // Running out of siblings ends the loop with kNoNode, which is the answer for an index past
    // the last child.
    for (; c != kNoNode && index > 0; --index) c = NextSibling(c);
    return c;
}

int PageTree::Level(NodeId node) const {
    int level = 0;
    for (NodeId p = Parent(node); p != kNoNode; p = Parent(p)) ++level;
    return level;
}

// A node counts as part of its own subtree, which Move relies on to refuse a node as its own
// target.
bool PageTree::IsInSubtree(NodeId node, NodeId ancestor) const {
    for (NodeId n = node; n != kNoNode; n = Parent(n)) {
        if (n == ancestor) return true;
    }
    return false;
}

// Goes to the first child, else to the next sibling of the node or of its nearest ancestor that
// has one. When A holds B, B holds C, and D follows A, the step from C climbs past B and A to D.
NodeId PageTree::Next(NodeId node) const {
    if (FirstChild(node) != kNoNode) return FirstChild(node);
    for (NodeId n = node; n != kNoNode; n = Parent(n)) {
        if (NextSibling(n) != kNoNode) return NextSibling(n);
    }
    return kNoNode;
}

// The deepest last descendant of `node` (the node itself when it has no children).
static NodeId DeepestLast(const PageTree& tree, NodeId node) {
    while (tree.LastChild(node) != kNoNode) node = tree.LastChild(node);
    return node;
}

// Undoes a step of Next: with the same tree, D goes to its previous sibling A and down to the
// deepest last node, C. A first child goes to its parent.
NodeId PageTree::Previous(NodeId node) const {
    const NodeId prev = PreviousSibling(node);
    if (prev == kNoNode) return Parent(node);
    return DeepestLast(*this, prev);
}

NodeId PageTree::Last() const {
    return lastTop_ == kNoNode ? kNoNode : DeepestLast(*this, lastTop_);
}

std::vector<NodeId> PageTree::InTreeOrder() const {
    std::vector<NodeId> order;
    order.reserve(count_);
    for (NodeId n = First(); n != kNoNode; n = Next(n)) order.push_back(n);
    return order;
}

// The node is counted but not yet linked, so the caller must link it. Adding to nodes_ can move
// its elements, so no reference into the vector may be held across this call.
NodeId PageTree::NewNode(std::string text) {
    Touch();
    Node node;
    node.text = std::move(text);
    node.alive = true;
    nodes_.push_back(std::move(node));
    ++count_;
    return NodeId(nodes_.size() - 1);
}

void PageTree::Unlink(NodeId id) {
    Touch();
    Node& node = nodes_[std::size_t(id)];
    NodeId& first =
        node.parent == kNoNode ? firstTop_ : nodes_[std::size_t(node.parent)].firstChild;
    NodeId& last = node.parent == kNoNode ? lastTop_ : nodes_[std::size_t(node.parent)].lastChild;
    if (node.prev != kNoNode)
        nodes_[std::size_t(node.prev)].next = node.next;
    else
        first = node.next;
    if (node.next != kNoNode)
        nodes_[std::size_t(node.next)].prev = node.prev;
    else
        last = node.prev;
    // The node's own links are cleared last, because the steps above need them to join its
    // neighbours. Its child links stay, so Move carries the subtree along and Delete can still
    // walk it.
    node.parent = node.prev = node.next = kNoNode;
}

// Expects an unlinked node, as do the two functions below: old links are overwritten without
// repairing the former neighbours.
void PageTree::LinkAsLastChild(NodeId id, NodeId parent) {
    Touch();
    NodeId& first = parent == kNoNode ? firstTop_ : nodes_[std::size_t(parent)].firstChild;
    NodeId& last = parent == kNoNode ? lastTop_ : nodes_[std::size_t(parent)].lastChild;
    Node& node = nodes_[std::size_t(id)];
    node.parent = parent;
    node.prev = last;
    node.next = kNoNode;
    if (last != kNoNode)
        nodes_[std::size_t(last)].next = id;
    else
        first = id;
    // `last` refers to the stored end itself, so it changes only after the former last node has
    // been linked.
    last = id;
}

// With siblings A and C, putting B before C sets both A's next and C's previous link to B. If the
// target was the first, the parent's first child changes instead.
void PageTree::LinkBefore(NodeId id, NodeId target) {
    Touch();
    Node& t = nodes_[std::size_t(target)];
    Node& node = nodes_[std::size_t(id)];
    node.parent = t.parent;
    node.next = target;
    node.prev = t.prev;
    if (t.prev != kNoNode)
        nodes_[std::size_t(t.prev)].next = id;
    else
        (t.parent == kNoNode ? firstTop_ : nodes_[std::size_t(t.parent)].firstChild) = id;
    t.prev = id;
}

void PageTree::LinkBehind(NodeId id, NodeId target) {
    Touch();
    Node& t = nodes_[std::size_t(target)];
    Node& node = nodes_[std::size_t(id)];
    node.parent = t.parent;
    node.prev = target;
    node.next = t.next;
    if (t.next != kNoNode)
        nodes_[std::size_t(t.next)].prev = id;
    else
        (t.parent == kNoNode ? lastTop_ : nodes_[std::size_t(t.parent)].lastChild) = id;
    // Overwritten last, since the steps above still need the target's old next sibling.
    t.next = id;
}

NodeId PageTree::AppendChild(NodeId parent, std::string text) {
    // Checked before the node is made, so a bad parent leaves the tree, its count and its stamp
    // unchanged.
    if (parent != kNoNode && !IsValid(parent)) throw std::out_of_range("PageTree: no such node");
    const NodeId id = NewNode(std::move(text));
    LinkAsLastChild(id, parent);
    return id;
}

// The new node goes behind the last sibling on that level, not directly behind `node`.
NodeId PageTree::InsertAtLevelOf(NodeId node, std::string text) {
    return AppendChild(node == kNoNode ? kNoNode : Parent(node), std::move(text));
}

void PageTree::Delete(NodeId node) {
    if (!IsValid(node)) return;
    Unlink(node);  // a new stamp
    // The unlinked subtree is walked in tree order; it ends where the walk climbs back to `node`.
    NodeId n = node;
    while (n != kNoNode) {
        NodeId following = FirstChild(n);
        if (following == kNoNode) {
            // From a leaf, climbs until a node below `node` has a next sibling. If X holds Y and
            // W, and Y holds Z, the order is X, Y, Z, W; from W the climb reaches X and the walk
            // ends.
            for (NodeId up = n; up != node; up = Parent(up)) {
                if (NextSibling(up) != kNoNode) {
                    following = NextSibling(up);
                    break;
                }
            }
        }
        // The links stay until the walk has passed; the id is not given out again.
        nodes_[std::size_t(n)].alive = false;
        // Swapping with a temporary string releases the text's memory now, as the slot itself
        // stays in nodes_.
        std::string().swap(nodes_[std::size_t(n)].text);
        --count_;
        n = following;
    }
}

bool PageTree::MoveUp(NodeId node) {
    if (!IsValid(node) || PreviousSibling(node) == kNoNode) return false;
    return Move(node, PreviousSibling(node), MoveRelation::Before);
}

bool PageTree::MoveDown(NodeId node) {
    if (!IsValid(node) || NextSibling(node) == kNoNode) return false;
    return Move(node, NextSibling(node), MoveRelation::Behind);
}

// The node lands directly before its former parent: P holding A and B becomes B, then P holding A.
bool PageTree::MoveToParent(NodeId node) {
    if (!IsValid(node) || Parent(node) == kNoNode) return false;
    return Move(node, Parent(node), MoveRelation::Before);
}

// The node becomes the last child of its previous sibling, so the first of its siblings cannot be
// moved this way.
bool PageTree::MoveToChild(NodeId node) {
    if (!IsValid(node) || PreviousSibling(node) == kNoNode) return false;
    return Move(node, PreviousSibling(node), MoveRelation::AsChild);
}

bool PageTree::Move(NodeId node, NodeId target, MoveRelation relation) {
    // A target inside the moved subtree would close a loop cut off from the rest of the tree, so
    // it is refused before anything changes.
    if (!IsValid(node) || !IsValid(target) || IsInSubtree(target, node)) return false;
    // Must precede linking, so that the Link functions see the target's neighbours without the
    // moved node among them.
    Unlink(node);
    switch (relation) {
        case MoveRelation::AsChild:
            LinkAsLastChild(node, target);
            break;
        case MoveRelation::Before:
            LinkBefore(node, target);
            break;
        case MoveRelation::Behind:
            LinkBehind(node, target);
            break;
    }
    return true;
}

// Each leading TAB or blank counts as one level. An empty line becomes a node with empty text.
// After an error the nodes of the lines before it remain in the tree.
std::optional<TreeParseError> PageTree::Parse(std::string_view text) {
    Clear();
    std::vector<std::string> lines;
    SplitLines(text, lines);
    NodeId previous = kNoNode;
    int previousLevel = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        std::size_t indent = 0;
        while (indent < line.size() && (line[indent] == '\t' || line[indent] == ' ')) ++indent;
        std::string nodeText = line.substr(indent);
        const long level = long(indent);
        // The first line becomes a top-level node whatever its indent, and the levels after it are
        // measured from 0.
        if (previous == kNoNode) {
            previous = AppendChild(kNoNode, std::move(nodeText));
            previousLevel = 0;
        } else if (level == previousLevel) {
            previous = AppendChild(Parent(previous), std::move(nodeText));
        } else if (level == previousLevel + 1) {
            previous = AppendChild(previous, std::move(nodeText));
            previousLevel = int(level);
        } else if (level < previousLevel) {
            NodeId ancestor = previous;
            // Climbs one parent per level given up: from level 3 to a line at level 1, two steps
            // reach the ancestor at level 1, whose parent takes the new node.
            for (int l = previousLevel; l > level; --l) ancestor = Parent(ancestor);
            previous = AppendChild(Parent(ancestor), std::move(nodeText));
            previousLevel = int(level);
        } else {
            TreeParseError error;
            error.lineNumber = i + 1;
            error.level = int(level);
            error.text = std::move(nodeText);
            return error;
        }
    }
    return std::nullopt;
}

std::string PageTree::Write(std::string_view lineEnd) const {
    std::string out;
    int level = 0;
    for (NodeId n = First(); n != kNoNode;) {
        out.append(std::size_t(level), '\t');
        out += Text(n);
        out += lineEnd;
        // Step to the next node in tree order, tracking the level on the way.
        if (FirstChild(n) != kNoNode) {
            n = FirstChild(n);
            ++level;
            continue;
        }
        // Climbing from a node at level 2 to a top-level ancestor with a next sibling takes two
        // steps, so that sibling gets no TAB. After the last node, n becomes kNoNode and the outer
        // loop ends.
        while (n != kNoNode && NextSibling(n) == kNoNode) {
            n = Parent(n);
            --level;
        }
        if (n != kNoNode) n = NextSibling(n);
    }
    return out;
}

std::string ProjectFilePath(const std::string& projectDir) {
    return ProjectPath(projectDir, "project.velko");
}

std::optional<TreeParseError> LoadProjectTree(const std::string& projectDir, PageTree& tree) {
    // Read before Parse clears the tree, so a file that cannot be read leaves the old tree as it
    // was.
    const std::string text = ReadFile(ProjectFilePath(projectDir));
    return tree.Parse(text);
}

void SaveProjectTree(const std::string& projectDir, const PageTree& tree) {
    // Parse takes CR LF as one break, so these line ends add no empty nodes on reading back.
    WriteFileAtomic(ProjectFilePath(projectDir), tree.Write("\r\n"));
}

// An empty result means no problem was found. A line break would split the node when the file is
// read back, and a leading blank would count as a level.
std::string NodeTextProblem(std::string_view text) {
    for (const char c : text) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass for control
        // characters below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\n' || byte == '\r') return "it holds a line break";
        if (byte == '\t') return "it holds a TAB";
        if (byte < 0x20 || byte == 0x7F) return "it holds a control character";
    }
    if (!text.empty() && text.front() == ' ') return "it begins with a blank";
    return "";
}

bool IsRepositoryName(std::string_view nodeText) {
    return FileExtension(nodeText) == ".repo";
}

std::string PageFilePath(std::string_view nodeText, const std::string& repoDir,
                         const std::string& projectDir) {
    // The two parts are joined as they stand, so a non-empty repoDir must bring its own trailing
    // slash.
    if (IsRepositoryName(nodeText)) return repoDir + std::string(nodeText);
    return ProjectPath(projectDir, nodeText);
}

}  // namespace velko
