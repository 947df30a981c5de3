#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "command_parts.h"
#include "editor_texts.h"
#include "page_tree.h"
#include "search_settings.h"
#include "views.h"

namespace velko {

class ProgramCommands;

// The editor's commands: the clipboard, the Find and Replace dialogs, the search box (also over
// all pages), the replace list, and inserting a colour, an internal link, an object or a page
// dropped from the tree. The dialogs' texts and options and the colour dialog's colour live
// here while the program runs.
class EditorCommands {
  public:
    // What the commands use: the project (its directory, tree and output directory), the editor,
    // the search box and dialogs, the tree view and window and progress bar (the search over
    // all pages walks the tree), and the programs (the dialogs' help pages).
    struct Parts : CommandCore {
        EditorView& editor;
        SearchView& search;
        TreeView& tree;
        WindowView& window;
        ProgressView& progress;
        ProgramCommands& programs;
    };

    explicit EditorCommands(Parts parts);

    void sbEditorCutClick();
    void sbEditorCopyClick();
    void sbEditorPasteClick();

    void sbEditorFindClick();     // shows the Find dialog
    void dlgFindFind();           // the Find dialog's "&Find"
    void miEditFindNextClick();   // "Find &next", Ctrl+L
    void sbEditorReplaceClick();  // shows the Replace dialog
    void dlgReplaceFind();        // the Replace dialog's "&Find"
    void dlgReplaceReplace();     // its "&Replace" and "Replace a&ll"
    void dlgFindHelp();           // the dialogs' "&Help"
    void dlgReplaceHelp();

    void sbEditorFindDirectClick();   // the button beside the search box
    void sbEditorReplaceListClick();  // the button beside the replace list

    void sbEditorColorClick();
    void sbEditorInternalLinkClick();
    void sbEditorObjectClick();

    // Dragging over the editor: accepted exactly when the drag comes from the page tree.
    bool seEditorDragOver(bool fromPageTree) const { return fromPageTree; }
    // A tree node dropped at text position `position`: its text goes in there.
    void seEditorDragDrop(int position, const std::string& nodeText);

    FindSettings& FindDialog() { return find_; }
    ReplaceSettings& ReplaceDialog() { return replace_; }
    // True while a search over all pages goes on.
    bool Walking() const { return walk_.has_value(); }
    // The colour the colour dialog shows next when no old colour is selected.
    Rgb LastColor() const { return lastColor_; }

  private:
    void Search();  // the search of the Find dialog, on the current page or on all pages
    void SearchAllPages();
    // The walk over the following pages goes in steps of about kWalkStep, so the window
    // handles its events (repaint, Esc) between them; the first step runs at once.
    static constexpr std::chrono::milliseconds kWalkStep{25};
    struct Walk {
        int total = 0;   // the pages after the one the walk started on
        int passed = 0;  // the pages opened so far
    };
    void WalkStep();
    // Searches the page in the editor and, without a match, opens the next page; false when the
    // walk ends (a match, no page left, Esc, or a page that could not be opened).
    bool SearchAndMoveOn();
    void EndWalk();
    // Searches the page in the editor from the caret and highlights what it finds.
    void FindOnPage(const std::string& text, const SearchOptions& options);
    // Selects the next match and highlights every one, with its log line; false when none.
    bool FindAndHighlight(const std::string& text, const SearchOptions& options);
    // The selected node's successor in depth-first order; the first node when none is selected.
    NodeId NextNodeToSearch() const;

    Parts in_;
    FindSettings find_;
    ReplaceSettings replace_;
    Rgb lastColor_;
    std::optional<Walk> walk_;
};

}  // namespace velko
