// The preview pane's logic: the page shown, its request, the worker, errors, links and the
// incremental run after a save.

#include "preview_session.h"

#include <chrono>
#include <exception>
#include <system_error>
#include <utility>
#include <vector>

#include "editor_texts.h"
#include "format_settings.h"
#include "line_list.h"
#include "settings.h"
#include "file_io.h"
#include "site_facts.h"

namespace velko {

namespace {

// "." segments and doubled slashes removed; false when a ".." segment would leave the top.
bool NormalizeBelow(const std::string& path, std::string& normal) {
    // Builds the path segment by segment, a ".." taking back the one before it: "/dir/./a//b.html"
    // gives "dir/a/b.html", while "/a/../../b" fails at its second "..". `path` is read again
    // after `normal` is cleared, so the two must be different strings; on failure `normal` keeps
    // its old value.
    std::vector<std::string> segments;
    std::size_t pos = 0;
    // "<=" lets an empty path and the end after a final slash count as one empty segment, which is
    // skipped below.
    while (pos <= path.size()) {
        std::size_t end = path.find('/', pos);
        if (end == std::string::npos) end = path.size();
        const std::string segment = path.substr(pos, end - pos);
        if (segment == "..") {
            if (segments.empty()) return false;
            segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        pos = end + 1;
    }
    normal.clear();
    for (const std::string& segment : segments) {
        if (!normal.empty()) normal += '/';
        normal += segment;
    }
    // The final slash is kept because NodeForOutput reads it as the folder's "index.html"; "/"
    // alone gives "", which means the same there.
    if (!path.empty() && path.back() == '/' && !normal.empty()) normal += '/';
    return true;
}

// One pass over the source, so the "&" of an entity just put in is not escaped again: "a<b"
// becomes "a&lt;b".
std::string EscapeHtml(std::string_view text) {
    std::string escaped;
    for (char c : text) {
        switch (c) {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '"': escaped += "&quot;"; break;
            default: escaped += c;
        }
    }
    return escaped;
}

}  // namespace

NodeId ShownPage::Follow(const PageTree& tree, NodeId selected) {
    if (IsPageNode(tree, selected)) {
        page_ = selected;
    } else if (!IsPageNode(tree, page_)) {
        // No page shown yet: the first page of the tree.
        page_ = kNoNode;
        // The second condition ends the walk at the first page found, so tree order decides.
        for (NodeId id = tree.First(); id != kNoNode && page_ == kNoNode; id = tree.Next(id))
            if (IsPageNode(tree, id)) page_ = id;
    }
    return page_;
}

PagePreviewRequest MakePreviewRequest(const ProjectData& project, const std::string& repoDir,
                                      NodeId page, const std::string& currentFile,
                                      const std::string& editorText, bool editorModified,
                                      std::time_t now) {
    PagePreviewRequest request;
    GenerationInput& input = request.input;
    input.projectDir = project.dir;
    input.tree = project.tree;
    input.preferences = project.preferences;
    input.repoDir = repoDir;
    input.generationTime = now;
    input.format = FormatSettings::FromProcessLocale();
    input.threads = 0;
    request.node = page;
    // The bytes a save would write.
    if (editorModified && !currentFile.empty())
        request.unsaved[currentFile] = FromEditorText(editorText);
    return request;
}

NodeId NodeForOutput(const PageTree& tree, std::string outputName) {
    // "" becomes "index.html" and "dir/" becomes "dir/index.html". The name is otherwise compared
    // as it is, so it must already be in the form OutputNameOfPath gives.
    if (outputName.empty() || outputName.back() == '/') outputName += "index.html";
    for (NodeId id = tree.First(); id != kNoNode; id = tree.Next(id)) {
        const std::string& text = tree.Text(id);
        if (!HasPageExtension(text) || !StaysInsideOutput(text)) continue;
        std::string name;
        // The page's own output name is normalized too, so a node written as "./a" and a link to
        // "a" can meet; when two nodes write the same name, the first in tree order wins.
        if (NormalizeBelow(PageOutputName(text), name) && name == outputName) return id;
    }
    return kNoNode;
}

std::optional<std::string> OutputNameOfPath(const std::string& path) {
    std::string name;
    if (!NormalizeBelow(path, name)) return std::nullopt;
    return name;
}

std::string PageWithError(const PagePreviewResult& error, const std::string& lastGoodHtml) {
    std::string where = error.errorFile;
    if (!where.empty() && error.errorLine > 0) where += ", line " + std::to_string(error.errorLine);
    std::string box =
        "<div id=\"velko-preview-error\" style=\"position:sticky;top:0;z-index:2147483647;"
        "margin:0;padding:8px 12px;background:#fde8e8;color:#8a1010;border-bottom:2px solid "
        "#c62828;font:13px sans-serif;white-space:pre-wrap\"><b>";
    box += EscapeHtml(where.empty() ? std::string("Preview") : where);
    box += "</b>: ";
    // The message is escaped like the place, so markup quoted in an error shows as text.
    box += EscapeHtml(error.error);
    box += "</div>";
    if (lastGoodHtml.empty()) return "<!DOCTYPE html><html><body style=\"margin:0\">" + box +
                                     "</body></html>";
    // After the opening body tag when there is one, else at the start.
    std::string page = lastGoodHtml;
    std::size_t at = 0;
    // The search runs on the lower-case text but the insertion on `page`, so both must have the
    // same length and offsets.
    const std::string lower = AsciiLower(page);
    for (std::size_t body = lower.find("<body"); body != std::string::npos;
         body = lower.find("<body", body + 1)) {
        // Only a ">" or white space after "<body" ends the tag name, so a longer name such as
        // "<bodyx" is passed over. A page that stops right after "<body" finds no ">" and gets the
        // box at its start.
        const char after = body + 5 < lower.size() ? lower[body + 5] : '>';
        if (after != '>' && after != ' ' && after != '\t' && after != '\n' && after != '\r')
            continue;
        const std::size_t close = lower.find('>', body);
        if (close != std::string::npos) at = close + 1;
        break;
    }
    page.insert(at, box);
    return page;
}

double CaretShare(int caretLine, int lineCount) {
    if (lineCount <= 1 || caretLine <= 0) return 0.0;
    if (caretLine >= lineCount - 1) return 1.0;
    return static_cast<double>(caretLine) / static_cast<double>(lineCount - 1);
}

PreviewWorker::PreviewWorker(Done done) : done_(std::move(done)) {
    thread_ = std::thread([this] { Run(); });
}

PreviewWorker::~PreviewWorker() {
    {
        // The flag changes under the mutex so that Run cannot check it, miss the wake-up and then
        // sleep for good. A waiting request is dropped, but the page being made is finished and
        // handed to done_ before the join returns, so done_ must not wait for the destroying
        // thread.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void PreviewWorker::Request(PagePreviewRequest request) {
    {
        std::lock_guard lock(mutex_);
        // A request overwritten here gets no done_ call.
        pending_ = std::move(request);
    }
    wake_.notify_all();
}

void PreviewWorker::Invalidate() {
    std::lock_guard lock(mutex_);
    // Just a flag: Run takes it along with the next request, and several calls before that count
    // as one.
    invalidate_ = true;
}

void PreviewWorker::WaitIdle() {
    std::unique_lock lock(mutex_);
    // busy_ falls after done_ has returned, so this covers the callback as well; called from
    // inside done_ it would wait forever.
    idle_.wait(lock, [&] { return !busy_ && !pending_; });
}

PagePreviewResult PreviewWorker::GenerateNow(const PagePreviewRequest& request) {
    // Shares computing_ with Run so that two pages are not generated at once, and leaves mutex_
    // free, so Request does not block meanwhile. A failure comes back in `error`, as from Run.
    std::lock_guard computing(computing_);
    try {
        return preview_.Generate(request);
    } catch (const std::exception& error) {
        PagePreviewResult result;
        result.error = error.what();
        return result;
    }
}

int PreviewWorker::Preparations() {
    WaitIdle();
    std::lock_guard lock(mutex_);
    return preview_.Preparations();
}

void PreviewWorker::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // stop_ is looked at first, so stopping wins over a waiting request.
        wake_.wait(lock, [&] { return stop_ || pending_.has_value(); });
        if (stop_) return;
        PagePreviewRequest request = std::move(*pending_);
        // A moved-from optional still counts as filled; without the reset the loop would run the
        // emptied request again. busy_ is set under the same lock, so WaitIdle sees no idle gap
        // between the two.
        pending_.reset();
        busy_ = true;
        const bool invalidate = std::exchange(invalidate_, false);
        // Released while the page is made and delivered, so that a newer request can be stored
        // meanwhile.
        lock.unlock();
        if (invalidate) preview_.Invalidate();
        PagePreviewResult result;
        try {
            std::lock_guard computing(computing_);
            result = preview_.Generate(request);
        } catch (const std::exception& error) {
            result.error = error.what();
        }
        try {
            done_(request, std::move(result));
        } catch (...) {
            // The pane is going away; nothing is left to show the page in.
        }
        lock.lock();
        busy_ = false;
        idle_.notify_all();
    }
}

namespace {

class SilentRun : public GenerationObserver {
  public:
    void Log(const std::string&) override {}
};

}  // namespace

SaveRun::~SaveRun() {
    // A std::thread destroyed while joinable ends the program, so the last run, and one waiting
    // behind it, is finished first.
    Wait();
}

void SaveRun::Start(GenerationInput input) {
    input.incremental = true;
    std::lock_guard lock(mutex_);
    pending_ = std::move(input);
    if (running_) return;  // the run going starts the next one when it ends
    // The old thread cleared running_ under this mutex as its last use of it, so joining with the
    // mutex held cannot deadlock. The join is needed because assigning to a joinable thread ends
    // the program.
    if (thread_.joinable()) thread_.join();
    running_ = true;
    try {
        thread_ = std::thread([this] { Loop(); });
    } catch (const std::system_error&) {
        running_ = false;
        pending_.reset();
        outcome_.ok = false;
        outcome_.error = "no thread for the incremental run";
    }
}

void SaveRun::Loop() {
    std::unique_lock lock(mutex_);
    // The check for a waiting input and the clearing of running_ happen under one hold of the
    // lock. A Start therefore either sees running_ and has its input picked up here, or finds it
    // false and begins a new thread.
    while (pending_) {
        const GenerationInput input = std::move(*pending_);
        pending_.reset();
        lock.unlock();
        Outcome outcome;
        const auto start = std::chrono::steady_clock::now();
        try {
            SilentRun observer;
            GenerationResult result;
            GenerateSite(input, observer, &result);
            outcome.pagesWritten = result.pagesWritten;
        } catch (const std::exception& error) {
            outcome.ok = false;
            outcome.error = error.what();
        }
        outcome.milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - start)
                                   .count();
        lock.lock();
        // Read after the lock is back, since Wait may have set the count to 0 during the run.
        outcome.runs = outcome_.runs + 1;
        outcome_ = std::move(outcome);
    }
    running_ = false;
}

SaveRun::Outcome SaveRun::Wait() {
    std::thread finished;
    {
        std::lock_guard lock(mutex_);
        // The thread is taken out under the lock but joined without it, because Loop needs the
        // mutex to finish.
        finished.swap(thread_);
    }
    if (finished.joinable()) finished.join();
    std::lock_guard lock(mutex_);
    Outcome outcome = outcome_;
    outcome_.runs = 0;
    return outcome;
}

bool SaveRun::Running() const {
    std::lock_guard lock(mutex_);
    return running_;
}

}  // namespace velko
