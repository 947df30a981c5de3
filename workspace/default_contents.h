#pragma once

#include <string>
#include <string_view>

namespace velko {

// project.velko of a new CMS project (13 nodes, TAB indentation, LF line ends: 186 bytes).
extern const std::string_view kCmsProjectText;
// project.velko of a new simple project: "preferences.list" LF "index.html" LF (28 bytes).
extern const std::string_view kSimpleProjectText;

// Writes project.velko of a new project into `projectDir` (empty = the working directory) with
// LF line ends. Raises VelkoError when it cannot.
void WriteNewProjectFile(const std::string& projectDir, bool cms);

// The small icon (16 x 16 pixels, PNG) that the default template links as images/favicon.png.
std::string_view DefaultIconBytes();

// Writes DefaultIconBytes() as images/favicon.png below `outputDirPath` (ending in "/"), making
// the directories, unless a file is already there. A new CMS project gets it, so that the site
// it generates has every file its template links. Raises VelkoError when it cannot.
void WriteDefaultIcon(const std::string& outputDirPath);

// What default content needs to know.
struct DefaultContentContext {
    std::string repoDir;         // ends in "/"
    std::string configDir;       // ends in "/"
    std::string templateName;    // the template_name setting
    std::string stylesheetName;  // the stylesheet_name setting
    std::string outputDir;       // the in-memory output_dir, with its "/"
};

struct DefaultContent {
    bool matched = false;    // a row held: the editor is to be marked modified
    std::string text;        // editor text: a replacement file's bytes, or the built-in lines + LF
    std::string loadedFrom;  // the replacement file used, "" for built-in text
};

// The content for a node whose file is missing. Rows in order: template_name,
// stylesheet_name, ".source", ".div", ".repo", "variables.list", "preferences.list",
// "objects.list", "autocomplete.list"; a later matching row replaces an earlier one. In each
// row the first existing replacement file in repoDir is read instead of the built-in text.
// No row: matched false and empty text. Raises VelkoError when a replacement file exists but
// cannot be read.
DefaultContent DefaultContentFor(std::string_view nodeText, const DefaultContentContext& context);

// The built-in texts (every line followed by LF).
std::string DefaultTemplateText(std::string_view stylesheetName);
std::string DefaultStylesheetText();
std::string DefaultPageSourceText();
std::string DefaultCompletionListText();
std::string DefaultVariablesListText(std::string_view configDir);

}  // namespace velko
