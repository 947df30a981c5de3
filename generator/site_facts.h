#pragma once

// What the generator knows about a site and tells its callers: where the output goes, which
// output file a node gives, which node texts stay inside the output directory, and what a run
// read and wrote. The workbench's tree commands, velko-cli generate and serve ask here instead
// of working these facts out again.

#include <string>
#include <string_view>
#include <vector>

#include "preferences.h"

namespace velko {

// The output directory as the preferences name it ("website/"), always ending in "/". Log
// lines and browser addresses use this form.
std::string OutputDirName(const PreferenceValues& preferences);

// The output directory as a path: OutputDirName joined to `projectDir` (an absolute output_dir
// is used as it is), ending in "/".
std::string OutputDirPath(const std::string& projectDir, const PreferenceValues& preferences);

// A page is a node whose text ends in ".source" (exactly) and names an existing file.
bool HasPageExtension(std::string_view nodeText);

// The output file of a node text below the output directory: the text with its extension
// replaced by ".html" ("dir/index.source" -> "dir/index.html"). The extension runs from the last
// "." of the last path component; a component that starts with its only "." has none.
std::string PageOutputName(std::string_view nodeText);

// The Markdown cache of a page source, in the project directory beside it.
std::string MarkdownCacheName(std::string_view nodeText);

// Whether a file named by `nodeText` below the output directory stays inside it: not absolute
// and no ".." path segment. Generate refuses nodes that would leave it.
bool StaysInsideOutput(std::string_view nodeText);

// The page a directory of the output stands for, as a web server serves it; the site's start
// page.
inline constexpr std::string_view kDirectoryIndexName = "index.html";

// The index page of `directory` below the output ("" for the top; with or without a final
// "/"): "" -> "index.html", "a" and "a/" -> "a/index.html".
std::string DirectoryIndexFile(std::string_view directory);

// The address under which a browser asks a server of the output directory for the output file
// `outputName`: "/" for the top's index page, else "/" and the name percent-encoded.
std::string PageAddress(std::string_view outputName);

// What one page of a run read.
struct PageReads {
    std::string nodeText;
    // The page's output file (absolute when the project directory is).
    std::string outputFile;
    // Every file the page's substitutions looked for ("**@import**"), found or not, without
    // doubles. The page source itself and its Markdown cache are not listed.
    std::vector<std::string> filesRead;
    // The names of the variables whose values the page's substitutions used, sorted.
    std::vector<std::string> variablesRead;
    // The page used the generation time ("**gendate**").
    bool usedClock = false;
    // This run computed the page (an incremental run skips pages whose inputs are unchanged).
    bool computed = false;
    // This run wrote the page's output file (a file that already held the page is left alone).
    bool written = false;
};

// The result of a run, filled as the run goes, so that it also tells what was read before an
// error stopped it.
struct GenerationResult {
    // Pages this run made and saved (a full run saves every page; an incremental run the pages
    // whose inputs changed or whose output file was missing).
    int pagesWritten = 0;
    // Pages in tree order (the ones the run reached).
    std::vector<PageReads> pages;
    // Files read (or looked for) by the run as a whole: the variable lists, reference.list, the
    // template, every node's file, the repository's variables.repo and every page's imports.
    // Absolute when the project directory is; sorted, without doubles.
    std::vector<std::string> filesRead;
    // Files the run writes: pages, copies and Markdown caches (whether or not this run had to
    // rewrite them), and its kept state. A watcher ignores these.
    std::vector<std::string> filesWritten;
    // Output files of earlier runs that this run removed because no node produces them now.
    std::vector<std::string> filesRemoved;
    // The message of the error that stopped the run; empty when it ran to its end.
    std::string error;
};

// ---- The files of the project directory that are Velko's own, and what a command shows --------

// A file Velko itself writes in the project directory, and what it holds (for messages).
struct KeptFile {
    std::string_view name;
    std::string_view holds;
};

// Every file Velko keeps in the project directory for itself: no project entry may name one,
// since saving the entry's page would overwrite it (or Velko would overwrite the page). The one
// list: a new file of Velko's own is added here.
const std::vector<KeptFile>& KeptProjectFiles();

// The page of the site that shows a node: its output page for a page source, the start page
// for any other node.
std::string ShownPageName(std::string_view nodeText);

// Whether a file name in the project directory is the Markdown cache of a page source.
bool IsPageCacheName(std::string_view fileName);

}  // namespace velko
