// The flattened page tree, the page-name list and the node-text helpers of one run.

#include <string>

#include "generation.h"
#include "velko_error.h"

namespace velko::gen {

// Turns the tree's node ids into positions in tree order. The first pass numbers every node,
// because links such as firstChild and nextSibling can point forward to nodes not filled in yet;
// -1 stands for no node.
std::vector<SiteNode> FlattenTree(const PageTree& tree) {
    const std::vector<NodeId> order = tree.InTreeOrder();
    std::unordered_map<NodeId, int> indexOf;
    indexOf.reserve(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) indexOf.emplace(order[i], static_cast<int>(i));
    auto index = [&](NodeId id) { return id == kNoNode ? -1 : indexOf.at(id); };

    std::vector<SiteNode> nodes(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        const NodeId id = order[i];
        SiteNode& node = nodes[i];
        node.text = tree.Text(id);
        node.parent = index(tree.Parent(id));
        // Needs the parent's level to be set already, which holds because tree order puts a parent
        // before its children. A root gets 0, its child 1, a grandchild 2.
        node.level = node.parent < 0 ? 0 : nodes[node.parent].level + 1;
        node.firstChild = index(tree.FirstChild(id));
        node.nextSibling = index(tree.NextSibling(id));
        node.prevSibling = index(tree.PreviousSibling(id));
    }
    return nodes;
}

std::size_t PageNames::CaseBlindHash::operator()(std::string_view text) const {
    std::size_t hash = 0xCBF29CE484222325ULL;  // FNV-1a over the lower-case bytes
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Folds only ASCII capitals: 'A' (65) becomes 97, the code of 'a', while bytes of other
        // letters stay as they are. The table's equality must fold the same way, or equal keys
        // could land in different buckets.
        hash = (hash ^ (u >= 'A' && u <= 'Z' ? u + 32 : u)) * 0x100000001B3ULL;
    }
    return hash;
}

int PageNames::Add(std::string_view nodeText, std::string name) {
    const auto found = names_.find(nodeText);
    // Returns how many pages of this text came before: 0 for the first, then 1, then 2. The name
    // passed with a later one is dropped.
    if (found != names_.end()) return found->second.pages++;  // the first page of a text wins
    names_.emplace(std::string(nodeText), Entry{std::move(name), 1});
    return 0;
}

const std::string& PageNames::Lookup(std::string_view text) const {
    const auto found = names_.find(text);
    // The result refers to the stored entry or to the member empty_, so an unknown text needs no
    // temporary, but the reference must not outlive this object.
    return found == names_.end() ? empty_ : found->second.name;
}

std::string_view WithoutExtension(std::string_view text) {
    // The result is a view into the caller's characters and is valid only as long as they are.
    return text.substr(0, text.size() - FileExtension(text).size());
}

std::string_view BaseNameWithoutExtension(std::string_view text) {
    std::string_view name = WithoutExtension(text);
    const std::size_t slash = name.rfind('/');
    // Works on the text already cut: "dir/index.source" becomes "dir/index", then "index".
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

void CheckStaysInsideOutput(std::string_view text, std::string_view what) {
    if (!StaysInsideOutput(text)) {
        throw VelkoError(std::string(what) +
                         " would be written outside the output directory (the node text is "
                         "absolute or has a \"..\" part); give the node a path inside the project");
    }
}

void RethrowForNode(const std::string& nodeText, const std::exception& error) {
    throw VelkoError("node '" + nodeText + "': " + error.what());
}

namespace {

// A lone "/" survives, so the root directory does not turn into an empty path: "/a//" gives "/a".
std::string WithoutFinalSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

RunContext::RunContext(const GenerationInput& input, GenerationObserver& observer,
                       const UnsavedFiles* preview)
    : input(input),
      observer(observer),
      prefs(input.preferences),
      projectDir(WithoutFinalSlash(input.projectDir)),
      out(OutputDirName(prefs)),
      outPath(OutputDirPath(projectDir, prefs)),
      preview(preview) {
    replaceContext.cssVelko = prefs.cssVelko;
    // Here `input` is the constructor's parameter, so this pointer leads into the caller's object,
    // which must outlive the context's use of it.
    replaceContext.format = &input.format;
    replaceContext.baseDir = projectDir;
    replaceContext.overlay = preview;
}

bool RunContext::ReadInput(const std::string& path, std::string& content, FileInfo* info) const {
    if (preview != nullptr) {
        // An unsaved text wins over the file on disk, which need not exist. Its stamp is made up
        // from the save time and the text's length.
        if (const std::string* unsaved = preview->Find(path)) {
            content = *unsaved;
            if (info != nullptr) {
                *info = FileInfo();
                info->modTime = preview->SaveTime();
                info->modTimeNs = static_cast<long long>(info->modTime) * 1'000'000'000LL;
                info->size = unsaved->size();
            }
            return true;
        }
    }
    return ReadFileIfExists(path, content, info);
}

void RunContext::LoadInput(const std::string& path, LineList& lines) const {
    const std::string* unsaved = preview != nullptr ? preview->Find(path) : nullptr;
    if (unsaved != nullptr)
        lines.SetText(*unsaved);
    else
        lines.LoadFromFile(path);
}

// Follows the same precedence as ReadInput, so a page never saved to disk still counts as present.
bool RunContext::InputExists(const std::string& path) const {
    return (preview != nullptr && preview->Find(path) != nullptr) || FileExists(path);
}

std::string RunContext::ProjectFile(std::string_view name) const {
    if (!name.empty() && name.front() == '/') return std::string(name);
    std::string path = projectDir;
    // A project directory of "/" already ends in a slash and gets no second one.
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    return path;
}

}  // namespace velko::gen
