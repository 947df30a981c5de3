// The page loop, one page after the other or with the pages computed ahead on worker threads.
//
// Computing a page reads the run's shared state, its own source (read before the loop), and
// files: its Markdown cache and whatever "**@import**" calls name, which substitution may even
// compose from variable values. An earlier page may write any of those files in the same run
// (its output, or the cache of a source that two nodes name), so a page computed ahead of the
// commits may have read a file too early. Every computed page therefore lists the files it read
// or looked for, and the loop keeps the keys of every file that the commits have written:
//  1. Workers compute pages in tree order, at most a window ahead of the commits.
//  2. The committing thread takes the results in tree order. When one of them read a file that
//     an earlier commit has written (or was writing at the time), the page is computed again
//     there and then: every earlier page is on disk, as in a run without workers.
//  3. The commit logs the page's lines and writes its files, adding their keys to the set.
// The copy pass needs no such care: it ends before the first page is computed. A file that a
// later page writes is read before that write in either mode.

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

#include "file_io.h"
#include "generation.h"

namespace velko::gen {

namespace {

// The source of page `node`: the one the tag step kept, or else read now into `scratch` (the
// tag step keeps sources up to a budget, and an incremental run reads only those it must). The
// read sets the node's own slot of `pageFiles` only, so the thread computing the page may do
// it while others compute theirs.
std::string_view SourceText(const Generation& g, std::vector<FileInfo>& pageFiles,
                            std::size_t node, std::string& scratch) {
    if (g.site.sourceLoaded[node]) return g.site.pageSources[node];
    try {
        ReadFileIfExists(g.context.ProjectFile(g.site.nodes[node].text), scratch,
                         &pageFiles[node]);
    } catch (const std::exception& error) {
        RethrowForNode(g.site.nodes[node].text, error);
    }
    return scratch;
}

// Pages are handed out in tree order; a window bounds how far computing may run ahead of the
// commits, so the results waiting in memory stay few. A worker that finds the window full waits
// until half of it is committed, and each side wakes the other only when that one waits: so the
// threads switch seldom, not once per page.
class ParallelPages {
  public:
    // Starts up to `workers` threads; fewer when the system will not start more (Workers()).
    ParallelPages(const Generation& g, std::vector<FileInfo>& pageFiles, std::vector<int> pages,
                  unsigned workers)
        : g_(g),
          pageFiles_(pageFiles),
          pages_(std::move(pages)),
          results_(pages_.size()),
          ready_(pages_.size(), 0),
          window_(4 * (std::size_t{workers} + 1)) {
        threads_.reserve(workers);
        try {
            for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            // No more threads to be had: the ones started carry on, and Take computes what they
            // have not taken.
        } catch (...) {
            Stop();
            throw;
        }
    }

    ~ParallelPages() { Stop(); }

    std::size_t Workers() const { return threads_.size(); }

    // The committing thread's key maker.
    FileKeyMaker& TakerKeys() { return takerKeys_; }

    // The result of the k-th page, computed here when no worker has taken it yet.
    PageResult Take(std::size_t k) {
        std::unique_lock lock(mutex_);
        while (!ready_[k]) {
            if (next_ < pages_.size() && next_ <= k + window_) {
                const std::size_t mine = next_++;
                lock.unlock();
                Compute(mine, takerKeys_);
                lock.lock();
                continue;
            }
            takerWaits_ = true;
            resultReady_.wait(lock);
            takerWaits_ = false;
        }
        committed_ = k + 1;
        if (idleWorkers_ > 0 && HalfWindowFree()) roomForWork_.notify_all();
        return std::move(results_[k]);
    }

  private:
    bool Done() const { return stop_ || next_ >= pages_.size(); }
    bool HalfWindowFree() const { return next_ + window_ / 2 <= committed_ + window_; }

    void Stop() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        roomForWork_.notify_all();
        for (std::thread& thread : threads_) thread.join();
        threads_.clear();
    }

    void Work() {
        FileKeyMaker maker;
        std::unique_lock lock(mutex_);
        for (;;) {
            if (!Done() && next_ >= committed_ + window_) {
                ++idleWorkers_;
                roomForWork_.wait(lock, [&] { return Done() || HalfWindowFree(); });
                --idleWorkers_;
            }
            if (Done()) return;
            const std::size_t mine = next_++;
            lock.unlock();
            Compute(mine, maker);
            lock.lock();
        }
    }

    void Compute(std::size_t k, FileKeyMaker& maker) {
        const int node = pages_[k];
        PageResult result;
        try {
            std::string scratch;
            result = ComputePage(g_, node, SourceText(g_, pageFiles_, node, scratch));
            AddFileKeys(maker, result);
        } catch (...) {  // out of memory on a worker: the committing thread tries again
            result = PageResult();
            result.unchecked = true;
        }
        std::lock_guard lock(mutex_);
        results_[k] = std::move(result);
        ready_[k] = 1;
        if (takerWaits_) resultReady_.notify_one();
    }

    const Generation& g_;
    std::vector<FileInfo>& pageFiles_;  // a worker sets the slot of the page it reads
    std::vector<int> pages_;
    std::vector<PageResult> results_;
    std::vector<char> ready_;
    std::mutex mutex_;
    std::condition_variable resultReady_;  // the committing thread waits for a result
    std::condition_variable roomForWork_;  // workers wait for room in the window
    const std::size_t window_;   // pages computed but not committed, at most (a few per thread)
    std::size_t next_ = 0;       // the next page to compute
    std::size_t committed_ = 0;  // pages taken by the committing thread
    bool takerWaits_ = false;
    FileKeyMaker takerKeys_;  // the committing thread's
    int idleWorkers_ = 0;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

// Frees a page source once its page is committed.
void DropSource(Generation& g, std::size_t node) {
    std::string().swap(g.site.pageSources[node]);
}

}  // namespace

void GenerateAllPages(Generation& g) {
    std::vector<int> pages;
    std::vector<char> compute(g.site.nodes.size(), 0);
    // Pages that share an output file (two nodes of one source, however spelled) overwrite each
    // other's page and Markdown cache: the file holds the last one's, so none of them is judged
    // alone; all are computed, and converted afresh (SharesFiles).
    std::unordered_map<std::string_view, int> pagesPerOutput;
    std::vector<std::size_t> outputOf(g.site.nodes.size(), 0);  // index into produced, plus one
    g.outcome.produced.reserve(g.outcome.produced.size() + g.site.nodes.size());
    for (std::size_t i = 0; i < g.site.nodes.size(); ++i) {
        if (!g.site.nodes[i].isPage || !StaysInsideOutput(g.site.nodes[i].text)) continue;
        g.outcome.produced.push_back(OutputKey(PageOutputName(g.site.nodes[i].text)));
        outputOf[i] = g.outcome.produced.size();
    }
    for (std::size_t i = 0; i < g.site.nodes.size(); ++i)
        if (outputOf[i] != 0) ++pagesPerOutput[g.outcome.produced[outputOf[i] - 1]];
    for (std::size_t i = 0; i < g.site.nodes.size(); ++i) {
        if (!g.site.nodes[i].isPage) continue;
        const int node = static_cast<int>(i);
        g.incremental.sharesFiles[i] =
            outputOf[i] != 0 && pagesPerOutput[g.outcome.produced[outputOf[i] - 1]] > 1;
        if (g.context.input.incremental && !g.incremental.sharesFiles[i] && PageUnchanged(g, node))
            continue;
        pages.push_back(node);
        compute[i] = 1;
    }

    const unsigned threads = g.context.Threads();
    std::unique_ptr<ParallelPages> parallel;
    if (threads > 1 && pages.size() > 1) {
        parallel = std::make_unique<ParallelPages>(g, g.site.pageFiles, pages, threads - 1);
        if (parallel->Workers() == 0) parallel.reset();
    }

    if (parallel) {
        WrittenFiles written;
        std::size_t k = 0;
        for (std::size_t i = 0; i < g.site.nodes.size(); ++i) {
            g.Step(static_cast<int>(i));
            if (!compute[i]) {
                RepeatSpanWarnings(g, static_cast<int>(i));
                continue;
            }
            const int node = static_cast<int>(i);
            PageResult result = parallel->Take(k++);
            if (result.unchecked || written.AnyOf(result.readKeys)) {
                std::string scratch;
                result = ComputePage(g, node, SourceText(g, g.site.pageFiles, i, scratch));
                AddFileKeys(parallel->TakerKeys(), result);
            }
            CommitPage(g, node, result, &written);
            DropSource(g, i);
        }
        return;
    }
    for (std::size_t i = 0; i < g.site.nodes.size(); ++i) {
        g.Step(static_cast<int>(i));
        if (!compute[i]) {
            RepeatSpanWarnings(g, static_cast<int>(i));
            continue;
        }
        std::string scratch;
        PageResult result =
            ComputePage(g, static_cast<int>(i), SourceText(g, g.site.pageFiles, i, scratch));
        CommitPage(g, static_cast<int>(i), result);
        DropSource(g, i);
    }
}

}  // namespace velko::gen
