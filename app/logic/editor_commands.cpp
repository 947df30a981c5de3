#include "editor_commands.h"

#include <chrono>

#include "file_io.h"
#include "line_list.h"
#include "name_value_list.h"
#include "program_commands.h"
#include "settings.h"
#include "velko_error.h"
#include "workbench.h"
#include "workbench_state.h"

namespace velko {

namespace {

// `directory` relative to the project directory when it lies inside it, so that the inserted
// paths are the ones the site's sources use.
std::string ProjectRelative(const std::string& directory, const std::string& projectDir) {
    if (projectDir.empty()) return directory;
    if (directory == projectDir) return ".";
    const std::string prefix = projectDir.back() == '/' ? projectDir : projectDir + "/";
    if (directory.compare(0, prefix.size(), prefix) == 0) return directory.substr(prefix.size());
    return directory;
}

}  // namespace

EditorCommands::EditorCommands(Workbench& workbench) : wb_(workbench) {}

void EditorCommands::sbEditorCutClick() {
    wb_.View().editor.Cut();
    wb_.Log(1, "E: text cutted to clipboard");
}

void EditorCommands::sbEditorCopyClick() {
    wb_.View().editor.Copy();
    wb_.Log(1, "E: text copied to clipboard");
}

void EditorCommands::sbEditorPasteClick() {
    wb_.View().editor.Paste();
    wb_.Log(1, "E: text pasted from clipboard");
}

void EditorCommands::sbEditorFindClick() {
    wb_.View().search.ShowFindDialog();
}

void EditorCommands::dlgFindFind() {
    Search();
}

void EditorCommands::miEditFindNextClick() {
    Search();
}

void EditorCommands::sbEditorReplaceClick() {
    wb_.View().search.ShowReplaceDialog();
}

void EditorCommands::dlgFindHelp() {
    wb_.Programs().ShowHelpPage(HelpSender::FindDialog);
}

void EditorCommands::dlgReplaceHelp() {
    wb_.Programs().ShowHelpPage(HelpSender::ReplaceDialog);
}

void EditorCommands::Search() {
    if (wb_.View().search.SearchAllPages()) {
        SearchAllPages();
        return;
    }
    FindOnPage(find_.text, find_.options);
}

void EditorCommands::FindOnPage(const std::string& text, const SearchOptions& options) {
    wb_.Log(1, "E: searching …");
    if (!FindAndHighlight(text, options)) wb_.Log(1, "E: … not found");
}

bool EditorCommands::FindAndHighlight(const std::string& text, const SearchOptions& options) {
    EditorView& editor = wb_.View().editor;
    if (!editor.Find(text, options)) return false;
    wb_.Log(1, "E: … found and highlighted");
    editor.HighlightAll(text, options);
    return true;
}

NodeId EditorCommands::NextNodeToSearch() const {
    const PageTree& tree = wb_.Tree();
    const NodeId selected = wb_.View().tree.SelectedNode();
    return selected == kNoNode ? tree.First() : tree.Next(selected);
}

void EditorCommands::SearchAllPages() {
    // Opening pages would change the files Generate is reading.
    if (walk_ || wb_.RefuseWhileGenerating()) return;
    Views& views = wb_.View();
    wb_.Log(1, "E: searching on all pages …");
    // The bar counts the pages still to pass.
    Walk walk;
    for (NodeId n = NextNodeToSearch(); n != kNoNode; n = wb_.Tree().Next(n)) ++walk.total;
    walk_ = walk;
    views.window.BeginLongWork();
    views.progress.StartProgress();
    views.window.StartTicker(0, [this] { WalkStep(); });
    WalkStep();
}

void EditorCommands::WalkStep() {
    const auto until = std::chrono::steady_clock::now() + kWalkStep;
    while (SearchAndMoveOn()) {
        if (std::chrono::steady_clock::now() >= until) return;
    }
    EndWalk();
}

bool EditorCommands::SearchAndMoveOn() {
    Views& views = wb_.View();
    if (FindAndHighlight(find_.text, find_.options)) return false;
    const NodeId next = NextNodeToSearch();
    if (next == kNoNode) {
        wb_.Log(1, "E: … not found");
        return false;
    }
    if (views.window.LongWorkCancelled()) {
        wb_.Log(1, "E: … search stopped");
        return false;
    }
    wb_.Log(1, "E: … not found, searching on next page");
    views.tree.SelectNode(next);
    wb_.OpenSelectedPage();
    // A page that could not be opened leaves the previous file in the editor (after an error
    // box): searching on would report that file's matches as this page's.
    if (wb_.CurrentFile() != wb_.SelectedName()) return false;
    views.editor.FocusEditor();
    views.editor.SetCaret(0, 0);
    views.progress.SetProgress(++walk_->passed, walk_->total);
    return true;
}

void EditorCommands::EndWalk() {
    Views& views = wb_.View();
    views.window.StopTicker();
    views.progress.EndProgress();
    views.window.EndLongWork();
    walk_.reset();
}

void EditorCommands::dlgReplaceFind() {
    FindOnPage(replace_.findText, replace_.options);
}

void EditorCommands::dlgReplaceReplace() {
    EditorView& editor = wb_.View().editor;
    wb_.Log(1, "E: replacing …");
    const int replaced = editor.Replace(replace_.findText, replace_.replaceText, replace_.options,
                                        replace_.replaceAll);
    if (replaced > 0) {
        wb_.Log(1, "E: … replaced and highlighted");
        editor.HighlightAll(replace_.findText, replace_.options);
    } else {
        wb_.Log(1, "E: … not found");
    }
}

void EditorCommands::sbEditorFindDirectClick() {
    SearchView& search = wb_.View().search;
    const std::string text = search.SearchBoxText();
    if (text.empty()) {
        wb_.Log(1, std::string("E: Please specify search text!\r") + kEscapesHelp);
        search.FocusSearchBox();
        return;
    }
    find_.text = DecodeEscapes(text);
    search.SearchSettingsChanged();
    Search();
    wb_.View().editor.FocusEditor();
}

void EditorCommands::sbEditorReplaceListClick() {
    EditorView& editor = wb_.View().editor;
    SearchView& search = wb_.View().search;
    const int line = editor.CaretLine();
    const int column = editor.CaretColumn();
    editor.BeginUndoGroup();
    const std::vector<std::string> entries = search.ReplaceListLines();
    if (entries.empty()) {
        wb_.Log(1, std::string("E: Please specify name=value pairs!\r") + kEscapesHelp);
        search.FocusReplaceList();
    } else {
        for (const std::string& entry : entries) {
            if (replace_.options.fromStart) {
                editor.SetCaret(0, 0);
            } else {
                editor.SetCaret(line, column);
            }
            wb_.Log(1, "E: Replaceentry: " + entry);
            ReplaceEntry parts = SplitReplaceEntry(entry);
            replace_.findText = std::move(parts.find);
            replace_.replaceText = std::move(parts.replacement);
            dlgReplaceReplace();
        }
        search.SearchSettingsChanged();
        editor.FocusEditor();
    }
    editor.EndUndoGroup();
}

void EditorCommands::sbEditorColorClick() {
    EditorView& editor = wb_.View().editor;
    wb_.Log(1, "E: insert color …");
    const int start = editor.SelectionStart();
    const int end = editor.SelectionEnd();
    if (start == end) editor.SetSelection(editor.WordStartAt(start), editor.WordEndAt(start));
    const std::string selected = editor.SelectedText();
    if (LooksLikeColor(selected)) {
        lastColor_ = ParseColor(selected);
        wb_.Log(1, "E:   old color " + selected + " copied");
    } else {
        editor.SetSelection(start, end);
        wb_.Log(1, "E:   no color found");
    }
    const std::optional<Rgb> chosen = wb_.Ask().ChooseColor(lastColor_);
    if (!chosen) return;
    lastColor_ = *chosen;
    const std::string text = ColorText(*chosen);
    editor.ReplaceSelection(text);
    wb_.Log(1, "E: … " + text + " inserted");
}

void EditorCommands::sbEditorInternalLinkClick() {
    const NodeId node = wb_.View().tree.SelectedNode();
    if (node == kNoNode) return;
    const std::string page = wb_.Tree().Text(node);
    if (!wb_.Ask().AskYesNo("Entry", "Insert internal link to " + page + "?")) return;
    wb_.Log(1, "E: insert internal link …");
    const std::string path = ProjectPath(wb_.ProjectDir(), "reference.list");
    LineList references;
    long number = -1;
    try {
        if (FileExists(path)) references.LoadFromFile(path);
        number = references.IndexOf(page);
        if (number < 0) {
            references.push_back(page);
            number = static_cast<long>(references.size()) - 1;
        }
        references.SaveToFile(path);
    } catch (const VelkoError& error) {
        // Without the list on disk the number would point at nothing.
        wb_.Ask().ShowError(error.what());
        return;
    }
    const InternalLink link =
        InternalLinkText(wb_.CurrentFile(), page, static_cast<std::size_t>(number));
    wb_.View().editor.ReplaceSelection(link.text);
    wb_.Log(1, link.linkForm ? "E: … link inserted" : "E: … names inserted");
}

void EditorCommands::sbEditorObjectClick() {
    const std::string& projectDir = wb_.ProjectDir();
    const std::string& outputPrefix = wb_.StateData().preferences.outputDir;
    const std::string path = ProjectPath(projectDir, "objects.list");
    LineList kinds;
    try {
        if (FileExists(path)) {
            kinds.LoadFromFile(path);
        } else {
            wb_.Log(1, "P: generate objects.list");
            kinds = LineList(DefaultObjectLines(outputPrefix));
            kinds.SaveToFile(path);
        }
    } catch (const VelkoError& error) {
        wb_.Ask().ShowError(error.what());
        return;
    }
    const std::optional<ObjectChoice> choice = wb_.Ask().ChooseObject(kinds, projectDir);
    if (!choice) return;
    std::string title, alt;
    const std::string descPath = choice->directory + "/" + choice->fileName + ".desc";
    if (FileExists(descPath)) {
        try {
            NameValueList description;
            description.LoadFromFile(descPath);
            title = description.Value("title");
            alt = description.Value("alt");
        } catch (const VelkoError& error) {
            wb_.Ask().ShowError(error.what());
            return;
        }
    }
    const std::string directory = ProjectRelative(choice->directory, projectDir);
    wb_.Log(1, "P: insert object " + directory + " " + choice->fileName);
    wb_.View().editor.ReplaceSelection(
        ObjectInsertText(directory, choice->fileName, title, alt, outputPrefix));
}

void EditorCommands::seEditorDragDrop(int position, const std::string& nodeText) {
    EditorView& editor = wb_.View().editor;
    editor.SetCaretPosition(position);
    editor.ReplaceSelection(nodeText);
    wb_.Log(1, "E: " + nodeText + " dropped");
}

}  // namespace velko
