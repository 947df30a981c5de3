// The steps for one page: its header variables, the generated page variables, substitution,
// the Markdown conversion with its cache, the template and the output file.

#include <algorithm>
#include <string>

#include "convert_markdown.h"
#include "file_io.h"
#include "generation.h"
#include "velko_error.h"

namespace velko::gen {

namespace {

// Gives `record` the fingerprints and moves it the lists of what a page read, from a computed
// page or from the last run's record of it.
template <typename Reads>
void TakeReads(PageRecord& record, Reads& from) {
    record.sourceReads = std::move(from.sourceReads);
    record.templateReads = std::move(from.templateReads);
}

// Collects what a page's steps report and write, so the steps can run on any thread while the
// log lines and the files come out in tree order on the calling thread.
class PageRecorder : public MarkdownLog {
  public:
    explicit PageRecorder(PageResult& result) : result_(result) {}
    void Log(const std::string& text) override {
        result_.actions.push_back({PageAction::Kind::Log, text, {}, {}});
    }
    void Write(PageAction::Kind kind, std::string path, std::string data) {
        result_.actions.push_back({kind, std::move(data), std::move(path), {}});
    }

  private:
    PageResult& result_;
};

// Moves the page header (the lines before the first line that contains "<!--") from `source`
// into `variables`. That line must exist and must not be the last one: the Markdown flag is
// read from the line after it.
void TakeHeader(const std::string& file, LineList& source, NameValueList& variables) {
    std::size_t first = 0;
    while (first < source.size() && source[first].find("<!--") == std::string::npos) ++first;
    if (first == source.size()) {
        throw VelkoError("the page source '" + file +
                         "' has no line containing \"<!--\"; a page needs a comment line such as "
                         "\"<!-- Insert variables before and sourcecode behind -->\" after its "
                         "header and the page body after that line");
    }
    if (first + 1 == source.size()) {
        throw VelkoError("the page source '" + file +
                         "' ends with its first \"<!--\" line; the page body (or the line "
                         "\"<!-- MarkDown -->\") must follow it");
    }
    variables.assign(std::make_move_iterator(source.begin()),
                     std::make_move_iterator(source.begin() + static_cast<long>(first)));
    source.erase(source.begin(), source.begin() + static_cast<long>(first));
}

void AppendVariable(NameValueList& list, std::string_view name, std::string_view value) {
    std::string line(name);
    line += '=';
    line += value;
    list.push_back(std::move(line));
}

// Steps 22 to 24: the generated page variables, in their fixed order.
void AddPageVariables(const RunContext& context, const SiteModel& site, int index,
                      std::time_t sourceTime, NameValueList& variables) {
    const SiteNode& node = site.nodes[index];
    AddBreadcrumb(context.prefs, site, index, variables);
    const std::string_view extension = FileExtension(node.text);
    AppendVariable(variables, "**filename**", WithoutExtension(node.text));
    AppendVariable(variables, "**fileext**", extension);
    AppendVariable(variables, "**filenameext**", PageOutputName(node.text));
    AppendVariable(variables, "**pagename**", site.pageNames.Lookup(node.text));
    const double fileDay = DayNumberFromTime(sourceTime);
    AppendVariable(variables, "**filedate**", FormatDateTime("c", fileDay, context.input.format));
    AppendVariable(variables, "**filedate_uf**", FormatDayNumber(fileDay, context.input.format));
    AddNeighbourAndChildVariables(context.prefs, site, index, variables);
}

constexpr std::string_view kContentMarker = "<!-- content -->";

// Where the body goes in the text of the substituted template, whose lines are its LF-ended
// pieces: after the marker line, or at the start.
std::size_t BodyPositionInText(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        if (EqualsIgnoreCase(text.substr(start, end - start), kContentMarker))
            return std::min(end + 1, text.size());
        start = end + 1;
    }
    return 0;
}

// The same for a template that substitution left as it was: a line may hold line breaks (an
// inserted fragment) and is still one line.
std::size_t BodyPositionInLines(const LineList& lines) {
    const long marker = lines.IndexOf(kContentMarker);
    std::size_t at = 0;
    for (long i = 0; i <= marker; ++i) at += lines[i].size() + 1;
    return at;
}

template <typename List>
void SortUnique(List& list) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

// A file's content as a fingerprint input; a missing file has one value of its own.
std::uint64_t FileContentHash(const std::string& path) {
    std::string data;
    try {
        if (!ReadFileIfExists(path, data)) return Hasher().Add(std::uint64_t{0}).Value();
    } catch (const std::exception&) {
        return Hasher().Add(std::uint64_t{1}).Value();  // unreadable: the substitution fails
    }
    return Hasher().Add(std::uint64_t{2}).Add(data).Value();
}

enum class Substitution : std::uint64_t { Source = 1, Template = 2 };

// The fingerprint of one substitution of a page: everything its result depends on. The
// substitution's result depends on its text, on the names (and kinds) of the variable lines in
// their order, and on the values of the variables whose names occurred (VariablesRead); a
// Markdown source's conversion on the substituted text and the settings; and the imports on the
// files they read. The page's own lines are its header (part of the source, whose hash is taken)
// and the generated page variables from `firstGenerated` on; the global lines follow them.
//
// The names and kinds of the generated lines are the same for both substitutions of a page:
// GeneratedStructure hashes them once.
std::uint64_t GeneratedStructure(const NameValueList& variables, std::size_t firstGenerated) {
    Hasher h;
    for (std::size_t i = firstGenerated; i < variables.size(); ++i) AddLineShape(h, variables[i]);
    return h.Value();
}

// The generated page variables of a page: the lines of `variables` from `first` on, and their
// names and kinds hashed once for both substitutions.
struct GeneratedLines {
    GeneratedLines(const NameValueList& list, std::size_t firstLine)
        : variables(list), first(firstLine), structure(GeneratedStructure(list, firstLine)) {}
    const NameValueList& variables;
    std::size_t first;
    std::uint64_t structure;
};

// The generated page variables' part of a fingerprint: their names and kinds and, per name the
// substitution used, their values.
std::uint64_t GeneratedPart(const GeneratedLines& generated, const PackedList& variablesRead) {
    Hasher h;
    h.Add(generated.structure);
    variablesRead.ForEach([&](std::string_view name) {
        Hasher values;
        for (std::size_t i = generated.first; i < generated.variables.size(); ++i) {
            const std::string& line = generated.variables[i];
            if (line.size() > name.size() && line[name.size()] == '=' &&
                line.compare(0, name.size(), name) == 0)
                values.Add(std::string_view(line).substr(name.size() + 1));
        }
        h.Add(values.Value());
    });
    return h.Value();
}

// The fingerprint of `reads` with `generatedPart` as its generated variables' part. With
// `importHashes`, a file's content hash is made once for all the pages that import it.
std::uint64_t Fingerprint(const Generation& g, int index, Substitution kind,
                          std::uint64_t generatedPart, const SubstitutionReads& reads,
                          std::unordered_map<std::string, std::uint64_t>* importHashes = nullptr) {
    const PackedList& variablesRead = reads.variables;
    const PackedList& filesRead = reads.files;
    Hasher h;
    h.Add(g.incremental.runHash)
        .Add(static_cast<std::uint64_t>(kind))
        .Add(g.site.nodes[index].text);
    h.Add(g.incremental.records[index].sourceHash);
    h.Add(kind == Substitution::Template ? g.incremental.templateHash : 0)
        .Add(g.incremental.globalsStructure);
    h.Add(generatedPart).Add(variablesRead.Bytes());
    variablesRead.ForEach([&](std::string_view name) {
        const auto global = g.incremental.globalValues.find(name);
        h.Add(global == g.incremental.globalValues.end() ? 0 : global->second);
    });
    h.Add(filesRead.Bytes());
    filesRead.ForEach([&](std::string_view file) {
        std::string path(file);
        if (importHashes == nullptr) {
            h.Add(FileContentHash(path));
            return;
        }
        const auto known = importHashes->find(path);
        if (known != importHashes->end()) {
            h.Add(known->second);
            return;
        }
        const std::uint64_t hash = FileContentHash(path);
        importHashes->emplace(std::move(path), hash);
        h.Add(hash);
    });
    return h.Value();
}

// Sorts and packs what a substitution consulted, and fingerprints it.
SubstitutionReads FinishReads(const Generation& g, int index, Substitution kind,
                              const GeneratedLines& generated, VariablesRead& variablesRead,
                              FilesRead& filesRead) {
    SortUnique(variablesRead);
    SortUnique(filesRead);
    SubstitutionReads reads;
    reads.variables = PackedList(variablesRead);
    reads.files = PackedList(filesRead);
    reads.generated = GeneratedPart(generated, reads.variables);
    reads.fingerprint = Fingerprint(g, index, kind, reads.generated, reads);
    return reads;
}

// What a page's generated variables are made from: the site's navigation and the source's
// time (whole seconds, as the file date shows it).
std::uint64_t GeneratedInputs(const Generation& g, int index) {
    const auto seconds = static_cast<std::uint64_t>(g.site.pageFiles[index].modTime);
    return Hasher().Add(g.incremental.navigationHash).Add(seconds).Value();
}

// The page's entry in the run's result.
PageReads ReadsOfPage(const Generation& g, int index, const SubstitutionReads& source,
                      const SubstitutionReads& templateReads) {
    PageReads reads;
    reads.nodeText = g.site.nodes[index].text;
    reads.outputFile = g.context.OutputFile(PageOutputName(reads.nodeText));
    auto append = [](std::vector<std::string>& to, const PackedList& list) {
        list.ForEach([&](std::string_view item) { to.emplace_back(item); });
    };
    append(reads.filesRead, source.files);
    append(reads.filesRead, templateReads.files);
    SortUnique(reads.filesRead);
    append(reads.variablesRead, source.variables);
    append(reads.variablesRead, templateReads.variables);
    SortUnique(reads.variablesRead);
    reads.usedClock = std::binary_search(reads.variablesRead.begin(), reads.variablesRead.end(),
                                         std::string("**gendate**"));
    reads.computed = true;
    return reads;
}

// True for a file that the generator itself writes (an output or a Markdown cache): a page that
// reads one may see it change during the run, so such pages are always computed.
bool WrittenByGenerator(const Generation& g, std::string_view file) {
    return file.starts_with(g.context.outPath) || file.ends_with("_cached");
}

}  // namespace

bool PageUnchanged(Generation& g, int index) {
    PageRecord* last = g.incremental.lastRecords[index];
    PageRecord& now = g.incremental.records[index];
    if (last == nullptr || last->sourceReads.fingerprint == 0 ||
        last->templateReads.fingerprint == 0 || !last->haveOutput ||
        last->sourceHash != now.sourceHash) {
        return false;
    }
    bool readsGenerated = false;
    for (const SubstitutionReads* reads : {&last->sourceReads, &last->templateReads})
        reads->files.ForEach([&](std::string_view file) {
            readsGenerated = readsGenerated || WrittenByGenerator(g, file);
        });
    if (readsGenerated) return false;
    const std::string& text = g.site.nodes[index].text;
    if (!StaysInsideOutput(text)) return false;
    FileStamp output;
    if (!StampFile(PageOutputName(text), output, g.incremental.outDirFd.Get()) ||
        !(output == last->outputStamp))
        return false;
    // The generated variables' parts of the fingerprints carry over while what those variables
    // are made from is the same; else the variables are made again.
    now.generatedInputs = GeneratedInputs(g, index);
    std::uint64_t sourceGenerated = last->sourceReads.generated;
    std::uint64_t templateGenerated = last->templateReads.generated;
    if (now.generatedInputs != last->generatedInputs) {
        NameValueList variables;
        AddPageVariables(g.context, g.site, index, g.site.pageFiles[index].modTime, variables);
        const GeneratedLines generated(variables, 0);
        sourceGenerated = GeneratedPart(generated, last->sourceReads.variables);
        templateGenerated = GeneratedPart(generated, last->templateReads.variables);
    }
    if (Fingerprint(g, index, Substitution::Source, sourceGenerated, last->sourceReads,
                    &g.incremental.importHashes) != last->sourceReads.fingerprint ||
        Fingerprint(g, index, Substitution::Template, templateGenerated, last->templateReads,
                    &g.incremental.importHashes) != last->templateReads.fingerprint) {
        return false;
    }
    // A record that carries over exactly leaves the kept state as it is (KeepState).
    if (now.sourceStamp == last->sourceStamp && now.pageName == last->pageName &&
        now.hidden == last->hidden && now.generatedInputs == last->generatedInputs &&
        sourceGenerated == last->sourceReads.generated &&
        templateGenerated == last->templateReads.generated)
        ++g.incremental.pagesAsBefore;
    last->sourceReads.generated = sourceGenerated;
    last->templateReads.generated = templateGenerated;
    // The record carries over; the last run's copy is not needed again (only pages that this
    // run does not reach fall back on it), so its lists move.
    TakeReads(now, *last);
    now.cacheHash = last->cacheHash;
    now.spanWarnings = last->spanWarnings;  // told again when the page's turn comes
    now.outputStamp = output;
    now.outputHash = last->outputHash;
    now.haveOutput = true;
    return true;  // its entry of the result is made after the pages (AddUnchangedPageReads)
}

void AddUnchangedPageReads(Generation& g) {
    if (!g.outcome.keepReads) return;
    for (std::size_t i = 0; i < g.site.nodes.size(); ++i) {
        const PageRecord& record = g.incremental.records[i];
        if (!g.outcome.pageReads[i].nodeText.empty() || record.key.empty() ||
            record.sourceReads.fingerprint == 0 || record.templateReads.fingerprint == 0)
            continue;
        PageReads reads =
            ReadsOfPage(g, static_cast<int>(i), record.sourceReads, record.templateReads);
        reads.computed = false;
        g.outcome.result.filesRead.insert(g.outcome.result.filesRead.end(), reads.filesRead.begin(),
                                          reads.filesRead.end());
        g.outcome.pageReads[i] = std::move(reads);
    }
}

PageResult ComputePage(const Generation& g, int index, std::string_view sourceText) {
    const SiteNode& node = g.site.nodes[index];
    PageResult result;
    PageRecorder record(result);
    try {
        CheckStaysInsideOutput(node.text, "its page");
        const std::string file = g.context.ProjectFile(node.text);

        record.Log("G:     " + node.text);
        record.Log("G:       | copy local vars");
        NameValueList variables;
        LineList source = LineList::FromText(sourceText);
        TakeHeader(file, source, variables);
        const std::size_t firstGenerated = variables.size();
        const bool markdown = source[1].find("<!-- MarkDown -->") != std::string::npos;

        record.Log("G:       | generate local vars");
        const std::time_t sourceTime = g.site.pageFiles[index].modTime;
        AddPageVariables(g.context, g.site, index, sourceTime, variables);

        record.Log("G:       | add global vars");
        const VariableView view({&variables}, *g.site.preparedGlobals);
        const GeneratedLines generated(variables, firstGenerated);

        // A Markdown page whose cache is as new as its source takes its body from the cache, so
        // the substituted source would be thrown away: substitution is skipped then (the log
        // line stays). The cache holds the body of the run that wrote it, so it is only taken
        // when the last run's record shows that everything the substitution consulted then
        // (the source, the variables it used, the files it imported) is still the same.
        const std::string cache =
            markdown ? g.context.ProjectFile(MarkdownCacheName(node.text)) : std::string();
        if (markdown) result.filesRead.push_back(cache);
        std::time_t cacheTime = 0;
        const PageRecord* last = g.incremental.lastRecords[index];
        // The record is looked at first: without one (a first run) the cache is not even
        // looked for.
        bool useCache = markdown && last != nullptr && last->sourceReads.fingerprint != 0 &&
                        !g.incremental.sharesFiles[index] &&
                        last->sourceHash == g.incremental.records[index].sourceHash &&
                        ModTimeIfFileExists(cache, cacheTime) && cacheTime == sourceTime;
        std::uint64_t cachedGenerated = 0;
        if (useCache) {
            cachedGenerated = GeneratedPart(generated, last->sourceReads.variables);
            useCache = Fingerprint(g, index, Substitution::Source, cachedGenerated,
                                   last->sourceReads) == last->sourceReads.fingerprint;
        }
        // And the cache must still hold what that run left in it: a state older than the cache
        // (restored, or edited by hand) vouches for nothing.
        std::string cached;
        if (useCache) {
            try {
                useCache = ReadFileIfExists(cache, cached) && HashBytes(cached) == last->cacheHash;
            } catch (const std::exception&) {
                useCache = false;
            }
        }

        record.Log("G:       | replace vars in source");
        if (useCache) {
            result.sourceReads = last->sourceReads;
            result.sourceReads.generated = cachedGenerated;
        } else {
            VariablesRead variablesRead;
            FilesRead filesRead;
            ReplaceVariables(view, source, g.context.replaceContext, &filesRead, &variablesRead);
            result.sourceReads =
                FinishReads(g, index, Substitution::Source, generated, variablesRead, filesRead);
        }
        result.sourceReads.files.ForEach(
            [&](std::string_view file) { result.filesRead.emplace_back(file); });

        if (markdown) {
            record.Log("G:       | source is markdown");
            if (useCache) {
                source.SetText(cached);
                result.cacheHash = last->cacheHash;
                record.Log("G:       | cached markdown ");
            } else {
                ConvertMarkDown(source, node.text, g.context.prefs.cssVelkoMd, &record);
                result.cacheTime = sourceTime;
                std::string text = source.Text();
                result.cacheHash = HashBytes(text);
                record.Write(PageAction::Kind::WriteCache, cache, std::move(text));
                record.Log("G:       | markdown cached");
            }
        }

        record.Log("G:       | replace vars in template");
        std::string page;
        VariablesRead templateVariables;
        FilesRead templateFiles;
        const bool split =
            ReplaceVariablesToText(view, g.site.templateLines, page, g.context.replaceContext,
                                   &templateFiles, &templateVariables);
        result.templateReads = FinishReads(g, index, Substitution::Template, generated,
                                           templateVariables, templateFiles);
        result.filesRead.insert(result.filesRead.end(), templateFiles.begin(), templateFiles.end());
        record.Log("G:       | insert in template");
        // The body goes in as one block (ending with its own line break) right after the first
        // line that is "<!-- content -->" (whole line, case ignored), or before the first line
        // when there is none.
        const std::size_t at =
            split ? BodyPositionInText(page) : BodyPositionInLines(g.site.templateLines);
        std::string body = source.Text();
        body += '\n';
        page.insert(at, body);
        // The hash lets the next run see that the output file still holds these bytes without
        // reading it back.
        result.outputHash = HashBytes(page);
        const std::string outputName = PageOutputName(node.text);
        record.Log("G:       | save as " + g.context.out + outputName);
        record.Write(PageAction::Kind::WriteOutput, g.context.OutputFile(outputName),
                     std::move(page));
    } catch (const std::exception& error) {
        try {
            RethrowForNode(node.text, error);
        } catch (...) {
            result.error = std::current_exception();
        }
    }
    return result;
}

void AddFileKeys(FileKeyMaker& maker, PageResult& result) {
    std::size_t firstKeys = 0;  // the keys of the first file read (the Markdown cache, if any)
    for (std::size_t i = 0; i < result.filesRead.size(); ++i) {
        maker.AddKeys(result.filesRead[i], result.readKeys);
        if (i == 0) firstKeys = result.readKeys.size();
    }
    for (PageAction& action : result.actions) {
        if (action.kind == PageAction::Kind::Log) continue;
        // The Markdown cache is read before it is written: its keys are made once.
        if (!result.filesRead.empty() && action.path == result.filesRead.front()) {
            action.keys.assign(result.readKeys.begin(),
                               result.readKeys.begin() + static_cast<long>(firstKeys));
        } else {
            maker.AddKeys(action.path, action.keys);
        }
    }
}

namespace {

// True when the last run wrote exactly these bytes (by their hash) to the page's output file and
// the file still has the stamp that write left: then it is not read back to be compared. Its
// stamp is given in `stamp`.
bool OutputAsLastWritten(const Generation& g, int index, const std::string& path,
                         std::uint64_t hash, FileStamp& stamp) {
    const PageRecord* last = g.incremental.lastRecords[index];
    if (last == nullptr || !last->haveOutput || last->outputHash == 0 || last->outputHash != hash ||
        g.incremental.sharesFiles[index])
        return false;
    FileStamp now;
    if (!StampFile(path, now) || !(now == last->outputStamp)) return false;
    stamp = now;
    return true;
}

// Reports each error that a built-in function wrote into a page (an error span, e.g. an
// "**@import**" of a missing file) as a warning naming the output file and the span's line, and
// keeps it in `warnings` for the runs that leave the page as it is.
void WarnOfErrorSpans(Generation& g, int index, const PageAction& output,
                      std::vector<SpanWarning>& warnings) {
    const std::string open = "<span class=\"" + g.context.replaceContext.cssVelko + "_error\">";
    const std::string_view text = output.text;
    int line = 1;
    std::size_t counted = 0;
    for (std::size_t at = text.find(open); at != std::string_view::npos;
         at = text.find(open, at + open.size())) {
        line += static_cast<int>(std::count(text.begin() + counted, text.begin() + at, '\n'));
        counted = at;
        const std::size_t start = at + open.size();
        const std::size_t end = text.find("</span>", start);
        const std::string_view message =
            text.substr(start, std::min<std::size_t>(end - start, 200));
        warnings.push_back({line, std::string(message) + " (an error in the page of '" +
                                      g.site.nodes[index].text + "')"});
        g.context.observer.Warning(output.path, line, warnings.back().message);
    }
}

}  // namespace

void CommitPage(Generation& g, int index, PageResult& result, WrittenFiles* written) {
    g.incremental.lastCommitStarted = index;
    PageReads reads;
    if (g.outcome.keepReads) {
        reads = ReadsOfPage(g, index, result.sourceReads, result.templateReads);
        g.outcome.result.filesRead.insert(g.outcome.result.filesRead.end(), reads.filesRead.begin(),
                                          reads.filesRead.end());
    }
    FileStamp output;
    bool haveOutput = false;
    std::vector<SpanWarning> spanWarnings;
    const auto mark = [&g] { MarkRunInProgress(g); };
    try {
        for (PageAction& action : result.actions) {
            bool wrote = true;
            switch (action.kind) {
                case PageAction::Kind::Log:
                    g.Log(action.text);
                    continue;
                case PageAction::Kind::WriteCache:
                    mark();
                    WriteGeneratedFile(action.path, action.text, &result.cacheTime);
                    break;
                case PageAction::Kind::WriteOutput:
                    // In a new output directory every page is a new file: nothing to compare.
                    // A file left as it was counts as not written: reading it gives the same.
                    if (g.site.outExisted) {
                        wrote =
                            !OutputAsLastWritten(g, index, action.path, result.outputHash,
                                                 output) &&
                            WriteGeneratedFileIfChanged(action.path, action.text, &output, mark);
                    } else {
                        mark();
                        WriteGeneratedFile(action.path, action.text, nullptr, &output);
                    }
                    haveOutput = true;
                    break;
            }
            if (wrote && written != nullptr) written->Add(action.keys);
            g.outcome.NoteWritten(action.path);
            if (action.kind == PageAction::Kind::WriteOutput) {
                reads.written = wrote;
                ++g.outcome.result.pagesWritten;
                WarnOfErrorSpans(g, index, action, spanWarnings);
            }
        }
    } catch (const std::exception& error) {
        if (g.outcome.keepReads) g.outcome.pageReads[index] = std::move(reads);
        RethrowForNode(g.site.nodes[index].text, error);
    }
    if (g.outcome.keepReads) g.outcome.pageReads[index] = std::move(reads);
    if (result.error) std::rethrow_exception(result.error);
    // The page is on disk as computed: its record is what the next run compares against.
    PageRecord& record = g.incremental.records[index];
    TakeReads(record, result);
    record.generatedInputs = GeneratedInputs(g, index);
    record.outputStamp = output;
    record.outputHash = result.outputHash;
    record.haveOutput = haveOutput;
    record.cacheHash = result.cacheHash;
    record.spanWarnings = std::move(spanWarnings);
}

void RepeatSpanWarnings(Generation& g, int index) {
    const std::vector<SpanWarning>& warnings = g.incremental.records[index].spanWarnings;
    if (warnings.empty()) return;
    const std::string output = g.context.OutputFile(PageOutputName(g.site.nodes[index].text));
    for (const SpanWarning& warning : warnings)
        g.context.observer.Warning(output, warning.line, warning.message);
}

}  // namespace velko::gen
