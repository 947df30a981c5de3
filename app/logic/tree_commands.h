#pragma once

#include <string>

#include "command_parts.h"
#include "page_tree.h"
#include "settings.h"
#include "views.h"

namespace velko {

class ProgramCommands;
class TreeEditor;

// The commands of the project tree: its selection and open events, the commands that change
// the tree and the files of its nodes (insert, delete, rename, moves, drop), expand and
// collapse, Show, Tidy up and Exit. They act on the tree view's selected node; every change of
// the tree goes through the TreeEditor they are given and is written to project.velko at once. The
// commands that change the project are refused while Generate runs.
class TreeCommands {
  public:
    // What the commands use: the project (its directory, tree, preferences), the repository
    // directory and browser of the configuration, the TreeEditor that makes every change of the
    // tree, the tree view, the editor (focus after opening), the window (Exit), and the programs
    // (Show starts the browser).
    struct Parts : CommandCore {
        const WorkspaceSettings& settings;
        TreeEditor& treeEditor;
        TreeView& tree;
        EditorView& editor;
        WindowView& window;
        ProgramCommands& programs;
    };

    explicit TreeCommands(Parts parts) : in_(parts) {}

    void tvProjectChange();  // selection changed (delivered queued)
    void tvProjectDblClick();
    void tvProjectKeyPress(int key);  // character code: 13 Enter, 32 Space; others ignored
    void miProjExitClick();           // Project, "E&xit"

    // Saves the tree: logs "P: End Editing: " + the node's path, and unless `cancelled` writes
    // project.velko. The tree view calls it with `cancelled` set when an in-place edit is
    // cancelled; every command that changes the tree ends with it.
    void tvProjectEditingEnd(NodeId node, bool cancelled);

    void pmiProjectInsertClick();  // "Ins&ert", E
    void pmiProjectDeleteClick();  // "&Delete", D
    // "&Rename", F2 or R: opens the tree view's in-place editor on the selected node.
    void pmiProjectRenameClick();
    // An in-place edit of `node` was committed with `newText`. Renames the node's files, gives
    // the node its new text when the rename is accepted, and saves the tree in either case (so
    // the view must not call tvProjectEditingEnd after a commit, only after a cancel). False
    // when the rename was refused: the node keeps its old text.
    bool tvProjectEdited(NodeId node, const std::string& newText);

    void pmiProjectUpClick();      // "Move &up", Q
    void pmiProjectDownClick();    // "Move d&own", A
    void pmiProjectParentClick();  // "Move to &parent", Y
    void pmiProjectChildClick();   // "Move to &child", X

    // A node of the tree dropped inside the tree: moves `node` relative to `target` (the insert
    // mark's target and relation, which the view works out), then writes project.velko.
    // `target` kNoNode stands for no relation: nothing moves, the tree is still written.
    // Nothing at all happens for a dead node or when `node` is `target`.
    void tvProjectDragDrop(NodeId node, NodeId target, MoveRelation relation);

    void pmiProjectExpandClick();     // key 2: the selected node, one level
    void pmiProjectExpandAllClick();  // key 3: the selected node and every node below it
    void pmiProjectCollapseClick();   // key 1: the selected node and every node below it

    void miProjShowClick();    // "&Show", F9: the selected page in the web browser
    void miProjTidyUpClick();  // "&Tidy up"

  private:
    // The selected node, kNoNode when none or when it no longer exists.
    NodeId Selected() const;
    // Writes project.velko and logs it; false (after an error box) when it cannot be written.
    bool WriteTree();
    // True when the command must not change the project: none is open or Generate runs.
    bool RefuseChange();
    // Output directory as a path to open files by (relative ones below the project directory).
    std::string OutputPath() const;
    std::string LoggedFile(const std::string& nodeText) const;
    // `path` below the project directory unless absolute.
    std::string ProjectPath(const std::string& name) const;
    // A move command on the selected node: logs "P: " + its text + `moved` and saves the tree
    // when the move happens; does nothing when it does not.
    void MoveSelected(bool (TreeEditor::*move)(NodeId), const char* moved);
    // Rename's steps 3 to 14 for `node`; false when refused.
    bool RenameFiles(NodeId node, const std::string& oldText, const std::string& newText);
    // The file a node text names, with symbolic links, "." and ".." resolved, so that two
    // spellings of one file compare equal.
    std::string NamedFile(const std::string& text) const;
    // Why `newText` cannot be the name of `node`, as the message to show; empty when it can.
    // Refused: a file Velko keeps for itself, a directory, the output directory or a file in it,
    // and a file another node names.
    std::string NameProblem(NodeId node, const std::string& newText) const;
    // The questions before a rename moves the existing file of `oldText`: one for
    // preferences.list, one for a move between the project and the repository directory.
    // False (logged) when the user says No.
    bool ConfirmMove(const std::string& oldText, const std::string& newText);
    // Renames a generated file of the output directory; when it cannot be renamed it is removed.
    // True when it was renamed.
    bool MoveOutputFile(const std::string& from, const std::string& to);
    // True when `text` can be a node text; otherwise logs "P: error: illegal filename" and tells
    // the user why.
    bool AcceptableText(const std::string& text);
    // True when a node outside `node`'s subtree names the same file.
    bool NamedElsewhere(NodeId node) const;
    // Delete's question about the node's file; a repository file or a file outside the project
    // directory is named with its full path and said to be one.
    std::string DeleteFileQuestion(const std::string& text) const;
    // Delete's step 4 after a Yes: the page file to the trash, its generated files and cache.
    void DeleteFiles(const std::string& text);

    Parts in_;
};

// Renames `from` to `to` unless `to` exists, atomically where the file system can (a file
// that appears at `to` meanwhile is never replaced). False with errno set when it fails.
bool RenameNoReplace(const std::string& from, const std::string& to);

}  // namespace velko
