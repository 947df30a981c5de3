#pragma once

// The working state of one Generate run, shared by the pipeline, the navigation builders, the
// copy-and-div pass and the page writer. Internal to the generator.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "generator.h"
#include "line_list.h"
#include "name_value_list.h"
#include "variables.h"

namespace velko::gen {

// One node of the page tree, flattened into tree order. Links are indices into the node vector
// (-1 for none), so every walk is a loop over the vector.
struct SiteNode {
    std::string text;
    int level = 0;
    int parent = -1;
    int firstChild = -1;
    int nextSibling = -1;
    int prevSibling = -1;
    bool isPage = false;  // ".source" extension and an existing file
    bool hidden = false;  // the hidden mark: set before the menu walk, cleared by it
};

// Flattens `tree` into tree order.
std::vector<SiteNode> FlattenTree(const PageTree& tree);

// The page-name list: node text -> the page's "*pagename*". Lookup ignores ASCII case and the
// first page of a text wins, as a name=value lookup would.
class PageNames {
public:
    void Add(std::string_view nodeText, std::string name);
    // Empty when the text names no page.
    const std::string& Lookup(std::string_view text) const;

private:
    std::unordered_map<std::string, std::string> names_;
    std::string empty_;
};

// Node text helpers. The extension follows FileExtension: from the last "." of the last path
// component, none when that component starts with its only ".".
std::string_view WithoutExtension(std::string_view text);    // "dir/index.source" -> "dir/index"
std::string HtmlName(std::string_view text);                 // "dir/index.source" -> "dir/index.html"
std::string_view BaseNameWithoutExtension(std::string_view text);  // "dir/head.div" -> "head"

// Raises VelkoError ("<what> would be written outside the output directory ...") when a file
// named by node text `text` below the output directory would leave it: an absolute text or a
// ".." path segment. Callers add the node with RethrowForNode.
void CheckStaysInsideOutput(std::string_view text, std::string_view what);

// Writes a generated file (page, copy, Markdown cache): the data goes to a temporary file beside
// the target, which is then renamed over it, so a failed write never leaves half a file. No
// flush to disk: every generated file can be generated again.
void WriteGeneratedFile(const std::string& path, std::string_view data);

// Prefixes an error raised while a node was handled with the node's text, keeping the file
// name and the system's reason the error already carries.
[[noreturn]] void RethrowForNode(const std::string& nodeText, const std::exception& error);

// The state of one run.
class Generation {
public:
    Generation(const GenerationInput& input, GenerationObserver& observer);

    const GenerationInput& input;
    GenerationObserver& observer;
    const PreferenceValues& prefs;

    std::string projectDir;  // without a final "/"
    std::string out;         // OUT as the preferences give it, ending in "/" (used in log lines)
    std::string outPath;     // OUT as a path, ending in "/"
    int progressMaximum = 0;

    std::vector<SiteNode> nodes;
    PageNames pageNames;
    std::vector<std::string> pageSources;  // per node: the page source read by the hidden tag
    NameValueList globals;                 // the global variable list, held once
    LineList templateLines;
    ReplaceContext replaceContext;

    // A project file: `name` relative to the project directory, or as it is when absolute.
    std::string ProjectFile(std::string_view name) const;
    // A file below OUT.
    std::string OutputFile(std::string_view name) const { return outPath + std::string(name); }

    void Log(const std::string& text) { observer.Log(text); }
    // The progress bar moves to `index` and the caller's event loop gets a turn.
    void Step(int index) {
        observer.Progress(index, progressMaximum);
        observer.KeepAlive();
    }
};

// Navigation (menu and sitemap walk, breadcrumb, neighbours and children, references).
struct MenuAndSitemap {
    LineList menu;
    LineList sitemap;
};
MenuAndSitemap BuildMenuAndSitemap(Generation& generation);
void AddReferenceVariables(Generation& generation, const LineList& references);
void AddBreadcrumb(const Generation& generation, int node, NameValueList& variables);
void AddNeighbourAndChildVariables(const Generation& generation, int node,
                                   NameValueList& variables);

// Copies the listed side files to OUT and inserts the ".div" fragments into the template.
void CopyFilesAndInsertDivs(Generation& generation);

// Steps for one page: header, generated variables, substitution, Markdown (with its cache),
// template insertion and the output file.
void GeneratePage(Generation& generation, int node);

}  // namespace velko::gen
