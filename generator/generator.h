#pragma once

// Public interface of the site generator: the Generate command as one function that the
// workbench (F5) and velko-cli both call.

#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "format_settings.h"
#include "page_tree.h"
#include "preferences.h"
#include "site_facts.h"

namespace velko {

// A snapshot of everything Generate reads besides the project's files. The caller saves the
// editor first and takes the snapshot; the generator never reads the environment, the clock,
// the locale or the working directory.
struct GenerationInput {
    // Absolute path of the project directory (with or without a final "/"). Every project file,
    // node texts included, is opened relative to it; the process's working directory is not
    // used.
    std::string projectDir;
    // The page tree as the project holds it.
    PageTree tree;
    // The applied preferences (outputDir ends in "/"; an absolute outputDir is used as it is).
    PreferenceValues preferences;
    // The repository directory, ending in "/" (variables.repo is read from it).
    std::string repoDir;
    // "**gendate**": the instant of the run.
    std::time_t generationTime = 0;
    // The real-time clock when the run starts, in nanoseconds since the epoch as file times
    // count them (RealTimeNs), taken before the snapshot. It enters the kept state: a file
    // whose time is not well before it is read again by the next incremental run, whatever its
    // stamp says (a file changed in the same clock tick as a read keeps its stamp). 0 makes
    // the next run trust no stamp.
    long long startTimeNs = 0;
    // Locale formats for "**filedate**", day numbers and "**@datetime**".
    FormatSettings format;
    // Threads that compute pages: 0 = one per core, 1 = the calling thread only. The log lines,
    // the observer calls and every file written are the same whatever the number.
    unsigned threads = 0;
    // The page sources read to find the pages' names are kept for the page step up to this
    // many bytes; a page whose source is not kept reads it again when it is computed. The
    // output is the same whatever the number; it bounds the memory of a large site's run.
    std::size_t keptSourceBytes = std::size_t{64} << 20;
    // An incremental run computes only the pages whose inputs changed since the last run (as
    // its kept state tells), removes the output files of earlier runs that no node produces
    // any more, and logs only what it does. Its output directory ends up as a full run into a
    // fresh directory would leave it. A full run (false) computes and logs every page.
    bool incremental = false;
    // For an incremental run: when set, the caller has watched the project's files since its
    // last run and vouches that no page source changed but these (as the run names the files
    // it reads: the project directory, "/" and the node text). The run then takes an unlisted
    // source's stamp from the kept state without looking at the file, where the state can
    // vouch for it (the file was older than the run that kept it). Unset (the default, and
    // whenever events may have been lost): every page source is looked at.
    std::optional<std::vector<std::string>> changedFiles;
    // The program that generates: its version and a build identity (BuildIdentity(): both
    // made when the program is built). It enters the kept state and every page's fingerprint,
    // so the state of another build is worth nothing: its next run is a full one, Markdown
    // caches included. The generator never asks the program about itself.
    std::string program;
};

// Receives what Generate reports while it runs. Every call is made on the thread that called
// GenerateSite, in the order of the steps.
class GenerationObserver {
  public:
    virtual ~GenerationObserver() = default;
    // One activity-log line for the message panel, e.g. "G: === begin ===".
    virtual void Log(const std::string& text) = 0;
    // The progress bar: `position` is a node index in tree order, `maximum` the node count
    // minus 1 (never below 0). Called with position 0 at the start and again at the end.
    virtual void Progress(int position, int maximum) {
        (void)position;
        (void)maximum;
    }
    // Called once per tree node of each walk, between two pages. An exception thrown here ends
    // the run like an error (files written before stay): the workbench stops a cancelled
    // Generate this way.
    virtual void KeepAlive() {}
    // A problem the run met that does not stop it, such as a template or a node's file that is
    // missing, or an error that a built-in function wrote into a page. `file` names the file
    // concerned (absolute when the project directory is), `line` its line from 1 (0: none).
    // The log lines stay as they are: a caller that ignores warnings misses nothing else.
    virtual void Warning(const std::string& file, int line, const std::string& message) {
        (void)file;
        (void)line;
        (void)message;
    }
};

// Runs Generate on the snapshot: builds the global variables, menu and sitemap, copies the side
// files, inserts the ".div" fragments into the template and writes one HTML page per page source
// into the output directory, logging every step. Raises VelkoError when a step fails (output
// directory or file not writable, a file that exists but cannot be read, a page source without
// a "<!--" line followed by another line, a node text that would leave the output directory, an
// invalid "**@datetime**" pattern); the message names the file and the node involved and the
// system's reason. Files written before the error stay; the closing log lines are not written.
// With `result`, what the run read and wrote is recorded there, up to the error when there is
// one (its message then in result->error).
void GenerateSite(const GenerationInput& input, GenerationObserver& observer,
                  GenerationResult* result = nullptr);

// The site a run made: its nodes, page names, global variables and template, enough to compute
// any one page again while no file but that page's source changed (PagePreview::Adopt).
namespace gen {
struct KeptSite;
}
struct KeptSiteDelete {
    void operator()(gen::KeptSite* site) const;
};
using KeptSitePtr = std::unique_ptr<gen::KeptSite, KeptSiteDelete>;

// GenerateSite that also hands over the site the run made, in `kept`, when the run went
// through with a template (else `kept` is left empty). The site costs no further work: it is
// what the run made for its pages anyway.
void GenerateSite(const GenerationInput& input, GenerationObserver& observer,
                  GenerationResult* result, KeptSitePtr* kept);

}  // namespace velko
