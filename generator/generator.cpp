// The Generate pipeline: the global steps in their fixed order. Navigation, the copy-and-div
// pass and the page steps live in their own files.

#include "generator.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "file_io.h"
#include "generation.h"
#include "velko_error.h"

namespace velko {

namespace {

using gen::Generation;

// The first values of "*pagename*" and "*_hidden_*" in a page source, read as a variable list:
// the first line whose name matches ignoring case wins, wherever it stands in the file.
struct SourceTags {
    std::string pageName;
    std::string hidden;
};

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

// Step 4: OUT is created one level deep; its parent must exist.
void CreateOutputDirectory(Generation& g) {
    if (DirectoryExists(g.outPath)) {
        g.outExisted = true;
        return;
    }
    if (::mkdir(g.outPath.c_str(), 0777) != 0) {
        const int error = errno;
        throw VelkoError("cannot create the output directory '" + g.outPath +
                         "' (output_dir in preferences.list): " + SystemReason(error));
    }
    g.Log("G: directory " + g.out + " created");
}

// Steps 6 and 7: "variables.list", then the repository's variables.repo.
void LoadUserVariables(Generation& g) {
    g.Log("G:   load global vars \u2026");
    g.globals.clear();
    const std::string variablesFile = g.ProjectFile("variables.list");
    g.NoteRead(variablesFile);
    if (!FileExists(variablesFile)) return;
    g.globals.LoadFromFile(variablesFile);
    if (AsciiLower(g.globals.Value("#no_repo_vars#")) != "true") {
        const std::string repoFile = g.input.repoDir + "variables.repo";
        g.NoteRead(repoFile);
        if (FileExists(repoFile)) {
            g.Log("G:   \u2026 repo vars added");
            LineList repoLines;
            repoLines.LoadFromFile(repoFile);
            g.globals.insert(g.globals.end(), std::make_move_iterator(repoLines.begin()),
                             std::make_move_iterator(repoLines.end()));
        }
    }
    g.Log("G:   \u2026 variables added");
    g.Log("G:   \u2026 done");
}

// Step 9: pages, their names and hidden marks. A page is a ".source" node whose file exists;
// each page source is read once here and kept, with its time, for the page steps.
void TagPages(Generation& g) {
    g.Log("G:     tag hidden sources \u2026");
    for (std::size_t i = 0; i < g.nodes.size(); ++i) {
        gen::SiteNode& node = g.nodes[i];
        if (!HasPageExtension(node.text)) continue;
        g.NoteRead(g.ProjectFile(node.text));
        try {
            node.isPage =
                ReadFileIfExists(g.ProjectFile(node.text), g.pageSources[i], &g.pageFiles[i]);
        } catch (const std::exception& error) {
            gen::RethrowForNode(node.text, error);
        }
        if (!node.isPage) continue;
        SourceTags tags = ReadSourceTags(g.pageSources[i]);
        g.pageNames.Add(node.text, std::move(tags.pageName));
        node.hidden = node.firstChild < 0 && AsciiLower(tags.hidden) == "true";
    }
}

// Steps 8 to 13: the generated global variables.
void GenerateGlobalVariables(Generation& g) {
    g.Log("G:   generate global vars \u2026");
    TagPages(g);
    g.Log("G:     menu, sitemap \u2026");
    gen::MenuAndSitemap navigation = gen::BuildMenuAndSitemap(g);
    const double now = DayNumberFromTime(g.input.generationTime);
    g.globals.push_back("**menu**=" + navigation.menu.Text());
    g.globals.push_back("**sitemap**=" + navigation.sitemap.Text());
    g.globals.push_back("**gendate**=" + FormatDayNumber(now, g.input.format));
    g.globals.push_back("**@datetime**=");
    g.globals.push_back("**@if**=");
    g.globals.push_back("**@for**=");
    g.globals.push_back("**@import**=");
    g.Log("G:  \u2026 global vars created");

    const std::string referenceFile = g.ProjectFile("reference.list");
    g.NoteRead(referenceFile);
    if (FileExists(referenceFile)) {
        g.Log("G:   insert references to global vars \u2026");
        LineList references;
        references.LoadFromFile(referenceFile);
        gen::AddReferenceVariables(g, references);
        g.Log("G:   \u2026 done");
    }
}

// Steps 14 to 16.
bool LoadTemplateAndSideFiles(Generation& g) {
    g.Log("G:   copy files and load divs\u2026");
    g.templateLines.clear();
    const std::string templateFile = g.ProjectFile(g.prefs.templateName);
    g.NoteRead(templateFile);
    const bool haveTemplate = FileExists(templateFile);
    if (haveTemplate) {
        g.templateLines.LoadFromFile(templateFile);
        g.Log("G:   \u2026 template loaded");
    }
    gen::CopyFilesAndInsertDivs(g);
    g.Log("G:   \u2026 done");
    return haveTemplate;
}

// Steps 18 to 32.
void GeneratePages(Generation& g, bool haveTemplate) {
    if (haveTemplate) {
        g.Log("G:   do pages \u2026");
        g.preparedGlobals = std::make_unique<CompiledVariableList>(g.globals);
        gen::GenerateAllPages(g);
        g.Log("G:     \u2026 done");
    }
    g.Log("G:   \u2026 website done");
}

// Sorts the files read and written and drops doubles.
void FinishResult(GenerationResult& result) {
    for (std::vector<std::string>* files : {&result.filesRead, &result.filesWritten}) {
        std::sort(files->begin(), files->end());
        files->erase(std::unique(files->begin(), files->end()), files->end());
    }
}

void RunSteps(Generation& g) {
    const GenerationInput& input = g.input;
    GenerationObserver& observer = g.observer;
    g.nodes = gen::FlattenTree(input.tree);
    g.pageSources.resize(g.nodes.size());
    g.pageFiles.resize(g.nodes.size());
    g.progressMaximum = std::max(0, static_cast<int>(g.nodes.size()) - 1);

    g.Log("G: === begin ===");
    observer.Progress(0, g.progressMaximum);
    CreateOutputDirectory(g);
    LoadUserVariables(g);
    GenerateGlobalVariables(g);
    const bool haveTemplate = LoadTemplateAndSideFiles(g);
    GeneratePages(g, haveTemplate);
    observer.Progress(0, g.progressMaximum);
    g.Log("G: === generate done ===");
}

}  // namespace

void GenerateSite(const GenerationInput& input, GenerationObserver& observer,
                  GenerationResult* result) {
    Generation g(input, observer);
    try {
        RunSteps(g);
    } catch (const std::exception& error) {
        if (result != nullptr) {
            g.result.error = error.what();
            FinishResult(g.result);
            *result = std::move(g.result);
        }
        throw;
    }
    if (result != nullptr) {
        FinishResult(g.result);
        *result = std::move(g.result);
    }
}

}  // namespace velko
