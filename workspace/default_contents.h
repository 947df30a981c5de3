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
