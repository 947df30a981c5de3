#include "default_contents.h"

#include <initializer_list>

#include "file_io.h"
#include "line_list.h"
#include "page_tree.h"
#include "settings.h"

namespace velko {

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

static std::string Lines(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (std::string_view line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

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
    for (const std::string& name : replacements) {
        const std::string path = repoDir + name;
        if (FileExists(path)) {
            content.text = ReadFile(path);
            content.loadedFrom = path;
            return;
        }
    }
    content.text = std::move(builtIn);
    content.loadedFrom.clear();
}

DefaultContent DefaultContentFor(std::string_view nodeText, const DefaultContentContext& context) {
    DefaultContent content;
    const std::string node(nodeText);
    const std::string_view ext = FileExtension(nodeText);
    const std::string& repo = context.repoDir;
    if (node == context.templateName)
        ApplyRow(content, repo, {node + ".repo"}, DefaultTemplateText(context.stylesheetName));
    if (node == context.stylesheetName)
        ApplyRow(content, repo, {node + ".repo"}, DefaultStylesheetText());
    if (ext == ".source") ApplyRow(content, repo, {"source.repo"}, DefaultPageSourceText());
    if (ext == ".div")
        ApplyRow(content, repo, {node + ".repo", "div.repo"}, Lines({"<h1>" + node + "</h1>"}));
    if (ext == ".repo")
        ApplyRow(content, repo, {}, Lines({"#You find this repo in " + context.configDir}));
    if (node == "variables.list")
        ApplyRow(content, repo, {"variables.list.repo"},
                 DefaultVariablesListText(context.configDir));
    if (node == "preferences.list")
        ApplyRow(content, repo, {"preferences.list.repo"},
                 Lines({"template_name=velko.template", "stylesheet_name=stylesheet.css"}));
    if (node == "objects.list")
        ApplyRow(
            content, repo, {"objects.list.repo"},
            Lines({"images=" + context.outputDir + "images", "tables=tables", "imports=imports"}));
    if (node == "autocomplete.list")
        ApplyRow(content, repo, {"autocomplete.list.repo"}, DefaultCompletionListText());
    return content;
}

}  // namespace velko
