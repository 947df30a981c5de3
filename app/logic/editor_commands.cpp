/*
 * Carries out the editor's clipboard, search, replace and insert commands by driving the editor,
 * the dialogs and the page tree through in_. Searches read find_ and replacements read replace_;
 * both keep their values between commands, so Find next repeats what the dialog or the search box
 * set last. A search over all pages is a walk: SearchAllPages sets walk_ and starts a ticker,
 * WalkStep calls SearchAndMoveOn until its time is used up or the walk ends, and EndWalk undoes
 * the set-up. The insert commands work out their text first and then hand it to ReplaceSelection.
 */
#include "editor_commands.h"

#include <chrono>

#include "file_io.h"
#include "line_list.h"
#include "name_value_list.h"
#include "program_commands.h"
#include "settings.h"
#include "velko_error.h"

namespace velko {

namespace {

// `directory` relative to the project directory when it lies inside it, so that the inserted
// paths are the ones the site's sources use.
std::string ProjectRelative(const std::string& directory, const std::string& projectDir) {
    // This test must come first: back() below needs a non-empty string.
    if (projectDir.empty()) return directory;
    if (directory == projectDir) return ".";
    // The "/" keeps a sibling with a longer name out: for "/w/site", the directory
    // "/w/site/images" becomes "images", but "/w/site2" stays a full path.
    const std::string prefix = projectDir.back() == '/' ? projectDir : projectDir + "/";
    if (directory.compare(0, prefix.size(), prefix) == 0) return directory.substr(prefix.size());
    return directory;
}

}  // namespace

EditorCommands::EditorCommands(Parts parts) : in_(parts) {}

void EditorCommands::sbEditorCutClick() {
    in_.editor.Cut();
    in_.log.Log(1, "E: text cutted to clipboard");
}

void EditorCommands::sbEditorCopyClick() {
    in_.editor.Copy();
    in_.log.Log(1, "E: text copied to clipboard");
}

void EditorCommands::sbEditorPasteClick() {
    in_.editor.Paste();
    in_.log.Log(1, "E: text pasted from clipboard");
}

void EditorCommands::sbEditorFindClick() {
    in_.search.ShowFindDialog();
}

void EditorCommands::dlgFindFind() {
    Search();
}

void EditorCommands::miEditFindNextClick() {
    Search();
}

void EditorCommands::sbEditorReplaceClick() {
    in_.search.ShowReplaceDialog();
}

void EditorCommands::dlgFindHelp() {
    in_.programs.ShowHelpPage(HelpSender::FindDialog);
}

void EditorCommands::dlgReplaceHelp() {
    in_.programs.ShowHelpPage(HelpSender::ReplaceDialog);
}

void EditorCommands::Search() {
    if (in_.search.SearchAllPages()) {
        SearchAllPages();
        return;
    }
    FindOnPage(find_.text, find_.options);
}

void EditorCommands::FindOnPage(const std::string& text, const SearchOptions& options) {
    in_.log.Log(1, "E: searching …");
    if (!FindAndHighlight(text, options)) in_.log.Log(1, "E: … not found");
}

bool EditorCommands::FindAndHighlight(const std::string& text, const SearchOptions& options) {
    EditorView& editor = in_.editor;
    if (!editor.Find(text, options)) return false;
    in_.log.Log(1, "E: … found and highlighted");
    editor.HighlightAll(text, options);
    return true;
}

// The tree's selection is the walk's only position, so selecting another node during a walk
// changes which page comes next.
NodeId EditorCommands::NextNodeToSearch() const {
    const PageTree& tree = in_.project.tree;
    const NodeId selected = in_.tree.SelectedNode();
    return selected == kNoNode ? tree.First() : tree.Next(selected);
}

// A second start during a walk is ignored, since both would share walk_, the ticker and the
// progress bar.
void EditorCommands::SearchAllPages() {
    // Opening pages would change the files Generate is reading.
    if (walk_ || in_.pages.RefuseWhileGenerating()) return;
    in_.log.Log(1, "E: searching on all pages …");
    // The bar counts the pages still to pass.
    Walk walk;
    for (NodeId n = NextNodeToSearch(); n != kNoNode; n = in_.project.tree.Next(n)) ++walk.total;
    // Must be set before the first WalkStep, because SearchAndMoveOn dereferences walk_.
    walk_ = walk;
    in_.window.BeginLongWork();
    in_.progress.StartProgress();
    in_.window.StartTicker(0, [this] { WalkStep(); });
    // If this first step already ends the walk, EndWalk stops the ticker started just above.
    WalkStep();
}

// The time is checked only after a page has been dealt with, so each step handles at least one
// page and a slow page can overrun kWalkStep. Returning early leaves walk_ set, and the next tick
// goes on from the selected node.
void EditorCommands::WalkStep() {
    const auto until = std::chrono::steady_clock::now() + kWalkStep;
    while (SearchAndMoveOn()) {
        if (std::chrono::steady_clock::now() >= until) return;
    }
    EndWalk();
}

// The page in the editor is searched before anything else, so a match on the starting page opens
// no other. The cancel test comes after the test for a next page: on the last page the log says
// "not found" even if the user has cancelled.
bool EditorCommands::SearchAndMoveOn() {
    if (FindAndHighlight(find_.text, find_.options)) return false;
    const NodeId next = NextNodeToSearch();
    if (next == kNoNode) {
        in_.log.Log(1, "E: … not found");
        return false;
    }
    if (in_.window.LongWorkCancelled()) {
        in_.log.Log(1, "E: … search stopped");
        return false;
    }
    in_.log.Log(1, "E: … not found, searching on next page");
    // OpenSelectedPage works on the selection, so the node has to be selected first. The same
    // selection is where NextNodeToSearch continues.
    in_.tree.SelectNode(next);
    in_.pages.OpenSelectedPage();
    // A page that could not be opened leaves the previous file in the editor (after an error
    // box): searching on would report that file's matches as this page's.
    if (in_.pages.CurrentFile() != in_.pages.SelectedName()) return false;
    in_.editor.FocusEditor();
    // The page just opened is to be searched from its top, wherever loading left the caret.
    in_.editor.SetCaret(0, 0);
    in_.progress.SetProgress(++walk_->passed, walk_->total);
    return true;
}

// Every end of a walk comes through here, be it a match, the last page, a cancel or a failed
// opening. walk_ is cleared last, so Walking() stays true until the window and the progress bar
// are back to normal.
void EditorCommands::EndWalk() {
    in_.window.StopTicker();
    in_.progress.EndProgress();
    in_.window.EndLongWork();
    walk_.reset();
}

// Stays on the current page: the all-pages setting counts only for searches that go through
// Search().
void EditorCommands::dlgReplaceFind() {
    FindOnPage(replace_.findText, replace_.options);
}

// Also runs once for each entry of the replace list, which fills replace_ before the call.
void EditorCommands::dlgReplaceReplace() {
    EditorView& editor = in_.editor;
    in_.log.Log(1, "E: replacing …");
    const int replaced = editor.Replace(replace_.findText, replace_.replaceText, replace_.options,
                                        replace_.replaceAll);
    if (replaced > 0) {
        in_.log.Log(1, "E: … replaced and highlighted");
        editor.HighlightAll(replace_.findText, replace_.options);
    } else {
        in_.log.Log(1, "E: … not found");
    }
}

void EditorCommands::sbEditorFindDirectClick() {
    SearchView& search = in_.search;
    const std::string text = search.SearchBoxText();
    if (text.empty()) {
        in_.log.Log(1, std::string("E: Please specify search text!\r") + kEscapesHelp);
        search.FocusSearchBox();
        return;
    }
    // Overwrites the Find dialog's text but leaves its options, so this search runs with the
    // options last set there.
    find_.text = DecodeEscapes(text);
    search.SearchSettingsChanged();
    Search();
    in_.editor.FocusEditor();
}

void EditorCommands::sbEditorReplaceListClick() {
    EditorView& editor = in_.editor;
    SearchView& search = in_.search;
    // Taken before the first replacement, so that every entry can start from the same line and
    // column rather than from where the entry before it left the caret.
    const int line = editor.CaretLine();
    const int column = editor.CaretColumn();
    // The group makes the whole list one undo step. It is opened before the list is checked, so
    // both branches below must reach EndUndoGroup; an early return would leave it open.
    editor.BeginUndoGroup();
    const std::vector<std::string> entries = search.ReplaceListLines();
    if (entries.empty()) {
        in_.log.Log(1, std::string("E: Please specify name=value pairs!\r") + kEscapesHelp);
        search.FocusReplaceList();
    } else {
        for (const std::string& entry : entries) {
            if (replace_.options.fromStart) {
                editor.SetCaret(0, 0);
            } else {
                editor.SetCaret(line, column);
            }
            in_.log.Log(1, "E: Replaceentry: " + entry);
            ReplaceEntry parts = SplitReplaceEntry(entry);
            // The entries go through the Replace dialog's own settings, so the last one remains
            // there afterwards, and the dialog's replaceAll decides whether an entry changes one
            // match or all of them.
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
    EditorView& editor = in_.editor;
    in_.log.Log(1, "E: insert color …");
    const int start = editor.SelectionStart();
    const int end = editor.SelectionEnd();
    // With nothing selected, the word around the caret is tried as the old colour.
    if (start == end) editor.SetSelection(editor.WordStartAt(start), editor.WordEndAt(start));
    const std::string selected = editor.SelectedText();
    if (LooksLikeColor(selected)) {
        lastColor_ = ParseColor(selected);
        in_.log.Log(1, "E:   old color " + selected + " copied");
    } else {
        // Puts back the user's own selection, so that the new colour does not replace a word that
        // is no colour.
        editor.SetSelection(start, end);
        in_.log.Log(1, "E:   no color found");
    }
    const std::optional<Rgb> chosen = in_.ask.ChooseColor(lastColor_);
    // After a cancel the text is unchanged, but lastColor_ keeps an old colour read above, and
    // that colour stays selected.
    if (!chosen) return;
    lastColor_ = *chosen;
    const std::string text = ColorText(*chosen);
    editor.ReplaceSelection(text);
    in_.log.Log(1, "E: … " + text + " inserted");
}

// The inserted text refers to the page by its index in reference.list. A listed page keeps its
// number and a new one is appended: with three entries there, the new page gets 3. Entries must
// therefore keep their order, or numbers already inserted would mean other pages.
void EditorCommands::sbEditorInternalLinkClick() {
    const NodeId node = in_.tree.SelectedNode();
    if (node == kNoNode) return;
    const std::string page = in_.project.tree.Text(node);
    if (!in_.ask.AskYesNo("Entry", "Insert internal link to " + page + "?")) return;
    in_.log.Log(1, "E: insert internal link …");
    const std::string path = ProjectPath(in_.project.dir, "reference.list");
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
        in_.ask.ShowError(error.what());
        return;
    }
    const InternalLink link =
        InternalLinkText(in_.pages.CurrentFile(), page, static_cast<std::size_t>(number));
    in_.editor.ReplaceSelection(link.text);
    in_.log.Log(1, link.linkForm ? "E: … link inserted" : "E: … names inserted");
}

void EditorCommands::sbEditorObjectClick() {
    const std::string& projectDir = in_.project.dir;
    const std::string& outputPrefix = in_.project.preferences.outputDir;
    const std::string path = ProjectPath(projectDir, "objects.list");
    LineList kinds;
    try {
        if (FileExists(path)) {
            kinds.LoadFromFile(path);
        } else {
            in_.log.Log(1, "P: generate objects.list");
            kinds = LineList(DefaultObjectLines(outputPrefix));
            kinds.SaveToFile(path);
        }
    } catch (const VelkoError& error) {
        in_.ask.ShowError(error.what());
        return;
    }
    const std::optional<ObjectChoice> choice = in_.ask.ChooseObject(kinds, projectDir);
    if (!choice) return;
    std::string title, alt;
    // The description file's name is the object's full name plus ".desc", as in "cat.png.desc".
    // Without such a file, title and alt stay empty and the object is still inserted.
    const std::string descPath = choice->directory + "/" + choice->fileName + ".desc";
    if (FileExists(descPath)) {
        try {
            NameValueList description;
            description.LoadFromFile(descPath);
            title = description.Value("title");
            alt = description.Value("alt");
        } catch (const VelkoError& error) {
            in_.ask.ShowError(error.what());
            return;
        }
    }
    // Shortened only now, since the lookup of the description used the directory as it was chosen.
    const std::string directory = ProjectRelative(choice->directory, projectDir);
    in_.log.Log(1, "P: insert object " + directory + " " + choice->fileName);
    in_.editor.ReplaceSelection(
        ObjectInsertText(directory, choice->fileName, title, alt, outputPrefix));
}

void EditorCommands::seEditorDragDrop(int position, const std::string& nodeText) {
    EditorView& editor = in_.editor;
    // The caret moves first because ReplaceSelection has no position of its own.
    editor.SetCaretPosition(position);
    editor.ReplaceSelection(nodeText);
    in_.log.Log(1, "E: " + nodeText + " dropped");
}

}  // namespace velko
