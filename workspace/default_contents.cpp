/*
 * Supplies starting content for new projects and for nodes whose file is missing.
 * DefaultContentFor compares the node's name with a series of rows, and a match runs ApplyRow,
 * which fills the result from a replacement file in the repository directory or from text built
 * here. Rows run in sequence and overwrite one another, so their order decides the outcome. The
 * built-in texts refer to each other by name: template, stylesheet, preferences and project list
 * must stay in step.
 */
#include "default_contents.h"

#include <initializer_list>

#include "file_io.h"
#include "line_list.h"
#include "page_tree.h"
#include "settings.h"

namespace velko {

// Leading tabs set the depth, so variables.repo sits below clip.repo, which sits below
// velko.template. The template and stylesheet names here match those in the built-in
// preferences.list.
const std::string_view kCmsProjectText =
    "preferences.list\n"
    "\tvariables.list\n"
    "\tobjects.list\n"
    "\tautocomplete.list\n"
    "velko.template\n"
    "\tstylesheet.css\n"
    "\thead.div\n"
    "\tmenu.div\n"
    "\tclip.repo\n"
    "\t\tvariables.repo\n"
    "index.source\n"
    "\tpage1.source\n"
    "\tpage2.source\n";

const std::string_view kSimpleProjectText = "preferences.list\nindex.html\n";

void WriteNewProjectFile(const std::string& projectDir, bool cms) {
    WriteFileAtomic(ProjectFilePath(projectDir), cms ? kCmsProjectText : kSimpleProjectText);
}

std::string_view DefaultIconBytes() {
    static constexpr char kIcon[] =
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x10\x00\x00\x00\x10"
    "\x08\x06\x00\x00\x00\x1f\xf3\xff\x61\x00\x00\x00\x50\x49\x44\x41\x54\x78\xda\x63\x60\xa0\x06\xd0"
    "\x8e\x9e\xf5\x9f\x1c\x4c\x7d\x03\x40\x80\x90\x26\x64\x35\x58\x0d\xc0\x67\x08\xba\x3c\x56\x2f\x10"
    "\x32\x80\x60\x18\xe0\x72\x05\x36\x71\x9c\x81\x88\xcb\x00\xa2\x63\x01\xdd\x36\x5c\xae\xc2\x1b\x8d"
    "\xe8\x06\x90\x9c\x0e\xd0\x01\x59\x09\x89\x50\xb4\xd2\xde\x00\xfa\xe5\x05\x4a\x00\x00\xaa\x21\xd3"
    "\xf8\x5d\x85\x11\x9f\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82";
    // The length is passed explicitly because the data holds zero bytes, at which a view built
    // from the pointer alone would end. The minus one drops the literal's terminator.
    return std::string_view(kIcon, sizeof kIcon - 1);
}

void WriteDefaultIcon(const std::string& outputDirPath) {
    const std::string directory = outputDirPath + "images";
    const std::string path = directory + "/favicon.png";
    if (FileExists(path)) return;
    MakeDirectories(directory);
    WriteFileAtomic(path, DefaultIconBytes());
}

// The views are read during the call, so arguments may be temporary strings. The last line gets
// its line feed too: "a" and "b" become "a\nb\n".
static std::string Lines(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (std::string_view line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

// The starred names stay in the text as markers for later substitution; *title* and *author* are
// defined in the built-in variables.list, *pagename* in the built-in page source.
std::string DefaultTemplateText(std::string_view stylesheetName) {
    const std::string link = "  <link rel=\"stylesheet\" type=\"text/css\" href=\"" +
                             std::string(stylesheetName) + "\" />";
    return Lines({
        "<!doctype html>",
        "<html>",
        " <head>",
        "  <title>*title* - *pagename*</title>",
        "  <meta charset=\"utf-8\" />",
        "  <meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">",
        "  <meta name=\"author\" content=\"*author*\" />",
        "  <meta name=\"generator\" content=\"velko\" />",
        link,
        "  <link rel=\"icon\" href=\"images/favicon.png\">",
        " </head>",
        " <body>",
        "  <div id=\"HeadDiv\">",
        "<!-- head -->",
        "<!-- /head -->",
        "  </div>",
        "  <div id=\"MenuDiv\">",
        "<!-- menu -->",
        "<!-- /menu -->",
        "  </div>",
        "  <div id=\"ContentDiv\">",
        "<!-- content -->",
        "<!-- /content -->",
        "  </div>",
        " </body>",
        "</html>",
    });
}

// The three ids are those of the template's divs, and velko_error is the class that results from
// the default cssVelko, so renaming one side alone leaves the rule without effect.
std::string DefaultStylesheetText() {
    return Lines({
        "/* Common definitions */",
        "body     { background-color: #f0f0f0; font-family:\"Arial\",Helvetica,sans-serif;}",
        "h1       { font-size:x-large; color: darkblue; }",
        "h2       { font-size:large; color: darkblue; }",
        "p        { font-size:medium; }",
        "a        { text-decoration:none; color: blue; }",
        "a:hover  { color: black; }",
        "",
        "/* Divs and Spans*/",
        "#HeadDiv {",
        "  position: absolute;",
        "}",
        "#MenuDiv {",
        "  position: fixed;",
        "}",
        "#ContentDiv {",
        "  position: absolute;",
        "}",
        "",
        ".velko_error { background-color: red; }",
    });
}

std::string DefaultPageSourceText() {
    return Lines({
        "*pagename*=name of the page",
        "<!-- Insert variables before and sourcecode behind -->",
        "<!-- MarkDown -->",
        "",
        "#*pagename*",
        "",
        "text",
    });
}

std::string DefaultCompletionListText() {
    return Lines({"p", "=<p>|</p>"});
}

std::string DefaultVariablesListText(std::string_view configDir) {
    return Lines({
        "#You find other variables in " + std::string(configDir) + "repository/variables.repo",
        "#no_repo_vars#=false",
        "*author*=NN",
        "*title*=title",
    });
}

// One row of the table: the first existing replacement file, else the built-in text.
static void ApplyRow(DefaultContent& content, const std::string& repoDir,
                     std::initializer_list<std::string> replacements, std::string builtIn) {
    content.matched = true;
    // Order matters: for "side.div" the caller passes side.div.repo before div.repo, so the
    // specific file wins over the general one.
    for (const std::string& name : replacements) {
        const std::string path = repoDir + name;
        if (FileExists(path)) {
            content.text = ReadFile(path);
            content.loadedFrom = path;
            return;
        }
    }
    content.text = std::move(builtIn);
    // An earlier row may have stored a path here, which would no longer describe the text.
    content.loadedFrom.clear();
}

DefaultContent DefaultContentFor(std::string_view nodeText, const DefaultContentContext& context) {
    DefaultContent content;
    const std::string node(nodeText);
    const std::string_view ext = FileExtension(nodeText);
    const std::string& repo = context.repoDir;
    // These are separate ifs, not an else chain, so the last match wins. With templateName
    // "main.div" the template text is set first and then replaced by the .div row, giving
    // "<h1>main.div</h1>" if neither main.div.repo nor div.repo exists.
    if (node == context.templateName)
        ApplyRow(content, repo, {node + ".repo"}, DefaultTemplateText(context.stylesheetName));
    if (node == context.stylesheetName)
        ApplyRow(content, repo, {node + ".repo"}, DefaultStylesheetText());
    if (ext == ".source") ApplyRow(content, repo, {"source.repo"}, DefaultPageSourceText());
    if (ext == ".div")
        ApplyRow(content, repo, {node + ".repo", "div.repo"}, Lines({"<h1>" + node + "</h1>"}));
    // The empty list skips the file search, so a .repo node gets the built-in line.
    if (ext == ".repo")
        ApplyRow(content, repo, {}, Lines({"#You find this repo in " + context.configDir}));
    if (node == "variables.list")
        ApplyRow(content, repo, {"variables.list.repo"},
                 DefaultVariablesListText(context.configDir));
    if (node == "preferences.list")
        ApplyRow(content, repo, {"preferences.list.repo"},
                 Lines({"template_name=velko.template", "stylesheet_name=stylesheet.css"}));
    // The output directory brings its own slash: "out/" yields "images=out/images".
    if (node == "objects.list")
        ApplyRow(
            content, repo, {"objects.list.repo"},
            Lines({"images=" + context.outputDir + "images", "tables=tables", "imports=imports"}));
    if (node == "autocomplete.list")
        ApplyRow(content, repo, {"autocomplete.list.repo"}, DefaultCompletionListText());
    return content;
}

}  // namespace velko
