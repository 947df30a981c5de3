// The Generate pipeline: the global steps in their fixed order. Navigation, the copy-and-div
// pass and the page steps live in their own files.

#include "generator.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <iterator>
#include <system_error>
#include <thread>

#include "call_parts.h"
#include "file_io.h"
#include "generation.h"
#include "velko_error.h"

namespace velko {

namespace gen {

SourceTags ReadSourceTags(std::string_view text) {
    static constexpr std::string_view kPageName = "*pagename*";
    static constexpr std::string_view kHidden = "*_hidden_*";
    SourceTags tags;
    bool havePageName = false;
    bool haveHidden = false;
    std::size_t pos = 0;
    while (pos < text.size() && !(havePageName && haveHidden)) {
        std::size_t end = pos;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
        const std::string_view line = text.substr(pos, end - pos);
        const std::size_t equals = line.find('=');
        if (equals != std::string_view::npos) {
            const std::string_view name = line.substr(0, equals);
            if (!havePageName && EqualsIgnoreCase(name, kPageName)) {
                tags.pageName = line.substr(equals + 1);
                havePageName = true;
            } else if (!haveHidden && EqualsIgnoreCase(name, kHidden)) {
                tags.hidden = line.substr(equals + 1);
                haveHidden = true;
            }
        }
        pos = end + 1;
        if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++pos;
    }
    return tags;
}

}  // namespace gen

namespace {

using gen::Generation;

// Two sorted lists of file names as one sorted list, each name once.
std::vector<std::string> SortedUnion(const std::vector<std::string>& a,
                                     const std::vector<std::string>& b) {
    std::vector<std::string> both;
    both.reserve(a.size() + b.size());
    std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(both));
    both.erase(std::unique(both.begin(), both.end()), both.end());
    return both;
}

// Step 4: OUT is created one level deep; its parent must exist.
void CreateOutputDirectory(Generation& g) {
    if (DirectoryExists(g.context.outPath)) {
        g.site.outExisted = true;
        return;
    }
    if (::mkdir(g.context.outPath.c_str(), 0777) != 0) {
        const int error = errno;
        throw VelkoError("cannot create the output directory '" + g.context.outPath +
                         "' (output_dir in preferences.list): " + SystemReason(error));
    }
    g.Log("G: directory " + g.context.out + " created");
}

// Steps 6 and 7: "variables.list", then the repository's variables.repo.
void LoadUserVariables(Generation& g) {
    g.Log("G:   load global vars \u2026");
    g.site.globals.clear();
    const std::string variablesFile = g.context.ProjectFile("variables.list");
    g.outcome.NoteRead(variablesFile);
    if (!g.context.InputExists(variablesFile)) return;
    g.context.LoadInput(variablesFile, g.site.globals);
    if (AsciiLower(g.site.globals.Value("#no_repo_vars#")) != "true") {
        const std::string repoFile = g.context.input.repoDir + "variables.repo";
        g.outcome.NoteRead(repoFile);
        if (g.context.InputExists(repoFile)) {
            g.Log("G:   \u2026 repo vars added");
            LineList repoLines;
            g.context.LoadInput(repoFile, repoLines);
            g.site.globals.insert(g.site.globals.end(), std::make_move_iterator(repoLines.begin()),
                                  std::make_move_iterator(repoLines.end()));
        }
    }
    g.Log("G:   \u2026 variables added");
    g.Log("G:   \u2026 done");
}

// A file changed within this time before a run started may share its stamp with the version
// that run read (file times move in clock ticks, and some file systems keep whole seconds): its
// stamp is not trusted, the file is read.
constexpr long long kStampTrustMarginNs = 2'000'000'000LL;

// An incremental run takes a page source's name, hidden tag and hash from the last run's record
// without reading the file, when the file's stamp is the recorded one and old enough to trust.
bool TakeTagsFromRecord(Generation& g, std::size_t i, bool& exists) {
    const gen::PageRecord* last = g.incremental.lastRecords[i];
    exists = true;
    if (!g.context.input.incremental || last == nullptr) return false;
    const long long trustedBefore = g.incremental.previous.runStartNs - kStampTrustMarginNs;
    gen::FileStamp stamp = last->sourceStamp;
    // A file the caller saw no change of is as the state recorded it.
    const bool vouched =
        g.context.input.changedFiles && stamp.modTimeNs < trustedBefore &&
        g.incremental.changedFiles.count(g.context.ProjectFile(g.site.nodes[i].text)) == 0;
    if (!vouched) {
        if (!gen::StampFile(g.site.nodes[i].text, stamp, g.incremental.projectDirFd.Get())) {
            exists = false;
            return true;
        }
        if (!(stamp == last->sourceStamp) || stamp.modTimeNs >= trustedBefore) return false;
    }
    gen::PageRecord& now = g.incremental.records[i];
    now.sourceStamp = stamp;
    now.sourceHash = last->sourceHash;
    now.pageName = last->pageName;
    now.hidden = last->hidden;
    long long seconds = stamp.modTimeNs / 1'000'000'000LL;
    if (stamp.modTimeNs < 0 && stamp.modTimeNs % 1'000'000'000LL != 0) --seconds;
    g.site.pageFiles[i].modTime = static_cast<std::time_t>(seconds);
    g.site.pageFiles[i].inode = stamp.inode;
    return true;
}

// Reads the source of page node `i` (or takes its tags from the last run's record) into the
// node's own slots: whether it is a page, its text, stamp, hash and tags. Touches nothing that
// another node's call touches, so the nodes may be read on several threads.
void ReadPageSource(Generation& g, std::size_t i, std::atomic<std::size_t>& keptBytes) {
    gen::SiteNode& node = g.site.nodes[i];
    gen::PageRecord& record = g.incremental.records[i];
    // The record of the text's first page tells the source's stamp and tags (a second node of
    // the text reads the same file); the key gets the number of earlier pages of the text once
    // the page is known to exist (PageNames counts them).
    g.incremental.lastRecords[i] = g.incremental.previous.Find(node.text + "\n0");
    record.key = node.text;
    bool exists = true;
    if (TakeTagsFromRecord(g, i, exists)) {
        node.isPage = exists;
        return;
    }
    try {
        node.isPage = g.context.ReadInput(g.context.ProjectFile(node.text), g.site.pageSources[i],
                                          &g.site.pageFiles[i]);
    } catch (const std::exception& error) {
        gen::RethrowForNode(node.text, error);
    }
    if (!node.isPage) return;
    g.site.sourceLoaded[i] = 1;
    record.sourceStamp = gen::StampOf(g.site.pageFiles[i]);
    record.sourceHash = gen::HashBytes(g.site.pageSources[i]);
    gen::SourceTags tags = gen::ReadSourceTags(g.site.pageSources[i]);
    record.pageName = std::move(tags.pageName);
    record.hidden = std::move(tags.hidden);
    // Beyond the budget the source goes again: the page step reads it when the page's turn
    // comes, so a large site never holds all its sources at once.
    const std::size_t size = g.site.pageSources[i].size();
    if (keptBytes.fetch_add(size, std::memory_order_relaxed) + size >
        g.context.input.keptSourceBytes) {
        keptBytes.fetch_sub(size, std::memory_order_relaxed);
        std::string().swap(g.site.pageSources[i]);
        g.site.sourceLoaded[i] = 0;
    }
}

// Runs ReadPageSource for the ".source" nodes on `threads` threads. The first error in tree
// order is raised, as reading one node after the other would raise it.
void ReadPageSources(Generation& g, unsigned threads) {
    std::vector<std::size_t> pages;
    for (std::size_t i = 0; i < g.site.nodes.size(); ++i)
        if (HasPageExtension(g.site.nodes[i].text)) pages.push_back(i);
    std::vector<std::exception_ptr> errors(pages.size());
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> keptBytes{0};
    const auto work = [&] {
        // Nodes are taken in small runs: one atomic step per node would cost more than a
        // source held in the page cache takes to read.
        constexpr std::size_t kRun = 16;
        for (std::size_t start; (start = next.fetch_add(kRun)) < pages.size();) {
            for (std::size_t k = start; k < std::min(start + kRun, pages.size()); ++k) {
                try {
                    ReadPageSource(g, pages[k], keptBytes);
                } catch (...) {
                    errors[k] = std::current_exception();
                }
            }
        }
    };
    std::vector<std::thread> helpers;
    if (pages.size() >= 64) {
        for (unsigned t = 1; t < threads; ++t) {
            try {
                helpers.emplace_back(work);
            } catch (const std::system_error&) {
                break;  // no more threads to be had: the others share the nodes
            }
        }
    }
    work();
    for (std::thread& helper : helpers) helper.join();
    for (const std::exception_ptr& error : errors)
        if (error) std::rethrow_exception(error);
}

// Step 9: pages, their names and hidden marks. A page is a ".source" node whose file exists;
// each page source is read here and kept, with its time, for the page steps, as far as the
// budget goes (an incremental run reads only the sources that changed since the last run).
void TagPages(Generation& g) {
    g.Log("G:     tag hidden sources \u2026");
    ReadPageSources(g, g.context.Threads());
    for (std::size_t i = 0; i < g.site.nodes.size(); ++i) {
        gen::SiteNode& node = g.site.nodes[i];
        if (!HasPageExtension(node.text)) continue;
        g.outcome.NoteRead(g.context.ProjectFile(node.text));
        gen::PageRecord& record = g.incremental.records[i];
        if (!node.isPage) {
            record.key.clear();
            g.context.observer.Warning(g.context.ProjectFile(node.text), 0,
                                       "no such file: this node of the tree gives no page");
            continue;
        }
        if (g.site.keepTags) g.site.tags[i] = {record.pageName, record.hidden};
        const int earlier = g.site.pageNames.Add(node.text, record.pageName);
        record.key += "\n" + std::to_string(earlier);
        if (earlier > 0) g.incremental.lastRecords[i] = g.incremental.previous.Find(record.key);
        node.hidden = node.firstChild < 0 && AsciiLower(record.hidden) == "true";
    }
}

// Steps 8 to 13: the generated global variables.
void GenerateGlobalVariables(Generation& g) {
    g.Log("G:   generate global vars \u2026");
    TagPages(g);
    g.incremental.navigationHash = gen::NavigationHash(g.context.prefs, g.site, g.incremental);
    g.Log("G:     menu, sitemap \u2026");
    gen::MenuAndSitemap navigation = gen::BuildMenuAndSitemap(g);
    const double now = DayNumberFromTime(g.context.input.generationTime);
    g.site.globals.push_back("**menu**=" + navigation.menu.Text());
    g.site.globals.push_back("**sitemap**=" + navigation.sitemap.Text());
    g.site.globals.push_back("**gendate**=" + FormatDayNumber(now, g.context.input.format));
    for (const calls::BuiltinFunction& function : calls::BuiltinFunctions())
        g.site.globals.push_back(std::string(function.name) + "=");
    g.Log("G:  \u2026 global vars created");

    const std::string referenceFile = g.context.ProjectFile("reference.list");
    g.outcome.NoteRead(referenceFile);
    if (g.context.InputExists(referenceFile)) {
        g.Log("G:   insert references to global vars \u2026");
        LineList references;
        g.context.LoadInput(referenceFile, references);
        gen::AddReferenceVariables(g.site, references);
        g.Log("G:   \u2026 done");
    }
}

// Steps 14 to 16.
bool LoadTemplateAndSideFiles(Generation& g) {
    g.Log("G:   copy files and load divs\u2026");
    g.site.templateLines.clear();
    const std::string templateFile = g.context.ProjectFile(g.context.prefs.templateName);
    g.outcome.NoteRead(templateFile);
    const bool haveTemplate = g.context.InputExists(templateFile);
    if (haveTemplate) {
        g.context.LoadInput(templateFile, g.site.templateLines);
        g.Log("G:   \u2026 template loaded");
    } else if (std::any_of(g.site.nodes.begin(), g.site.nodes.end(),
                           [](const gen::SiteNode& node) { return node.isPage; })) {
        g.context.observer.Warning(templateFile, 0,
                                   "no such file: without the template (template_name in "
                                   "preferences.list) no page is written");
    }
    gen::CopyFilesAndInsertDivs(g);
    g.Log("G:   \u2026 done");
    return haveTemplate;
}

// The fingerprint inputs that all pages share: the template with its divs, the names of the
// global lines in order (with whether each is parameterised), and per global name its values.
void HashSharedInputs(Generation& g) {
    gen::Hasher templateHash;
    for (const std::string& line : g.site.templateLines) templateHash.Add(line);
    g.incremental.templateHash = templateHash.Value();
    gen::Hasher structure;
    std::unordered_map<std::string, gen::Hasher> values;
    for (const std::string& line : g.site.globals) {
        const std::size_t equals = gen::AddLineShape(structure, line);
        if (equals != std::string::npos)
            values[line.substr(0, equals)].Add(std::string_view(line).substr(equals + 1));
    }
    g.incremental.globalsStructure = structure.Value();
    g.incremental.globalValues.reserve(values.size());
    for (const auto& [name, hasher] : values)
        g.incremental.globalValues.emplace(name, hasher.Value());
}

// Steps 18 to 32.
void GeneratePages(Generation& g, bool haveTemplate) {
    if (haveTemplate) {
        g.Log("G:   do pages \u2026");
        HashSharedInputs(g);
        g.site.preparedGlobals = std::make_unique<CompiledVariableList>(g.site.globals);
        gen::GenerateAllPages(g);
        g.Log("G:     \u2026 done");
    }
    g.Log("G:   \u2026 website done");
}

// The settings every page depends on besides its variables: a change of one of them makes the
// last run's records worthless. The program is one of them: another build may write pages
// otherwise.
std::uint64_t RunHash(const Generation& g) {
    gen::Hasher h;
    h.Add("velko pages 1")
        .Add(g.context.input.program)
        .Add(g.context.projectDir)
        .Add(g.context.outPath)
        .Add(g.context.out);
    h.Add(g.context.prefs.cssVelko).Add(g.context.prefs.cssVelkoMd);
    const FormatSettings& f = g.context.input.format;
    h.Add(f.shortDateFormat).Add(f.longDateFormat).Add(f.shortTimeFormat).Add(f.longTimeFormat);
    h.Add(std::string_view(&f.dateSeparator, 1)).Add(std::string_view(&f.timeSeparator, 1));
    h.Add(f.decimalSeparator).Add(f.timeAMString).Add(f.timePMString);
    for (const auto* names : {&f.shortDayNames, &f.longDayNames})
        for (const std::string& name : *names) h.Add(name);
    for (const auto* names : {&f.shortMonthNames, &f.longMonthNames})
        for (const std::string& name : *names) h.Add(name);
    return h.Value();
}

// Reads the last run's state and the marker of a run that did not finish beside it. The state
// file stays until this run has put its successor in place (MarkRunInProgress, then
// KeepState): a run killed at any moment leaves a state that tells every output file written
// so far.
void TakeKeptState(Generation& g) {
    gen::IncrementalState& kept = g.incremental;
    kept.runHash = RunHash(g);
    kept.projectDirFd =
        UniqueFd(::open(g.context.projectDir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    kept.outDirFd = UniqueFd(::open(g.context.outPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    gen::KeptState& previous = kept.previous;
    const bool loaded = gen::LoadKeptState(g.context.ProjectFile(gen::kKeptStateName), previous);
    kept.stateFits = loaded && previous.outPath == g.context.outPath;
    switch (gen::LoadRunMarker(g.context.ProjectFile(gen::kRunMarkerName), kept.markerFiles)) {
        case gen::RunMarker::None:
            break;
        case gen::RunMarker::Intact: {
            // A run that did not finish: its records vouch for nothing, its files were written.
            kept.markerFound = true;
            previous.pages.clear();
            previous.written = SortedUnion(previous.written, kept.markerFiles);
            break;
        }
        case gen::RunMarker::Damaged:
            // Which files that run wrote is not known: nothing beside it can be trusted.
            kept.markerFound = true;
            kept.stateFits = false;
            previous = gen::KeptState();
            break;
    }
    if (previous.outPath != g.context.outPath) {
        previous = gen::KeptState();  // about another output directory: nothing to go on
    } else if (previous.runHash != kept.runHash || previous.program != g.context.input.program) {
        previous.pages.clear();  // other settings: only the list of written files counts
    }
    previous.Index();
    kept.recordsHold = !previous.pages.empty();
    if (const auto& changed = g.context.input.changedFiles)
        kept.changedFiles.insert(changed->begin(), changed->end());
}

// Once this run's state is in place, the marker of this run (or of the unfinished one before
// it) has nothing more to tell.
void RemoveRunMarker(const Generation& g) {
    if (g.incremental.markerFound || g.incremental.marked)
        ::unlink(g.context.ProjectFile(gen::kRunMarkerName).c_str());
}

// An incremental run that went through removes the output files of earlier runs that no node
// produces now; only files that the kept state lists as written by the generator.
void RemoveStaleOutputs(Generation& g, const std::vector<std::string>& produced) {
    for (const std::string& name : g.incremental.previous.written) {
        if (std::binary_search(produced.begin(), produced.end(), gen::OutputKey(name)) ||
            !StaysInsideOutput(name))
            continue;
        const std::string path = g.context.OutputFile(name);
        if (::unlink(path.c_str()) == 0) {
            g.Log("G:   removed " + g.context.out + name);
            g.outcome.result.filesRemoved.push_back(path);
        }
    }
}

// Writes this run's state. After an error, pages that the run did not reach keep their last
// records (their caches and outputs are as that run left them); a page whose commit began
// without finishing has none, so the next run computes it, and so has a page whose files
// another page writes too.
void KeepState(Generation& g, bool finished) {
    gen::KeptState next;
    next.program = g.context.input.program;
    next.outPath = g.context.outPath;
    next.runHash = g.incremental.runHash;
    next.runStartNs = g.context.input.startTimeNs;
    next.pages.reserve(g.site.nodes.size());
    for (std::size_t i = 0; i < g.site.nodes.size(); ++i) {
        gen::PageRecord& record = g.incremental.records[i];
        // A page that shares its output and cache with another page has no record: the files
        // hold the other page's work as often as its own.
        if (record.key.empty() || g.incremental.sharesFiles[i]) continue;
        if (record.sourceReads.fingerprint != 0 && record.templateReads.fingerprint != 0) {
            next.pages.push_back(std::move(record));
        } else if (!finished && static_cast<int>(i) > g.incremental.lastCommitStarted &&
                   g.incremental.lastRecords[i] != nullptr) {
            next.pages.push_back(*g.incremental.lastRecords[i]);
        }
    }
    std::vector<std::string>& produced = g.outcome.produced;
    std::sort(produced.begin(), produced.end());
    produced.erase(std::unique(produced.begin(), produced.end()), produced.end());
    if (finished && g.context.input.incremental) {
        RemoveStaleOutputs(g, produced);
        next.written = std::move(produced);
    } else {
        next.written = SortedUnion(produced, g.incremental.previous.written);
    }
    // A run that wrote and removed nothing and carried every record over exactly leaves the
    // state on disk as it is: it tells the same, and writing it costs as much as such a run.
    const gen::IncrementalState& kept = g.incremental;
    if (finished && !kept.marked && !kept.markerFound && kept.stateFits && kept.recordsHold &&
        kept.pagesAsBefore == next.pages.size() &&
        next.pages.size() == kept.previous.pages.size() && next.written == kept.previous.written)
        return;
    const std::string path = g.context.ProjectFile(gen::kKeptStateName);
    try {
        gen::SaveKeptState(path, next);
        g.outcome.NoteWritten(path);
    } catch (const std::exception&) {
        // Without a kept state the next run is a full one; this run's pages are all written.
        return;
    }
    RemoveRunMarker(g);
}

// Sorts the files read and written and drops doubles; the pages in tree order.
void FinishResult(Generation& g) {
    GenerationResult& result = g.outcome.result;
    for (std::vector<std::string>* files : {&result.filesRead, &result.filesWritten}) {
        std::sort(files->begin(), files->end());
        files->erase(std::unique(files->begin(), files->end()), files->end());
    }
    for (PageReads& reads : g.outcome.pageReads)
        if (!reads.nodeText.empty()) result.pages.push_back(std::move(reads));
}

// The per-node slots of the run.
void SizeNodeSlots(Generation& g) {
    g.site.nodes = gen::FlattenTree(g.context.input.tree);
    g.site.pageSources.resize(g.site.nodes.size());
    g.site.pageFiles.resize(g.site.nodes.size());
    g.incremental.records.resize(g.site.nodes.size());
    g.incremental.lastRecords.resize(g.site.nodes.size(), nullptr);
    g.site.sourceLoaded.resize(g.site.nodes.size(), 0);
    g.incremental.sharesFiles.resize(g.site.nodes.size(), 0);
    g.outcome.pageReads.resize(g.site.nodes.size());
    if (g.site.keepTags) g.site.tags.resize(g.site.nodes.size());
    g.site.progressMaximum = std::max(0, static_cast<int>(g.site.nodes.size()) - 1);
}

void RunSteps(Generation& g) {
    GenerationObserver& observer = g.context.observer;
    SizeNodeSlots(g);

    g.Log("G: === begin ===");
    observer.Progress(0, g.site.progressMaximum);
    CreateOutputDirectory(g);
    TakeKeptState(g);
    LoadUserVariables(g);
    GenerateGlobalVariables(g);
    const bool haveTemplate = LoadTemplateAndSideFiles(g);
    GeneratePages(g, haveTemplate);
    gen::AddUnchangedPageReads(g);
    // Without a template no page was made: the pages of the last run stay with their records,
    // as after a run stopped before its pages, rather than being removed as stale.
    KeepState(g, haveTemplate);
    observer.Progress(0, g.site.progressMaximum);
    g.Log("G: === generate done ===");
}

}  // namespace

// Before the run writes its first file (a copy, a page, a Markdown cache), it marks itself: the
// next run then computes every page and converts every Markdown page again (caches and outputs
// may be this run's), and still removes the output files that no node produces any more. Beside
// an intact state of this output directory the mark is a small run marker listing the output
// files this run may write that the state does not list; otherwise the state is replaced by one
// that vouches for no page and lists every file written before and every file this run may
// write. The run's own state replaces both at the end (KeepState).
void gen::MarkRunInProgress(Generation& g) {
    IncrementalState& kept = g.incremental;
    if (kept.marked) return;
    kept.marked = true;
    std::vector<std::string> planned;
    for (const SiteNode& node : g.site.nodes) {
        if (!StaysInsideOutput(node.text)) continue;
        if (node.isPage) planned.push_back(OutputKey(PageOutputName(node.text)));
        if (IsListedForCopy(node.text, g.context.prefs.copyFileExt) &&
            FileExists(g.context.ProjectFile(node.text)))
            planned.push_back(OutputKey(node.text));
    }
    std::sort(planned.begin(), planned.end());
    planned.erase(std::unique(planned.begin(), planned.end()), planned.end());
    if (kept.stateFits) {
        std::vector<std::string> unlisted;
        std::set_difference(planned.begin(), planned.end(), kept.previous.written.begin(),
                            kept.previous.written.end(), std::back_inserter(unlisted));
        try {
            SaveRunMarker(g.context.ProjectFile(kRunMarkerName),
                          SortedUnion(unlisted, kept.markerFiles));
            return;
        } catch (const std::exception&) {
        }
    }
    KeptState marker;
    marker.program = g.context.input.program;
    marker.outPath = g.context.outPath;
    marker.runHash = kept.runHash;
    marker.runStartNs = g.context.input.startTimeNs;
    marker.written = SortedUnion(planned, kept.previous.written);
    const std::string path = g.context.ProjectFile(kKeptStateName);
    try {
        SaveKeptState(path, marker);
        // The state now lists everything a marker beside it told, and a damaged one must not
        // make the next run doubt it.
        RemoveRunMarker(g);
        return;
    } catch (const std::exception&) {
    }
    // No marker to be had: at least no state may stay that vouches for files this run changes.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        const int error = errno;
        throw VelkoError("cannot replace the generator's state '" + path +
                         "': " + SystemReason(error));
    }
}

// The steps of RunSteps that read, without those that write (the output directory, the kept
// state, the side files' copies and the pages).
bool gen::PreparePreview(Generation& g) {
    SizeNodeSlots(g);
    g.site.outExisted = DirectoryExists(g.context.outPath);
    g.incremental.runHash = RunHash(g);
    LoadUserVariables(g);
    GenerateGlobalVariables(g);
    if (!LoadTemplateAndSideFiles(g)) return false;
    HashSharedInputs(g);
    g.site.preparedGlobals = std::make_unique<CompiledVariableList>(g.site.globals);
    return true;
}

namespace {

void RunAndFinish(gen::Generation& g, GenerationResult* result) {
    g.outcome.keepReads = result != nullptr;
    try {
        RunSteps(g);
    } catch (const std::exception& error) {
        gen::AddUnchangedPageReads(g);
        if (g.incremental.runHash != 0) KeepState(g, false);
        if (result != nullptr) {
            g.outcome.result.error = error.what();
            FinishResult(g);
            *result = std::move(g.outcome.result);
        }
        throw;
    }
    if (result != nullptr) {
        FinishResult(g);
        *result = std::move(g.outcome.result);
    }
}

// What a kept site needs no more: the last run's state and the records' links into it (a page
// computed from the kept site converts its Markdown again rather than trust a cache), the page
// sources read, the opened directories and the outcome handed over.
void SlimForKeeping(gen::Generation& g) {
    std::fill(g.incremental.lastRecords.begin(), g.incremental.lastRecords.end(), nullptr);
    g.incremental.previous = gen::KeptState();
    g.incremental.importHashes.clear();
    g.incremental.changedFiles.clear();
    g.incremental.markerFiles.clear();
    g.incremental.projectDirFd = UniqueFd();
    g.incremental.outDirFd = UniqueFd();
    for (std::string& source : g.site.pageSources) std::string().swap(source);
    g.outcome = gen::RunOutcome();
}

}  // namespace

void GenerateSite(const GenerationInput& input, GenerationObserver& observer,
                  GenerationResult* result) {
    Generation g(input, observer);
    RunAndFinish(g, result);
}

void GenerateSite(const GenerationInput& input, GenerationObserver& observer,
                  GenerationResult* result, KeptSitePtr* kept) {
    kept->reset();
    KeptSitePtr site(new gen::KeptSite(input, observer));
    gen::Generation& g = *site->generation;
    g.site.keepTags = true;
    RunAndFinish(g, result);
    site->observer.target = nullptr;
    if (!g.site.preparedGlobals) return;  // no template: no page to compute
    SlimForKeeping(g);
    *kept = std::move(site);
}

void KeptSiteDelete::operator()(gen::KeptSite* site) const {
    delete site;
}

}  // namespace velko
