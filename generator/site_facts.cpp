// The site facts that callers of the generator share with it.

#include "site_facts.h"

#include "page_tree.h"
#include "paths.h"
#include "percent_encode.h"
#include "settings.h"

namespace velko {

// The emptiness test comes first because back() on an empty string is undefined.
std::string OutputDirName(const PreferenceValues& preferences) {
    std::string out = preferences.outputDir;
    if (out.empty() || out.back() != '/') out += '/';
    return out;
}

std::string OutputDirPath(const std::string& projectDir, const PreferenceValues& preferences) {
    return ProjectPath(projectDir, OutputDirName(preferences));
}

bool HasPageExtension(std::string_view nodeText) {
    return FileExtension(nodeText) == ".source";
}

std::string PageOutputName(std::string_view nodeText) {
    // Cuts the extension by length: "dir/index.source" has 16 characters and ".source" 7, so the
    // first 9 stay. A text without an extension is kept whole and still gains ".html".
    std::string name(nodeText.substr(0, nodeText.size() - FileExtension(nodeText).size()));
    name += ".html";
    return name;
}

std::string MarkdownCacheName(std::string_view nodeText) {
    std::string name(nodeText);
    name += "_cached";
    return name;
}

bool StaysInsideOutput(std::string_view nodeText) {
    return (nodeText.empty() || nodeText.front() != '/') && !HasDotDotSegment(nodeText);
}

std::string DirectoryIndexFile(std::string_view directory) {
    std::string file(directory);
    // An empty directory gets no slash, since "/index.html" would read as an absolute path.
    if (!file.empty() && file.back() != '/') file += '/';
    file += kDirectoryIndexName;
    return file;
}

std::string PageAddress(std::string_view outputName) {
    // Only the top's index page is shortened: "a/index.html" keeps its full name. An empty or
    // absolute name falls back to "/".
    if (outputName.empty() || outputName == kDirectoryIndexName || outputName.front() == '/')
        return "/";
    return "/" + PercentEncode(outputName, "/-_.~");
}

}  // namespace velko

// The files of the project directory that are Velko's own, and what a command shows.

#include "activity_log.h"
#include "kept_state.h"
#include "project_lock.h"

namespace velko {

const std::vector<KeptFile>& KeptProjectFiles() {
    // Built once, on the first call. KeptFile holds views, so the strings named here must live as
    // long as the list, as literals do.
    static const std::vector<KeptFile> files = {
        {"project.velko", "the project file that holds the page tree"},
        {gen::kKeptStateName, "the state Generate keeps from one run to the next"},
        {gen::kRunMarkerName, "the mark of a Generate run that has not finished"},
        {ActivityLog::kDebugFileName, "the debug copy of the log"},
        {kProjectLockName, "the lock that keeps two programs from writing the project at once"},
    };
    return files;
}

std::string ShownPageName(std::string_view nodeText) {
    return HasPageExtension(nodeText) ? PageOutputName(nodeText) : std::string(kDirectoryIndexName);
}

bool IsPageCacheName(std::string_view fileName) {
    // The suffix comes from the function that names the caches, so both stay in step: "a.source"
    // is cached as "a.source_cached".
    return fileName.ends_with(MarkdownCacheName(".source"));
}

}  // namespace velko
