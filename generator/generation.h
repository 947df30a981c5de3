#pragma once

// The working state of one Generate run, shared by the pipeline, the navigation builders, the
// copy-and-div pass and the page writer. Internal to the generator.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "file_io.h"
#include "generator.h"
#include "kept_state.h"
#include "line_list.h"
#include "name_value_list.h"
#include "site_facts.h"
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
    bool isPage = false;  // ".source" extension and an existing file (set by the hidden tag)
    bool hidden = false;  // the hidden mark: set before the menu walk, cleared by it
};

// The one spelling of a file name below OUT that two node texts naming the same file share:
// "." segments and doubled slashes removed ("./a.html" and "a.html" are one output file).
std::string OutputKey(std::string_view name);

// Flattens `tree` into tree order.
std::vector<SiteNode> FlattenTree(const PageTree& tree);

// The page-name list: node text -> the page's "*pagename*". Lookup ignores ASCII case and the
// first page of a text wins, as a name=value lookup would.
class PageNames {
  public:
    // Returns how many pages of that text (ignoring case) were added before.
    int Add(std::string_view nodeText, std::string name);
    // Empty when the text names no page.
    const std::string& Lookup(std::string_view text) const;

  private:
    // ASCII case is ignored by the hash and the comparison, so a lookup copies nothing.
    struct CaseBlindHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const;
    };
    struct CaseBlindEqual {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const {
            return EqualsIgnoreCase(a, b);
        }
    };
    struct Entry {
        std::string name;
        int pages = 0;
    };
    std::unordered_map<std::string, Entry, CaseBlindHash, CaseBlindEqual> names_;
    std::string empty_;
};

// Node text helpers. The extension follows FileExtension: from the last "." of the last path
// component, none when that component starts with its only ".".
std::string_view WithoutExtension(std::string_view text);  // "dir/index.source" -> "dir/index"
std::string_view BaseNameWithoutExtension(std::string_view text);  // "dir/head.div" -> "head"

// Raises VelkoError ("<what> would be written outside the output directory ...") when a file
// named by node text `text` below the output directory would leave it (StaysInsideOutput).
// Callers add the node with RethrowForNode.
void CheckStaysInsideOutput(std::string_view text, std::string_view what);

// Writes a generated file (page, copy, Markdown cache) in place; with `modTime`, the file gets
// that modification time (whole seconds). A write that fails removes the file, so no half file
// is left behind. The file is not flushed to disk: every generated file can be made again.
// With `stamp`, the written file's stamp is given there.
void WriteGeneratedFile(const std::string& path, std::string_view data,
                        const std::time_t* modTime = nullptr, FileStamp* stamp = nullptr);

// Writes a generated page unless the file already holds exactly that data (then it is left as
// it is, its time included): rewriting a file in place costs the file system far more than
// reading it. `beforeWrite` is called before it writes. Returns whether it wrote.
bool WriteGeneratedFileIfChanged(const std::string& path, std::string_view data,
                                 FileStamp* stamp = nullptr,
                                 const std::function<void()>& beforeWrite = nullptr);

// The modification time of a file; false when there is no such file.
bool ModTimeIfFileExists(const std::string& path, std::time_t& modTime);

// Prefixes an error raised while a node was handled with the node's text, keeping the file
// name and the system's reason the error already carries.
[[noreturn]] void RethrowForNode(const std::string& nodeText, const std::exception& error);

// Keys under which a file is known: two names that reach the same file share at least one key.
// A key is a hash (of a resolved name, or of a device and inode); two different files may rarely
// share one too, which only costs a page computed again.
using FileKeys = std::vector<std::uint64_t>;

// Makes the keys of file names (file_keys.cpp): the name with its directory resolved, the same
// for every symbolic link followed from it, and the device and inode of the file it reaches.
// Resolved directories are kept for the run (while pages are made, Generate creates no
// directory and changes no link); each thread has a maker of its own.
class FileKeyMaker {
  public:
    void AddKeys(std::string path, FileKeys& keys);

  private:
    const std::string& ResolvedDirectory(const std::string& directory);

    std::unordered_map<std::string, std::string> directories_;
};

// The files written so far in a run, by their keys.
class WrittenFiles {
  public:
    bool AnyOf(const FileKeys& keys) const;
    void Add(const FileKeys& keys);

  private:
    bool Contains(std::uint64_t key) const;
    void Insert(std::uint64_t key);
    // The first slot to look at (there are slots): the high bits of the key times an odd
    // constant, so that keys alike in their low bits still spread.
    std::size_t Home(std::uint64_t key) const {
        const int bits = std::countr_zero(slots_.size());
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> (64 - bits));
    }

    // An open-address set of the keys: a power of two of slots, at most half used; 0 marks a
    // free slot, so the key 0 is held apart.
    std::vector<std::uint64_t> slots_;
    std::size_t count_ = 0;
    bool haveZero_ = false;
};

// The unsaved texts a preview of one page is made from (page_preview.h), standing in for their
// files, and the time their files would get were they saved now.
class UnsavedFiles : public FileOverlay {
  public:
    virtual std::time_t SaveTime() const = 0;
};

// What a run reads and never changes: the caller's snapshot, the settings, the directories,
// and where the project's files are read from. Made before the first step.
class RunContext {
  public:
    // With `preview`, the project's files are read through it (ReadInput, LoadInput,
    // InputExists) and nothing is written: a preview of one page (page_preview.h).
    RunContext(const GenerationInput& input, GenerationObserver& observer,
               const UnsavedFiles* preview = nullptr);

    const GenerationInput& input;
    GenerationObserver& observer;
    const PreferenceValues& prefs;
    const std::string projectDir;  // without a final "/"
    const std::string out;         // OUT as the preferences give it, ending in "/" (log lines)
    const std::string outPath;     // OUT as a path, ending in "/"
    const UnsavedFiles* const preview;
    // What the variable substitutions need of the run (settings, formats, the project's files).
    ReplaceContext replaceContext;

    // A project file as the run reads it: the preview's unsaved text when there is one.
    bool ReadInput(const std::string& path, std::string& content, FileInfo* info = nullptr) const;
    void LoadInput(const std::string& path, LineList& lines) const;
    bool InputExists(const std::string& path) const;

    // The threads a run may use: the input's number, or one per processor.
    unsigned Threads() const {
        return input.threads != 0 ? input.threads
                                  : std::max(1u, std::thread::hardware_concurrency());
    }
    // A project file: `name` relative to the project directory, or as it is when absolute.
    std::string ProjectFile(std::string_view name) const;
    // A file below OUT.
    std::string OutputFile(std::string_view name) const { return outPath + std::string(name); }
    void Log(const std::string& text) const { observer.Log(text); }
};

// The first values of "*pagename*" and "*_hidden_*" in a page source, read as a variable list:
// the first line whose name matches ignoring case wins, wherever it stands in the file.
struct SourceTags {
    std::string pageName;
    std::string hidden;
};
SourceTags ReadSourceTags(std::string_view text);

// The site as the global steps make it: the nodes and their sources, the page names, the global
// variables and the template with its divs. The page steps only read it.
struct SiteModel {
    std::vector<SiteNode> nodes;
    PageNames pageNames;
    std::vector<std::string> pageSources;  // per node: the page source read by the hidden tag
    std::vector<FileInfo> pageFiles;       // per node: the page source's time, device and inode
    std::vector<char> sourceLoaded;        // per node: pageSources holds the source
    bool outExisted = false;  // OUT was there before the run (so files in it may be there too)
    int progressMaximum = 0;
    // Per node, when `keepTags` is set before the run: the page source's name and hidden tag
    // (the page steps of a kept site check a saved source against them).
    bool keepTags = false;
    std::vector<SourceTags> tags;
    NameValueList globals;  // the global variable list, held once
    // The global variables prepared once for the page substitutions (made when `globals` is
    // complete, before the pages).
    std::unique_ptr<CompiledVariableList> preparedGlobals;
    LineList templateLines;
};

// What an incremental run goes by: the last run's kept state, this run's records, and the
// fingerprint inputs all pages share.
struct IncrementalState {
    KeptState previous;
    std::vector<PageRecord> records;  // per node: this run's record of a page (key empty: none)
    std::vector<PageRecord*> lastRecords;  // per node: the last run's record (in previous), or null
    std::vector<char> sharesFiles;  // per node: another page writes the same output and cache
    // The settings (RunHash), the template with its divs, the names (and kinds) of the global
    // variable lines in order, and per global name a hash of its values in order.
    std::uint64_t runHash = 0;
    std::uint64_t templateHash = 0;
    std::uint64_t globalsStructure = 0;
    struct ViewHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const {
            return std::hash<std::string_view>()(text);
        }
    };
    std::unordered_map<std::string, std::uint64_t, ViewHash, std::equal_to<>> globalValues;
    // What every page's generated variables are made from, besides its source's time: the tree,
    // which nodes are pages and hidden, the page names and the class names (NavigationHash).
    std::uint64_t navigationHash = 0;
    // The content hashes of imported files, made once for the pages PageUnchanged judges (all
    // of them before the first page is written, so no file can change in between).
    std::unordered_map<std::string, std::uint64_t> importHashes;
    UniqueFd projectDirFd;  // the project directory and OUT, opened for looking at files
    UniqueFd outDirFd;
    int lastCommitStarted = -1;  // the last node whose page began to be committed
    // GenerationInput::changedFiles as a set.
    std::unordered_set<std::string> changedFiles;
    // The run marker (kept_state.h): the files it listed when the run began (sorted) and whether
    // one was there; whether the state file is intact and about this output directory (so a
    // marker beside it may stand for this run); whether its records hold for this run's
    // settings; whether this run has marked itself (MarkRunInProgress); and how many pages
    // carried their last record over exactly.
    std::vector<std::string> markerFiles;
    bool markerFound = false;
    bool stateFits = false;
    bool recordsHold = false;
    bool marked = false;
    std::size_t pagesAsBefore = 0;
};

// What the run did: the result the caller gets, and the output files its nodes produce.
struct RunOutcome {
    // What the run read and wrote so far (GenerationResult; filesRead unsorted until the end).
    // The lists of files and the pages' reads are only kept when the caller asked for them.
    GenerationResult result;
    bool keepReads = false;
    std::vector<PageReads> pageReads;  // per node: the page's entry of the result (if any)
    // Output files of this run's nodes, below OUT, in their OutputKey spelling.
    std::vector<std::string> produced;

    // Notes a file the run read or looked for.
    void NoteRead(std::string path) {
        if (keepReads) result.filesRead.push_back(std::move(path));
    }
    void NoteWritten(std::string path) {
        if (keepReads) result.filesWritten.push_back(std::move(path));
    }
};

// One run: its context, the site it makes, its incremental bookkeeping and its outcome.
class Generation {
  public:
    Generation(const GenerationInput& input, GenerationObserver& observer,
               const UnsavedFiles* preview = nullptr)
        : context(input, observer, preview) {}

    const RunContext context;
    SiteModel site;
    IncrementalState incremental;
    RunOutcome outcome;

    void Log(const std::string& text) const { context.Log(text); }
    // The progress bar moves to `index`; KeepAlive is the observer's cancellation point (it may
    // throw to end the run).
    void Step(int index) const {
        context.observer.Progress(index, site.progressMaximum);
        context.observer.KeepAlive();
    }
};


// An observer that passes everything on to `target` while there is one.
class ForwardingObserver : public GenerationObserver {
  public:
    explicit ForwardingObserver(GenerationObserver* target) : target(target) {}
    GenerationObserver* target;

    void Log(const std::string& text) override {
        if (target != nullptr) target->Log(text);
    }
    void Progress(int position, int maximum) override {
        if (target != nullptr) target->Progress(position, maximum);
    }
    void KeepAlive() override {
        if (target != nullptr) target->KeepAlive();
    }
    void Warning(const std::string& file, int line, const std::string& message) override {
        if (target != nullptr) target->Warning(file, line, message);
    }
};

// A run kept after it ended (KeptSitePtr): its own copy of the input, and an observer that
// reached the caller's while the run went and reaches nobody after it.
struct KeptSite {
    KeptSite(const GenerationInput& runInput, GenerationObserver& runObserver)
        : input(runInput),
          observer(&runObserver),
          generation(std::make_unique<Generation>(input, observer)) {}
    GenerationInput input;
    ForwardingObserver observer;
    std::unique_ptr<Generation> generation;
};

// The global steps of a run for a preview of one page (page_preview.h): the nodes, the global
// variables, the template with its divs and the prepared globals, read through
// `generation.preview`; writes nothing, logs to the observer. False when the project has no
// template (a run then writes no page).
bool PreparePreview(Generation& generation);

// Navigation (menu and sitemap walk, breadcrumb, neighbours and children, references).
struct MenuAndSitemap {
    LineList menu;
    LineList sitemap;
};
MenuAndSitemap BuildMenuAndSitemap(Generation& generation);
void AddReferenceVariables(SiteModel& site, const LineList& references);
void AddBreadcrumb(const PreferenceValues& prefs, const SiteModel& site, int node,
                   NameValueList& variables);
void AddNeighbourAndChildVariables(const PreferenceValues& prefs, const SiteModel& site, int node,
                                   NameValueList& variables);
// A hash of everything the breadcrumb, neighbour and child variables of the pages are made
// from; taken after the hidden tags are read and before the menu walk clears them.
std::uint64_t NavigationHash(const PreferenceValues& prefs, const SiteModel& site,
                             const IncrementalState& incremental);

// Called before the run writes its first file (a copy, a page, a Markdown cache); does nothing
// after the first call. Until then the kept state on disk is the last run's, and a run that
// writes nothing leaves it as it is.
void MarkRunInProgress(Generation& generation);

// Copies the listed side files to OUT and inserts the ".div" fragments into the template.
void CopyFilesAndInsertDivs(Generation& generation);
// Whether the node text's extension is listed in copy_fileext (so the node's file is copied).
bool IsListedForCopy(std::string_view nodeText, const std::string& copyFileExt);

// Steps for one page: header, generated variables, substitution, Markdown (with its cache),
// template insertion and the output file. ComputePage does the work and only reads; it records
// the log lines and the files to write in order, the files it read, and an error where it
// stopped. CommitPage then logs and writes them on the calling thread, so pages may be computed
// on several threads while the log and the files come out exactly as one page after the other
// would make them.
struct PageAction {
    enum class Kind { Log, WriteCache, WriteOutput };
    Kind kind;
    std::string text;  // the log line or the file's content
    std::string path;  // the file to write
    FileKeys keys;     // the file's keys, when the loop tracks what is written (AddFileKeys)
};
struct PageResult {
    std::vector<PageAction> actions;
    // What the source's and the template's substitutions consulted (PageRecord).
    SubstitutionReads sourceReads;
    SubstitutionReads templateReads;
    std::time_t cacheTime = 0;     // the Markdown cache's time (its source's)
    std::uint64_t cacheHash = 0;   // the hash of the Markdown cache's bytes (PageRecord)
    std::uint64_t outputHash = 0;  // the hash of the page's output
    std::exception_ptr error;      // raised by CommitPage after the actions
    // Every file that the steps read or looked for besides the page source: the Markdown cache
    // and the files of "**@import**" calls, found or not.
    std::vector<std::string> filesRead;
    FileKeys readKeys;       // the keys of filesRead (AddFileKeys)
    bool unchecked = false;  // computed ahead without its keys: to be computed again
};
PageResult ComputePage(const Generation& generation, int node, std::string_view sourceText);
// In an incremental run: true when the page's record shows that its output would be what the
// output file holds, so the page need not be computed. Then it enters this run's result and
// records as it was.
bool PageUnchanged(Generation& generation, int node);
// Warns again of the error spans of a page that PageUnchanged vouched for, as its computing did.
void RepeatSpanWarnings(Generation& generation, int node);
// Enters the pages that PageUnchanged vouched for into the run's result; called after the pages
// are written, so a preview shows a saved page before this bookkeeping is done.
void AddUnchangedPageReads(Generation& generation);
// Fills the keys of the files that `result` read and of those it is to write.
void AddFileKeys(FileKeyMaker& maker, PageResult& result);
// With `written`, the keys of every file that the commit writes are added to it.
void CommitPage(Generation& generation, int node, PageResult& result,
                WrittenFiles* written = nullptr);

// The page loop: every node in tree order moves the progress bar; every page is computed and
// committed. With more than one thread, pages are computed ahead on worker threads; a page that
// read a file which an earlier page has written since is computed again when its turn comes.
void GenerateAllPages(Generation& generation);

}  // namespace velko::gen
