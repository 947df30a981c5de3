// The link check: one walk over the output directory lists every file, then every page is read
// and tokenized once. A link is resolved against the file list (no system call per link, and
// each distinct link text is resolved once per directory); a "#fragment" is checked after all
// pages are read, against the hashed ids and names of its target page.

#include "link_check.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>

#include "file_io.h"
#include "html_scan.h"
#include "paths.h"
#include "percent_encode.h"
#include "site_facts.h"
#include "velko_error.h"

namespace velko::linkcheck {

namespace {

constexpr int kMissing = -1;
constexpr int kOutside = -2;
constexpr int kSelf = -3;  // the page the link is on (an empty address, or only a query)

// A 64-bit hash of a short text, a word at a time: the key of the link maps and the anchors'
// fingerprint (an anchor matches a fragment when their hashes are equal). Not the generator's
// HashBytes: that one mixes each word twice and the length apart, which for links a dozen bytes
// long costs 5 % of a check.
std::uint64_t HashText(std::string_view text) {
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    const char* p = text.data();
    const std::size_t size = text.size();
    const auto load64 = [](const char* at) {
        std::uint64_t word;
        std::memcpy(&word, at, sizeof word);
        return word;
    };
    const auto load32 = [](const char* at) {
        std::uint32_t word;
        std::memcpy(&word, at, sizeof word);
        return std::uint64_t{word};
    };
    std::uint64_t h = (size + 1) * kMultiplier;
    const auto mix = [&](std::uint64_t word) {
        h = (h ^ word) * kMultiplier;
        h ^= h >> 32;
    };
    if (size >= 8) {
        std::size_t i = 0;
        for (; i + 8 < size; i += 8) mix(load64(p + i));
        mix(load64(p + size - 8));  // the last 8 bytes, overlapping the previous word
    } else if (size >= 4) {
        mix(load32(p) | load32(p + size - 4) << 32);
    } else if (size > 0) {
        mix(std::uint64_t{static_cast<unsigned char>(p[0])} |
            std::uint64_t{static_cast<unsigned char>(p[size / 2])} << 8 |
            std::uint64_t{static_cast<unsigned char>(p[size - 1])} << 16);
    }
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 33);
}

struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return HashText(text); }
};
template <class Value>
using StringMap = std::unordered_map<std::string, Value, StringHash, std::equal_to<>>;

std::uint64_t AnchorKey(std::string_view anchor) {
    return HashText(anchor);
}

// What a link comes to, apart from its fragment.
struct LinkOutcome {
    int target = kSelf;  // a file, kMissing, kOutside or kSelf
    bool external = false;
    bool fragment = false;  // it has a "#"
};

// The outcome of each link text (as written) met in the pages of one directory: an open-address
// table of the texts, since one page's links are mostly another's too (a menu), and looking one
// up is then all the work a link costs.
class LinkMemo {
  public:
    const LinkOutcome* Find(std::string_view link, std::uint64_t hash) const {
        if (slots_.empty()) return nullptr;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = slots_[i];
            if (!slot.used) return nullptr;
            if (slot.hash == hash && slot.length == link.size() &&
                std::memcmp(keys_.data() + slot.offset, link.data(), link.size()) == 0)
                return &slot.outcome;
        }
    }

    // Adds a link that Find did not find.
    void Add(std::string_view link, std::uint64_t hash, const LinkOutcome& outcome) {
        if (2 * (count_ + 1) > slots_.size()) Grow();
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = hash & mask;
        while (slots_[i].used) i = (i + 1) & mask;
        slots_[i] = {hash, keys_.size(), link.size(), outcome, true};
        keys_.append(link);
        ++count_;
    }

  private:
    struct Slot {
        std::uint64_t hash = 0;
        std::size_t offset = 0;  // of the text in keys_
        std::size_t length = 0;
        LinkOutcome outcome;
        bool used = false;
    };

    void Grow() {
        std::vector<Slot> old(std::max<std::size_t>(64, 2 * slots_.size()));
        old.swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (!slot.used) continue;
            std::size_t i = slot.hash & mask;
            while (slots_[i].used) i = (i + 1) & mask;
            slots_[i] = slot;
        }
    }

    std::vector<Slot> slots_;  // a power of two in number, at most half used
    std::string keys_;         // the link texts one after the other
    std::size_t count_ = 0;
};

bool EndsWithIgnoringCase(std::string_view text, std::string_view lowerSuffix) {
    if (text.size() < lowerSuffix.size()) return false;
    const std::string_view tail = text.substr(text.size() - lowerSuffix.size());
    for (std::size_t i = 0; i < tail.size(); ++i) {
        const char c = tail[i] >= 'A' && tail[i] <= 'Z' ? static_cast<char>(tail[i] + 32) : tail[i];
        if (c != lowerSuffix[i]) return false;
    }
    return true;
}

bool IsPageName(std::string_view name) {
    return EndsWithIgnoringCase(name, ".html") || EndsWithIgnoringCase(name, ".htm");
}

// An address with a scheme ("https:", "mailto:", "data:") or a network path ("//host/...").
bool IsExternal(std::string_view link) {
    if (link.size() >= 2 && (link[0] == '/' || link[0] == '\\') &&
        (link[1] == '/' || link[1] == '\\')) {
        return true;
    }
    if (link.empty() || !((link[0] >= 'a' && link[0] <= 'z') || (link[0] >= 'A' && link[0] <= 'Z')))
        return false;
    for (std::size_t i = 1; i < link.size(); ++i) {
        const char c = link[i];
        if (c == ':') return true;
        const bool schemeChar = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!schemeChar) return false;
    }
    return false;
}

// A link as a browser reads an attribute value: leading and trailing blanks and control
// characters dropped, tabs and line breaks inside removed.
std::string_view TrimmedLink(std::string_view value, std::string& scratch) {
    while (!value.empty() && static_cast<unsigned char>(value.front()) <= 0x20)
        value.remove_prefix(1);
    while (!value.empty() && static_cast<unsigned char>(value.back()) <= 0x20)
        value.remove_suffix(1);
    bool inside = false;
    for (const char c : value) inside |= c == '\t' || c == '\n' || c == '\r';
    if (!inside) return value;
    scratch.clear();
    for (const char c : value) {
        if (c != '\t' && c != '\n' && c != '\r') scratch += c;
    }
    return scratch;
}

// Line numbers from byte offsets that mostly come in increasing order.
class LineCounter {
  public:
    explicit LineCounter(std::string_view page) : page_(page) {}
    int LineAt(std::size_t offset) {
        if (offset < position_) {
            position_ = 0;
            line_ = 1;
        }
        offset = std::min(offset, page_.size());
        line_ +=
            static_cast<int>(std::count(page_.begin() + static_cast<std::ptrdiff_t>(position_),
                                        page_.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
        position_ = offset;
        return line_;
    }

  private:
    std::string_view page_;
    std::size_t position_ = 0;
    int line_ = 1;
};

struct SiteFile {
    std::string path;       // relative to the output directory
    std::string directory;  // the directory part of `path`, without a final "/" ("" at the top)
    int directoryNumber = 0;  // the same directory as a number, 0 to Site::DirectoryCount() - 1
    bool page = false;
    // The keys of the page's ids and names: [anchorsBegin, anchorsEnd) of the anchors of the
    // worker that read it.
    int anchorsWorker = -1;
    std::size_t anchorsBegin = 0;
    std::size_t anchorsEnd = 0;
    bool anchorsSorted = false;  // sorted when a fragment first names the page
};

struct ReportLine {
    int file;
    int line;
    std::string text;
};

struct PendingFragment {
    int file;
    int line;
    std::string link;
    int target;
    std::string fragment;
};

// The files of the output directory, listed once; read-only while the pages are checked.
class Site {
  public:
    explicit Site(std::string root) : root_(std::move(root)) {
        rootFd_.Reset(::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!rootFd_.IsOpen()) {
            const int error = errno;
            throw VelkoError("cannot read the directory '" + root_ + "': " + SystemReason(error));
        }
        Walk("");
        std::sort(files.begin(), files.end(),
                  [](const SiteFile& a, const SiteFile& b) { return a.path < b.path; });
        for (std::size_t i = 0; i < files.size(); ++i)
            index_.emplace(files[i].path, static_cast<int>(i));
    }

    const std::string& Root() const { return root_; }
    // The output directory, open: pages are opened relative to it.
    int RootFd() const { return rootFd_.Get(); }
    int DirectoryCount() const { return directoryCount_; }

    // The file that `address` (no fragment, not empty) names from a page in `directory`.
    int Resolve(const std::string& directory, std::string_view address) const {
        std::string path = PercentDecoded(address.substr(0, address.find('?')));
        std::replace(path.begin(), path.end(), '\\', '/');
        std::string joined;
        bool namesDirectory = false;
        if (!ResolveBelowTop(directory, path, joined, namesDirectory)) return kOutside;
        // A directory stands for its index page, as a web server serves it.
        if (namesDirectory || joined.empty() || directories_.count(joined))
            joined = DirectoryIndexFile(joined);
        const auto found = index_.find(joined);
        return found == index_.end() ? kMissing : found->second;
    }

    std::vector<SiteFile> files;  // sorted by path

  private:
    // Lists the files and directories below `relative` (empty or ending in "/"). A directory that
    // a symbolic link makes its own ancestor is not entered again, so a loop ends.
    void Walk(const std::string& relative) {
        const std::string path = root_ + relative;
        struct stat info;
        if (::stat(path.c_str(), &info) != 0) return;
        const std::pair<dev_t, ino_t> identity{info.st_dev, info.st_ino};
        if (std::find(ancestors_.begin(), ancestors_.end(), identity) != ancestors_.end()) return;
        DIR* dir = ::opendir(path.c_str());
        if (!dir) {
            const int error = errno;
            throw VelkoError("cannot read the directory '" + path + "': " + SystemReason(error));
        }
        const int directoryNumber = directoryCount_++;
        std::vector<std::string> subdirectories;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            std::string child = relative + std::string(name);
            unsigned char type = entry->d_type;
            if (type == DT_LNK || type == DT_UNKNOWN) {
                struct stat target;
                if (::stat((root_ + child).c_str(), &target) != 0) continue;  // a dangling link
                type = S_ISDIR(target.st_mode)   ? DT_DIR
                       : S_ISREG(target.st_mode) ? DT_REG
                                                 : DT_UNKNOWN;
            }
            if (type == DT_DIR) {
                directories_.insert(child);
                subdirectories.push_back(child + "/");
            } else if (type == DT_REG) {
                SiteFile file;
                file.page = IsPageName(name);
                file.directory = relative.empty() ? "" : relative.substr(0, relative.size() - 1);
                file.directoryNumber = directoryNumber;
                file.path = std::move(child);
                files.push_back(std::move(file));
            }
        }
        ::closedir(dir);
        ancestors_.push_back(identity);
        for (const std::string& subdirectory : subdirectories) Walk(subdirectory);
        ancestors_.pop_back();
    }

    std::string root_;  // ends in "/"
    UniqueFd rootFd_;
    int directoryCount_ = 0;
    StringMap<int> index_;
    std::set<std::string, std::less<>> directories_;
    std::vector<std::pair<dev_t, ino_t>> ancestors_;  // of the directory being walked
};

// Checks pages one after the other; several workers share the pages of a run. A worker writes
// only the anchors of the pages it reads and its own results.
class PageWorker : public HtmlAttributeSink {
  public:
    PageWorker(Site& site, const LinkCheckOptions& options, int number, std::size_t pageShare)
        : site_(site),
          options_(options),
          number_(number),
          pageShare_(pageShare),
          resolved_(static_cast<std::size_t>(site.DirectoryCount())) {}

    void CheckPage(int file) {
        SiteFile& page = site_.files[static_cast<std::size_t>(file)];
        const std::string_view text = reader_.Read(site_.RootFd(), page.path, site_.Root());
        file_ = file;
        lines_ = LineCounter(text);
        known_ = &resolved_[static_cast<std::size_t>(page.directoryNumber)];
        page.anchorsWorker = number_;
        page.anchorsBegin = anchors.size();
        ScanHtml(text, *this);
        page.anchorsEnd = anchors.size();
        // Room for the anchors of the worker's share of pages, guessed from its first: the list
        // is not copied over and over as it grows (with a wrong guess it still grows as needed).
        // The guess is capped: a first page full of anchors says little about the others.
        if (result.pages == 0) {
            constexpr std::size_t kMostGuessed = std::size_t{1} << 20;
            anchors.reserve(
                std::min(kMostGuessed, anchors.size() * (pageShare_ + pageShare_ / 4 + 1)));
        }
        ++result.pages;
    }

    void Attribute(LinkAttribute kind, std::string_view value, std::size_t offset) override {
        if (kind == LinkAttribute::Id || kind == LinkAttribute::Name) {
            if (!value.empty()) anchors.push_back(AnchorKey(value));
        } else {
            CheckLink(value, offset);
        }
    }

    LinkCheckResult result;  // the counts
    std::vector<ReportLine> report;
    std::vector<PendingFragment> fragments;
    std::vector<std::uint64_t> anchors;  // of the pages this worker read, one after the other

  private:
    // What `value` (a link as written) comes to from a page in this directory.
    LinkOutcome WorkOut(std::string_view value) {
        const std::string_view link = TrimmedLink(value, scratch_);
        LinkOutcome outcome;
        if (IsExternal(link)) {
            outcome.external = true;
            return outcome;
        }
        const std::size_t hash = link.find('#');
        outcome.fragment = hash != std::string_view::npos;
        const std::string_view address = link.substr(0, hash);
        if (!address.empty() && address.front() != '?') {
            outcome.target =
                site_.Resolve(site_.files[static_cast<std::size_t>(file_)].directory, address);
        }
        return outcome;
    }

    void CheckLink(std::string_view value, std::size_t offset) {
        const std::uint64_t key = HashText(value);
        LinkOutcome outcome;
        if (const LinkOutcome* known = known_->Find(value, key)) {
            outcome = *known;
        } else {
            outcome = WorkOut(value);
            known_->Add(value, key, outcome);
        }
        if (outcome.external) {
            ++result.externalLinks;
            if (options_.listExternal) {
                Report(lines_.LineAt(offset),
                       "external link \"" + std::string(TrimmedLink(value, scratch_)) + "\"");
            }
            return;
        }
        ++result.internalLinks;
        const int target = outcome.target == kSelf ? file_ : outcome.target;
        if (target == kMissing || target == kOutside) {
            ++result.broken;
            Report(lines_.LineAt(offset),
                   "broken link \"" + std::string(TrimmedLink(value, scratch_)) + "\" (" +
                       (target == kMissing ? "no such file" : "outside the output directory") +
                       ")");
            return;
        }
        if (!outcome.fragment || !site_.files[static_cast<std::size_t>(target)].page) return;
        const std::string_view link = TrimmedLink(value, scratch_);
        const std::size_t hash = link.find('#');
        std::string fragment = PercentDecoded(link.substr(hash + 1));
        // An empty fragment and "top" scroll to the top of the page without an anchor.
        if (fragment.empty() || (fragment.size() == 3 && EndsWithIgnoringCase(fragment, "top")))
            return;
        fragments.push_back(
            {file_, lines_.LineAt(offset), std::string(link), target, std::move(fragment)});
    }

    void Report(int line, std::string message) {
        report.push_back({file_, line, std::move(message)});
    }

    Site& site_;
    const LinkCheckOptions& options_;
    const int number_;
    const std::size_t pageShare_;  // about how many pages it will check
    int file_ = 0;
    ReadBuffer reader_;  // holds the page being checked
    LineCounter lines_{std::string_view()};
    // Per page directory (by number): what each link text comes to (worked out once per worker).
    std::vector<LinkMemo> resolved_;
    LinkMemo* known_ = nullptr;
    std::string scratch_;
};

LinkCheckResult CheckSite(Site& site, const LinkCheckOptions& options) {
    std::vector<int> pages;
    for (std::size_t i = 0; i < site.files.size(); ++i) {
        if (site.files[i].page) pages.push_back(static_cast<int>(i));
    }
    // Reading and tokenizing dominate: the pages are shared out to one worker per core this
    // process may run on.
    unsigned cores = std::thread::hardware_concurrency();
    cpu_set_t allowed;
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        cores = static_cast<unsigned>(CPU_COUNT(&allowed));
    cores = std::max(1u, cores);
    const std::size_t workerCount =
        std::min<std::size_t>({cores, 8, std::max<std::size_t>(1, pages.size() / 64)});
    std::vector<std::unique_ptr<PageWorker>> workers;
    for (std::size_t i = 0; i < workerCount; ++i) {
        workers.push_back(std::make_unique<PageWorker>(site, options, static_cast<int>(i),
                                                       pages.size() / workerCount + 1));
    }
    std::atomic<std::size_t> next{0};
    std::mutex errorMutex;
    std::exception_ptr error;
    const auto work = [&](PageWorker& worker) {
        try {
            for (std::size_t i = next++; i < pages.size(); i = next++) worker.CheckPage(pages[i]);
        } catch (...) {
            const std::lock_guard<std::mutex> lock(errorMutex);
            if (!error) error = std::current_exception();
            next = pages.size();
        }
    };
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < workers.size(); ++i)
        threads.emplace_back(work, std::ref(*workers[i]));
    work(*workers[0]);
    for (std::thread& thread : threads) thread.join();
    if (error) std::rethrow_exception(error);

    LinkCheckResult result;
    std::vector<ReportLine> report;
    for (const std::unique_ptr<PageWorker>& worker : workers) {
        result.pages += worker->result.pages;
        result.internalLinks += worker->result.internalLinks;
        result.externalLinks += worker->result.externalLinks;
        result.broken += worker->result.broken;
        std::move(worker->report.begin(), worker->report.end(), std::back_inserter(report));
        // Fragments are checked once every page's anchors are known.
        for (PendingFragment& pending : worker->fragments) {
            SiteFile& target = site.files[static_cast<std::size_t>(pending.target)];
            std::vector<std::uint64_t>& pool =
                workers[static_cast<std::size_t>(target.anchorsWorker)]->anchors;
            const auto begin = pool.begin() + static_cast<std::ptrdiff_t>(target.anchorsBegin);
            const auto end = pool.begin() + static_cast<std::ptrdiff_t>(target.anchorsEnd);
            if (!target.anchorsSorted) {
                std::sort(begin, end);
                target.anchorsSorted = true;
            }
            if (std::binary_search(begin, end, AnchorKey(pending.fragment))) continue;
            ++result.broken;
            report.push_back({pending.file, pending.line,
                              "broken link \"" + pending.link + "\" (no such anchor)"});
        }
    }
    std::stable_sort(report.begin(), report.end(), [](const ReportLine& a, const ReportLine& b) {
        return a.file != b.file ? a.file < b.file : a.line < b.line;
    });
    for (const ReportLine& line : report) {
        result.lines.push_back(site.files[static_cast<std::size_t>(line.file)].path + ":" +
                               std::to_string(line.line) + ": " + line.text);
    }
    return result;
}

}  // namespace

LinkCheckResult CheckSiteLinks(const std::string& outputDir, const LinkCheckOptions& options) {
    std::string root = outputDir;
    if (root.empty() || root.back() != '/') root += '/';
    const std::string path = root.size() > 1 ? root.substr(0, root.size() - 1) : root;
    if (FileExists(path)) throw VelkoError("the output directory '" + root + "' is a file");
    if (!DirectoryExists(path)) {
        throw VelkoError("the output directory '" + root +
                         "' does not exist: generate the site first");
    }
    Site site(std::move(root));
    return CheckSite(site, options);
}

std::string LinkCheckSummary(const LinkCheckResult& result) {
    return std::to_string(result.pages) + (result.pages == 1 ? " page, " : " pages, ") +
           std::to_string(result.internalLinks) + " internal links, " +
           std::to_string(result.externalLinks) + " external links (not fetched), " +
           std::to_string(result.broken) + " broken";
}

}  // namespace velko::linkcheck
