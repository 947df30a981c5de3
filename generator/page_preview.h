#pragma once

// One page generated in memory, from the editor's texts whether they are saved or not: the
// workbench's preview pane. The page is made by the steps of a run (the global variables, the
// menu and sitemap, the template with its divs, then the page's own steps) with the unsaved
// texts standing in for their files, and is byte for byte what Generate would write once the
// texts are saved. Nothing is written: no page, no Markdown cache, no copy, no output
// directory, no kept state.
//
// What all pages share is made once and kept between calls; a call computes one page. The
// shared part is made again when the tree, the settings, an unsaved text of a shared file
// (variable lists, template, a ".div", an imported file) or the name or hidden tag of an
// unsaved page change, or after Invalidate (the files on disk changed).

#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "generator.h"

namespace velko {

struct PagePreviewRequest {
    // The run's snapshot: tree, preferences, formats. `incremental` and `threads` are not
    // used; `generationTime` is "**gendate**" and the time an unsaved page would be saved at.
    GenerationInput input;
    // The page to show: its node in `input.tree`.
    NodeId node = kNoNode;
    // Unsaved texts by file name (relative to the project directory, or absolute): they stand
    // in for the files of those names.
    std::map<std::string, std::string> unsaved;
};

struct PagePreviewResult {
    bool ok = false;
    std::string html;        // the page as Generate writes it
    std::string outputName;  // its file name below the output directory, e.g. "dir/a.html"
    std::string outputDir;   // the output directory, ending in "/"
    // When the page could not be made: the message, the file it names (relative to the project
    // when inside it) and the line in that file (1-based; 0 when no line is known).
    std::string error;
    std::string errorFile;
    int errorLine = 0;
};

class PagePreview {
  public:
    PagePreview();
    ~PagePreview();
    PagePreview(const PagePreview&) = delete;
    PagePreview& operator=(const PagePreview&) = delete;

    PagePreviewResult Generate(const PagePreviewRequest& request);
    // Takes the site a run made (GenerateSite with KeptSitePtr) as the shared part, as it was
    // when that run read the files; for PageOfSavedSource only (Generate makes its own). An
    // empty one leaves no shared part.
    void Adopt(KeptSitePtr site);
    // The page whose source is the file `path` (absolute), made from that file as it is on disk
    // with the shared part made before, which is not made again. Nothing when no shared part is
    // made, the file is not the source of exactly one page of the tree, it cannot be read, its
    // page name or hidden tag differs from the one the shared part holds (the menu and sitemap
    // of every page would change), or the page cannot be made.
    std::optional<PagePreviewResult> PageOfSavedSource(const std::string& path);
    // The files on disk changed (a save, a run, a tree or settings change): the shared part is
    // made again on the next call.
    void Invalidate();
    // How often the shared part was made (for tests and the benchmark).
    int Preparations() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// Writes `result`'s page to its output file unless the file already holds it; true when the
// file holds the page afterwards. A save (the window with its preview pane, serve) writes the
// saved page at once this way; the incremental run then finds it written.
bool WritePreviewedPage(const PagePreviewResult& result);

// True when `node` of `tree` is a page source (a ".source" node), whether its file exists or
// not.
bool IsPageNode(const PageTree& tree, NodeId node);

}  // namespace velko
