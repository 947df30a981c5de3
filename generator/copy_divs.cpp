// The copy-and-div pass: side files whose extension is in copy_fileext go to OUT with the global
// variables replaced; ".div" fragments go into the template after their marker line.

#include <string>

#include "file_io.h"
#include "generation.h"

namespace velko::gen {

// An extension is listed when it, in lower case and followed by ",", occurs in the setting
// followed by ",". A text without extension matches any list (files such as CNAME are copied).
bool IsListedForCopy(std::string_view nodeText, const std::string& copyFileExt) {
    std::string wanted = AsciiLower(FileExtension(nodeText));
    wanted += ',';
    return (copyFileExt + ",").find(wanted) != std::string::npos;
}

namespace {

void CopySideFile(Generation& g, const SiteNode& node, const std::string& file) {
    CheckStaysInsideOutput(node.text, "its copy");
    g.Log("G:   copy file " + node.text);
    LineList lines;
    lines.LoadFromFile(file);
    ReplaceVariables(VariableView(g.site.globals), lines, g.context.replaceContext);
    const std::string output = g.context.OutputFile(node.text);
    g.outcome.NoteWritten(output);
    g.outcome.produced.push_back(OutputKey(node.text));
    // An incremental run leaves a copy that holds the same alone (no new time for a watcher).
    const auto mark = [&g] { MarkRunInProgress(g); };
    if (g.context.input.incremental) {
        WriteGeneratedFileIfChanged(output, lines.Text(), nullptr, mark);
    } else {
        mark();
        WriteGeneratedFile(output, lines.Text());
    }
    g.Log("G:     " + node.text + " copied");
}

// The marker line of a fragment is "<!-- name -->", compared as a whole line ignoring case. The
// fragment is inserted right after it as one block (its lines, each followed by LF), so a later
// fragment of the same name lands before an earlier one, and markers inside fragments are never
// found. A marker on the template's first line counts too.
void InsertDiv(Generation& g, const SiteNode& node, const std::string& file) {
    g.Log("G:   load div " + node.text);
    LineList fragment;
    g.context.LoadInput(file, fragment);
    const std::string marker = "<!-- " + std::string(BaseNameWithoutExtension(node.text)) + " -->";
    const long index = g.site.templateLines.IndexOf(marker);
    if (index >= 0) {
        g.Log("G:   found div " + node.text);
        g.site.templateLines.insert(g.site.templateLines.begin() + index + 1, fragment.Text());
    }
    g.Log("G:   \u2026 div " + node.text + " inserted");
}

}  // namespace

void CopyFilesAndInsertDivs(Generation& g) {
    for (std::size_t i = 0; i < g.site.nodes.size(); ++i) {
        g.Step(static_cast<int>(i));
        const SiteNode& node = g.site.nodes[i];
        // A preview writes nothing: its side files stay as the last run copied them.
        const bool copy =
            g.context.preview == nullptr && IsListedForCopy(node.text, g.context.prefs.copyFileExt);
        const bool div = AsciiLower(FileExtension(node.text)) == ".div";
        if (!copy && !div) continue;
        const std::string file = g.context.ProjectFile(node.text);
        g.outcome.NoteRead(file);
        if (!g.context.InputExists(file)) {
            g.context.observer.Warning(
                file, 0,
                copy ? "no such file: this node of the tree is not copied"
                     : "no such file: this node of the tree is not inserted into "
                       "the template");
            continue;
        }
        try {
            if (copy) CopySideFile(g, node, file);
            if (div) InsertDiv(g, node, file);
        } catch (const std::exception& error) {
            RethrowForNode(node.text, error);
        }
    }
}

}  // namespace velko::gen
