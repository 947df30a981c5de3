// The page loop, one page after the other or with the pages computed on worker threads.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>
#include <thread>

#include "generation.h"

namespace velko::gen {

namespace {

constexpr std::string_view kImport = "**@import**";

bool Mentions(std::string_view text, std::string_view what) {
    return text.find(what) != std::string_view::npos;
}

// Computing a page reads only the snapshot, its own source and its own Markdown cache, unless an
// "**@import**" call reads some other file, which an earlier page may just have written, or two
// page nodes name the same source file and so share one cache. In those cases the pages are made
// one after the other.
bool PagesAreIndependent(const Generation& g, const std::vector<int>& pages) {
    for (const std::string& line : g.templateLines)
        if (Mentions(line, kImport)) return false;
    for (const std::string& line : g.globals)
        if (Mentions(line, kImport)) return false;
    std::set<std::pair<unsigned long long, unsigned long long>> files;  // device, inode
    for (int page : pages) {
        if (Mentions(g.pageSources[page], kImport)) return false;
        const FileInfo& file = g.pageFiles[page];
        if (!files.insert({file.device, file.inode}).second) return false;
    }
    return true;
}

// Pages are handed out in tree order; `window` bounds how far computing may run ahead of the
// commits, so the results waiting in memory stay few.
class ParallelPages {
  public:
    ParallelPages(Generation& g, std::vector<int> pages, unsigned workers)
        : g_(g), pages_(std::move(pages)), results_(pages_.size()), ready_(pages_.size(), 0) {
        for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { Work(); });
    }

    ~ParallelPages() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        for (std::thread& thread : threads_) thread.join();
    }

    // The result of the k-th page, computed here when no worker has taken it yet.
    PageResult Take(std::size_t k) {
        std::unique_lock lock(mutex_);
        while (!ready_[k]) {
            if (next_ < pages_.size() && next_ <= k + kWindow) {
                const std::size_t mine = next_++;
                lock.unlock();
                Compute(mine);
                lock.lock();
                continue;
            }
            changed_.wait(lock);
        }
        committed_ = k + 1;
        changed_.notify_all();
        return std::move(results_[k]);
    }

  private:
    static constexpr std::size_t kWindow = 64;

    void Work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] {
                return stop_ || next_ >= pages_.size() || next_ < committed_ + kWindow;
            });
            if (stop_ || next_ >= pages_.size()) return;
            const std::size_t mine = next_++;
            lock.unlock();
            Compute(mine);
            lock.lock();
        }
    }

    void Compute(std::size_t k) {
        const int node = pages_[k];
        PageResult result = ComputePage(g_, node, std::move(g_.pageSources[node]));
        std::lock_guard lock(mutex_);
        results_[k] = std::move(result);
        ready_[k] = 1;
        changed_.notify_all();
    }

    Generation& g_;
    std::vector<int> pages_;
    std::vector<PageResult> results_;
    std::vector<char> ready_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t next_ = 0;       // the next page to compute
    std::size_t committed_ = 0;  // pages taken by the committing thread
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace

void GenerateAllPages(Generation& g) {
    std::vector<int> pages;
    for (std::size_t i = 0; i < g.nodes.size(); ++i)
        if (g.nodes[i].isPage) pages.push_back(static_cast<int>(i));

    unsigned threads = g.input.threads;
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    if (threads > 1 && pages.size() > 1 && PagesAreIndependent(g, pages)) {
        ParallelPages parallel(g, pages, threads - 1);
        std::size_t k = 0;
        for (std::size_t i = 0; i < g.nodes.size(); ++i) {
            g.Step(static_cast<int>(i));
            if (!g.nodes[i].isPage) continue;
            PageResult result = parallel.Take(k++);
            CommitPage(g, static_cast<int>(i), result);
        }
        return;
    }
    for (std::size_t i = 0; i < g.nodes.size(); ++i) {
        g.Step(static_cast<int>(i));
        if (!g.nodes[i].isPage) continue;
        PageResult result = ComputePage(g, static_cast<int>(i), std::move(g.pageSources[i]));
        CommitPage(g, static_cast<int>(i), result);
    }
}

}  // namespace velko::gen
