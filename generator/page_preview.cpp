// One page generated in memory from unsaved texts, by the steps of a run (generation.h).

#include "page_preview.h"

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "file_io.h"
#include "generation.h"

namespace velko {

namespace {

// One spelling for the paths that name the same file: "." segments and doubled slashes go, so
// "dir/./a.div", "dir//a.div" and "dir/a.div" are one key.
std::string PathKey(std::string_view path) {
    std::string key;
    key.reserve(path.size());
    std::size_t pos = 0;
    if (!path.empty() && path.front() == '/') key += '/';
    while (pos <= path.size()) {
        std::size_t end = path.find('/', pos);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view segment = path.substr(pos, end - pos);
        if (!segment.empty() && segment != ".") {
            if (!key.empty() && key.back() != '/') key += '/';
            key += segment;
        }
        pos = end + 1;
    }
    return key;
}

// The unsaved texts by PathKey of their absolute paths.
class UnsavedTexts : public gen::UnsavedFiles {
  public:
    const std::string* Find(const std::string& path) const override {
        if (texts_.empty()) return nullptr;
        const auto found = texts_.find(PathKey(path));
        return found == texts_.end() ? nullptr : &found->second;
    }
    std::time_t SaveTime() const override { return saveTime_; }
    std::unordered_map<std::string, std::string>& Texts() { return texts_; }
    const std::unordered_map<std::string, std::string>& Texts() const { return texts_; }
    void SetSaveTime(std::time_t time) { saveTime_ = time; }

  private:
    std::unordered_map<std::string, std::string> texts_;
    std::time_t saveTime_ = 0;
};

class SilentObserver : public GenerationObserver {
  public:
    void Log(const std::string&) override {}
};

// A tree as the shared part was made from it: ids, texts and levels in tree order, and its
// stamp. A request with the tree of that stamp (typing, the most common case) is matched in
// O(1); another stamp is matched node by node (an edit undone, the project read again), and on
// a match the new stamp is taken.
struct TreeShape {
    std::vector<NodeId> ids;
    std::vector<std::string> texts;
    std::vector<int> levels;
    std::vector<int> indexOfId;  // by NodeId: the index in tree order, -1 for none
    mutable std::uint64_t stamp = 0;

    static TreeShape Of(const PageTree& tree) {
        TreeShape shape;
        shape.ids = tree.InTreeOrder();
        shape.texts.reserve(shape.ids.size());
        shape.levels.reserve(shape.ids.size());
        for (std::size_t i = 0; i < shape.ids.size(); ++i) {
            const NodeId id = shape.ids[i];
            shape.texts.push_back(tree.Text(id));
            shape.levels.push_back(tree.Level(id));
            if (static_cast<std::size_t>(id) >= shape.indexOfId.size())
                shape.indexOfId.resize(static_cast<std::size_t>(id) + 1, -1);
            shape.indexOfId[static_cast<std::size_t>(id)] = static_cast<int>(i);
        }
        shape.stamp = tree.ContentStamp();
        return shape;
    }
    bool Matches(const PageTree& tree) const {
        if (tree.ContentStamp() == stamp) return true;
        if (tree.Count() != ids.size()) return false;
        std::size_t i = 0;
        for (NodeId id = tree.First(); id != kNoNode; id = tree.Next(id), ++i) {
            if (i >= ids.size() || ids[i] != id || texts[i] != tree.Text(id) ||
                levels[i] != tree.Level(id))
                return false;
        }
        if (i != ids.size()) return false;
        stamp = tree.ContentStamp();
        return true;
    }
    int IndexOf(NodeId id) const {
        return id >= 0 && static_cast<std::size_t>(id) < indexOfId.size()
                   ? indexOfId[static_cast<std::size_t>(id)]
                   : -1;
    }
};

// The file and line that an error of page `nodeText` points at: the page source, at its last
// line when its header has no end (the message tells), else without a line.
void PlaceError(const gen::Generation& g, const std::string& nodeText, std::string_view source,
                PagePreviewResult& result) {
    result.errorFile = nodeText;
    if (result.error.find("\"<!--\"") != std::string::npos) {
        result.errorLine = static_cast<int>(LineList::FromText(source).size());
        if (result.errorLine == 0) result.errorLine = 1;
    }
    (void)g;
}

// Computes page node `index` from `source` with the shared part of `g` into `result`.
void ComputeInto(gen::Generation& g, int index, std::string_view source,
                 PagePreviewResult& result) {
    const gen::SiteNode& node = g.site.nodes[index];
    gen::PageResult page = gen::ComputePage(g, index, source);
    if (page.error) {
        try {
            std::rethrow_exception(page.error);
        } catch (const std::exception& error) {
            result.error = error.what();
        }
        PlaceError(g, node.text, source, result);
        return;
    }
    for (gen::PageAction& action : page.actions) {
        if (action.kind != gen::PageAction::Kind::WriteOutput) continue;
        result.html = std::move(action.text);
        result.outputName = PageOutputName(node.text);
        result.ok = true;
    }
}

}  // namespace

struct PagePreview::State {
    // The shared part: the run's state after its global steps, and what it was made from.
    std::unique_ptr<GenerationInput> input;
    std::unique_ptr<gen::Generation> generation;
    KeptSitePtr adopted;  // instead of `generation`: the site a run made (Adopt)
    SilentObserver observer;
    UnsavedTexts unsaved;
    bool valid = false;
    bool haveTemplate = false;
    int preparations = 0;
    TreeShape shape;
    // The files the global steps read besides the page sources, by PathKey; and the unsaved
    // texts of those that the shared part was made with.
    std::unordered_set<std::string> sharedFiles;
    std::unordered_map<std::string, std::string> sharedTexts;
    // Page sources by PathKey: their node indices.
    std::unordered_map<std::string, std::vector<int>> pagesByFile;
    std::unordered_set<std::string> unsavedPages;  // page files unsaved when prepared

    bool SameRun(const GenerationInput& in) const {
        return input->projectDir == in.projectDir && input->repoDir == in.repoDir &&
               input->preferences == in.preferences && input->format == in.format &&
               shape.Matches(in.tree);
    }

    // Whether the shared part made before still holds for these unsaved texts: the same texts
    // of shared files, and every page with the name and hidden tag it was made with, whether
    // its text is unsaved or (saved, or given up since) read from its file.
    bool StillHolds(const UnsavedTexts& texts) {
        std::size_t shared = 0;
        for (const auto& [key, text] : texts.Texts()) {
            if (sharedFiles.count(key) != 0) {
                const auto known = sharedTexts.find(key);
                if (known == sharedTexts.end() || known->second != text) return false;
                ++shared;
                continue;
            }
            const auto page = pagesByFile.find(key);
            if (page != pagesByFile.end() && !SameTags(page->second, text)) return false;
        }
        // A shared file that is no longer unsaved was saved or given up: the shared part is
        // made again from the files.
        if (shared != sharedTexts.size()) return false;
        for (const std::string& key : unsavedPages) {
            if (texts.Texts().count(key) != 0) continue;
            std::string text;
            try {
                if (!ReadFileIfExists(key, text)) return false;
            } catch (const std::exception&) {
                return false;
            }
            if (!SameTags(pagesByFile.at(key), text)) return false;
        }
        return true;
    }

    bool SameTags(const std::vector<int>& nodes, std::string_view text) {
        const gen::SourceTags tags = gen::ReadSourceTags(text);
        const gen::SiteModel& site = G().site;
        for (int node : nodes) {
            const gen::SourceTags& made = site.tags[node];
            if (!site.nodes[node].isPage || made.pageName != tags.pageName ||
                made.hidden != tags.hidden)
                return false;
        }
        return true;
    }

    // The run the shared part is: one made here, or one adopted.
    gen::Generation& G() { return adopted ? *adopted->generation : *generation; }

    // Page sources by PathKey of their files.
    void IndexPages() {
        pagesByFile.clear();
        const gen::Generation& g = G();
        for (std::size_t i = 0; i < g.site.nodes.size(); ++i) {
            if (HasPageExtension(g.site.nodes[i].text))
                pagesByFile[PathKey(g.context.ProjectFile(g.site.nodes[i].text))].push_back(
                    static_cast<int>(i));
        }
    }

    void Prepare(const GenerationInput& request) {
        valid = false;
        adopted.reset();
        generation.reset();
        input = std::make_unique<GenerationInput>(request);
        input->incremental = false;
        generation = std::make_unique<gen::Generation>(*input, observer, &unsaved);
        gen::Generation& g = *generation;
        g.site.keepTags = true;
        ++preparations;
        haveTemplate = gen::PreparePreview(g);
        // The sources are read again for the page shown; the shared part keeps only their tags.
        for (std::string& source : g.site.pageSources) std::string().swap(source);

        shape = TreeShape::Of(input->tree);
        sharedFiles.clear();
        sharedTexts.clear();
        unsavedPages.clear();
        for (const char* name : {"variables.list", "reference.list"})
            sharedFiles.insert(PathKey(g.context.ProjectFile(name)));
        sharedFiles.insert(PathKey(input->repoDir + "variables.repo"));
        sharedFiles.insert(PathKey(g.context.ProjectFile(g.context.prefs.templateName)));
        for (const gen::SiteNode& node : g.site.nodes) {
            if (AsciiLower(FileExtension(node.text)) == ".div")
                sharedFiles.insert(PathKey(g.context.ProjectFile(node.text)));
        }
        IndexPages();
        for (const auto& [key, text] : unsaved.Texts()) {
            if (sharedFiles.count(key) != 0)
                sharedTexts.emplace(key, text);
            else if (pagesByFile.count(key) != 0)
                unsavedPages.insert(key);
        }
        valid = true;
    }
};

PagePreview::PagePreview() : state_(std::make_unique<State>()) {}
PagePreview::~PagePreview() = default;

void PagePreview::Invalidate() {
    state_->valid = false;
}

int PagePreview::Preparations() const {
    return state_->preparations;
}

PagePreviewResult PagePreview::Generate(const PagePreviewRequest& request) {
    State& s = *state_;
    PagePreviewResult result;
    // The unsaved texts by their absolute paths, as the steps spell the files they read.
    UnsavedTexts texts;
    texts.SetSaveTime(request.input.generationTime);
    {
        std::string projectDir = request.input.projectDir;
        while (projectDir.size() > 1 && projectDir.back() == '/') projectDir.pop_back();
        for (const auto& [name, text] : request.unsaved) {
            const std::string path =
                !name.empty() && name.front() == '/' ? name : projectDir + "/" + name;
            texts.Texts()[PathKey(path)] = text;
        }
    }
    try {
        if (!s.valid || s.adopted || !s.SameRun(request.input) || !s.StillHolds(texts)) {
            s.unsaved = std::move(texts);
            s.Prepare(request.input);
        } else {
            s.unsaved = std::move(texts);  // imports and the page read the latest texts
        }
    } catch (const std::exception& error) {
        s.valid = false;
        result.error = error.what();
        return result;
    }
    gen::Generation& g = *s.generation;
    result.outputDir = g.context.outPath;
    const int index = s.shape.IndexOf(request.node);
    if (index < 0) {
        result.error = "no such node in the tree";
        return result;
    }
    const gen::SiteNode& node = g.site.nodes[index];
    if (!HasPageExtension(node.text)) {
        result.errorFile = node.text;
        result.error = node.text + ": not a page source";
        return result;
    }
    if (!s.haveTemplate) {
        result.errorFile = g.context.prefs.templateName;
        result.error = "the template '" + g.context.prefs.templateName +
                       "' does not exist: Generate writes no page without it";
        return result;
    }
    std::string source;
    try {
        if (!g.context.ReadInput(g.context.ProjectFile(node.text), source,
                                 &g.site.pageFiles[index]) ||
            !node.isPage) {
            result.errorFile = node.text;
            result.error = node.text + ": the page source does not exist";
            return result;
        }
    } catch (const std::exception& error) {
        result.errorFile = node.text;
        result.error = error.what();
        return result;
    }
    ComputeInto(g, index, source, result);
    return result;
}

void PagePreview::Adopt(KeptSitePtr site) {
    State& s = *state_;
    s.valid = false;
    s.generation.reset();
    s.input.reset();
    s.unsaved = UnsavedTexts();
    s.sharedFiles.clear();
    s.sharedTexts.clear();
    s.unsavedPages.clear();
    s.shape = TreeShape();
    s.adopted = std::move(site);
    if (!s.adopted) return;
    s.haveTemplate = s.adopted->generation->site.preparedGlobals != nullptr;
    s.IndexPages();
    s.valid = true;
}

std::optional<PagePreviewResult> PagePreview::PageOfSavedSource(const std::string& path) {
    State& s = *state_;
    if (!s.valid || !s.haveTemplate || !s.unsaved.Texts().empty()) return std::nullopt;
    const auto page = s.pagesByFile.find(PathKey(path));
    if (page == s.pagesByFile.end() || page->second.size() != 1) return std::nullopt;
    gen::Generation& g = s.G();
    const int index = page->second.front();
    const gen::SiteNode& node = g.site.nodes[index];
    if (!node.isPage) return std::nullopt;  // made a page now: the menu changes
    std::string source;
    FileInfo file = g.site.pageFiles[index];
    try {
        if (!g.context.ReadInput(g.context.ProjectFile(node.text), source, &file))
            return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!s.SameTags(page->second, source)) return std::nullopt;
    g.site.pageFiles[index] = file;  // the page's own time, as the run takes it
    PagePreviewResult result;
    result.outputDir = g.context.outPath;
    ComputeInto(g, index, source, result);
    if (!result.ok) return std::nullopt;
    return result;
}

bool WritePreviewedPage(const PagePreviewResult& result) {
    if (!result.ok || result.outputDir.empty() || !StaysInsideOutput(result.outputName))
        return false;
    const std::string path = result.outputDir + result.outputName;
    try {
        std::string now;
        if (ReadFileIfExists(path, now) && now == result.html) return true;
        WriteFileAtomic(path, result.html);
        return true;
    } catch (const std::exception&) {
        return false;  // the incremental run writes it, or says why it cannot
    }
}

bool IsPageNode(const PageTree& tree, NodeId node) {
    return tree.IsValid(node) && HasPageExtension(tree.Text(node));
}

}  // namespace velko
