// The site facts that callers of the generator share with it.

#include "site_facts.h"

#include "page_tree.h"
#include "paths.h"
#include "percent_encode.h"
#include "settings.h"

namespace velko {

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
    if (!file.empty() && file.back() != '/') file += '/';
    file += kDirectoryIndexName;
    return file;
}

std::string PageAddress(std::string_view outputName) {
    if (outputName.empty() || outputName == kDirectoryIndexName || outputName.front() == '/')
        return "/";
    return "/" + PercentEncode(outputName, "/-_.~");
}

}  // namespace velko
