#pragma once

// The preview pane's logic, free of Qt: which page it shows, the request the generator makes it
// from, the worker thread that makes it, the page shown over an error, the links clicked in it
// and the incremental run after a save. The pane (app/preview_pane.*) shows what this gives.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "command_parts.h"
#include "generator.h"
#include "page_preview.h"

namespace velko {

// The page the pane shows: the selected node when it is a page source, else the page shown
// last (a ".div", the template or a variable list is seen on a real page), or the first page of
// the tree when none was shown or the last one left the tree; kNoNode when the tree has no page.
class ShownPage {
  public:
    NodeId Follow(const PageTree& tree, NodeId selected);
    NodeId Current() const { return page_; }

  private:
    NodeId page_ = kNoNode;
};

// The request for `page` of the open project: the editor's text, as a save would write it,
// stands in for `currentFile` (a path) when it is modified (an unmodified editor holds what the file holds, and the file's time is
// its "**filedate**").
PagePreviewRequest MakePreviewRequest(const ProjectData& project, const std::string& repoDir,
                                      NodeId page, const std::string& currentFile,
                                      const std::string& editorText, bool editorModified,
                                      std::time_t now);

// The node of the page that Generate writes to `outputName` (a path below the output directory,
// without query or fragment; "" and a name ending in "/" mean its "index.html"); kNoNode when no
// page writes it.
NodeId NodeForOutput(const PageTree& tree, std::string outputName);

// The path below the output directory that a link of the pane names, or nothing when it leaves
// the output directory. `path` is the URL's path on Velko's own scheme ("/dir/a.html").
std::optional<std::string> OutputNameOfPath(const std::string& path);

// What the pane shows: the page, or the error over the last page that was made (the error in a
// box at the top of its body, naming file and line); an error with no page before stands
// alone.
std::string PageWithError(const PagePreviewResult& error, const std::string& lastGoodHtml);

// The line of the source the caret is in, as a share of the page's body: 0 at the first line,
// 1 at the last. The pane scrolls to the same share of the page.
double CaretShare(int caretLine, int lineCount);

// Makes preview pages on a thread of its own, one at a time: a request made while one is being
// computed waits, and a newer one replaces it (only the latest text matters). `done` is called
// on the worker thread with each result; the pane moves it to the GUI thread.
class PreviewWorker {
  public:
    using Done = std::function<void(const PagePreviewRequest&, PagePreviewResult)>;
    explicit PreviewWorker(Done done);
    ~PreviewWorker();
    PreviewWorker(const PreviewWorker&) = delete;
    PreviewWorker& operator=(const PreviewWorker&) = delete;

    void Request(PagePreviewRequest request);
    // Makes a page on the calling thread (after the one being made, if any): a save writes the
    // saved page's output at once with it.
    PagePreviewResult GenerateNow(const PagePreviewRequest& request);
    // The files on disk changed: the next page is made from them afresh.
    void Invalidate();
    // Waits until no request is pending or being computed (tests, closing).
    void WaitIdle();
    int Preparations();

  private:
    void Run();

    Done done_;
    PagePreview preview_;
    std::mutex mutex_;
    std::mutex computing_;  // held while preview_ makes a page
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::optional<PagePreviewRequest> pending_;
    bool busy_ = false;
    bool invalidate_ = false;
    bool stop_ = false;
    std::thread thread_;  // last: started once everything above exists
};

// The incremental run after a save with the pane open: the output directory brought up to date
// (the engine of `generate --incremental`) on a thread of its own, logging nothing. A save made
// while a run goes is not lost: another run follows the one going, from the latest snapshot.
class SaveRun {
  public:
    struct Outcome {
        bool ok = true;
        std::string error;
        long long milliseconds = 0;
        int pagesWritten = 0;
        int runs = 0;  // runs made since the last Wait
    };
    ~SaveRun();
    void Start(GenerationInput input);
    // Waits until no run goes or waits to go; the outcome of the last run.
    Outcome Wait();
    bool Running() const;

  private:
    void Loop();

    std::thread thread_;
    mutable std::mutex mutex_;
    std::optional<GenerationInput> pending_;
    bool running_ = false;
    Outcome outcome_;
};

}  // namespace velko
