// The project tree's commands: selection and open events, the changes of the tree and of its
// nodes' files, expand and collapse, Show, Tidy up and Exit.

#include "tree_commands.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "activity_log.h"
#include "file_io.h"
#include "line_list.h"
#include "preferences.h"
#include "program_commands.h"
#include "site_facts.h"
#include "tree_editor.h"
#include "velko_error.h"

namespace velko {

namespace {

// The node texts of the insert-type chooser's items; item 5 (the template) and item 9 (a
// repository) are worked out by the command.
constexpr const char* kInsertTexts[] = {
    "new.source", "new.div",           "new.html", "variables.list", "objects.list",
    "",           "autocomplete.list", "new.css",  "new.js",         ""};
constexpr int kTemplateItem = 5;
constexpr int kRepositoryItem = 9;

bool RemoveFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

std::string BaseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A typed or pasted name without the blanks around it.
std::string TrimBlanks(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The file a path names, symbolic links and "." and ".." resolved as far as the path exists, so
// that two node texts naming one file compare equal.
std::string ResolvedPath(const std::string& path) {
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    if (error) resolved = std::filesystem::absolute(path, error).lexically_normal();
    std::string text = resolved.string();
    // "dir/" and "dir" are one file.
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

}  // namespace

bool RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
    // The file system cannot rename exclusively: a hard link is made only where no file is.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    if (::unlink(from.c_str()) != 0) {
        const int error = errno;
        ::unlink(to.c_str());
        errno = error;
        return false;
    }
    return true;
}

NodeId TreeCommands::Selected() const {
    const NodeId node = in_.tree.SelectedNode();
    return in_.project.tree.IsValid(node) ? node : kNoNode;
}

bool TreeCommands::RefuseChange() {
    if (!in_.project.open) return true;
    return in_.pages.RefuseWhileGenerating();
}

std::string TreeCommands::ProjectPath(const std::string& name) const {
    return velko::ProjectPath(in_.project.dir, name);
}

std::string TreeCommands::LoggedFile(const std::string& nodeText) const {
    // The page file as the log names it: the node text, or repoDir + text for a ".repo" node.
    return velko::PageFilePath(nodeText, in_.settings.repoDir);
}

std::string TreeCommands::OutputPath() const {
    return OutputDirPath(in_.project.dir, in_.project.preferences);
}

void TreeCommands::tvProjectChange() {
    in_.log.Log(1, "P: Project change: " + NodePath(in_.project.tree, Selected()));
    if (!in_.pages.Busy()) in_.pages.SaveAndApply();
}

void TreeCommands::tvProjectDblClick() {
    in_.pages.OpenSelectedPage();
    in_.editor.FocusEditor();
}

void TreeCommands::tvProjectKeyPress(int key) {
    if (key == 13) {
        in_.pages.OpenSelectedPage();
        in_.editor.FocusEditor();
    } else if (key == ' ') {
        in_.pages.OpenSelectedPage();
    }
}

void TreeCommands::miProjExitClick() {
    in_.log.Log(1, "Velko: Exiting");
    in_.window.CloseWindow();
}

bool TreeCommands::WriteTree() {
    try {
        SaveProjectTree(in_.project.dir, in_.project.tree);
    } catch (const VelkoError& error) {
        in_.ask.ShowError(error.what());
        return false;
    }
    in_.log.Log(1, "P: project.velko saved");
    return true;
}

void TreeCommands::tvProjectEditingEnd(NodeId node, bool cancelled) {
    in_.log.Log(1, "P: End Editing: " +
                       NodePath(in_.project.tree, in_.project.tree.IsValid(node) ? node : kNoNode));
    if (!cancelled && in_.project.open) WriteTree();
}

void TreeCommands::pmiProjectInsertClick() {
    if (RefuseChange()) return;
    const std::optional<int> item = in_.ask.ChooseInsertType();
    if (!item || *item < 0 || *item > kRepositoryItem) return;
    in_.log.Log(1, "P: insert entry …");
    const NodeId selected = Selected();
    std::optional<std::string> text = kInsertTexts[*item];
    if (*item == kTemplateItem) {
        const std::string& name = in_.project.preferences.templateName;
        text = name.empty() ? "velko.template" : name;
    } else if (*item == kRepositoryItem) {
        text = "new.repo";
        if (in_.ask.AskYesNo("Insert entry", "Insert exiting repository?")) {
            const std::optional<std::string> file =
                in_.ask.ChooseFile("", in_.settings.repoDir, "Velko Repository (*.repo)");
            text = file ? std::optional(BaseName(*file)) : std::nullopt;
            if (text && !AcceptableText(*text)) text.reset();
        }
    }
    if (text) {
        in_.treeEditor.InsertAtLevelOf(selected, *text);
        in_.log.Log(1, "P: … " + *text + " inserted");
    } else {
        in_.log.Log(1, "P: … " + (selected == kNoNode ? "" : in_.project.tree.Text(selected)) +
                           " inserted");
    }
    tvProjectEditingEnd(Selected(), false);
}

void TreeCommands::pmiProjectDeleteClick() {
    const NodeId node = Selected();
    if (node == kNoNode || RefuseChange()) return;
    const std::string text = in_.project.tree.Text(node);
    // The page in the editor however the node spells it ("./a.source" for "a.source").
    const std::string& current = in_.pages.CurrentFile();
    if (text == current ||
        (current != ActivityLog::kNoFile && NamedFile(text) == NamedFile(current))) {
        in_.ask.ShowMessage("P: couldn't delete opened file!");
        return;
    }
    const std::string file = in_.pages.PageFilePath(text);
    const std::string shown = LoggedFile(text);
    if (!in_.ask.AskYesNo("Project", "Delete entry \"" + file + "\"?")) return;
    in_.log.Log(1, "P: delete entry …");
    if (FileExists(file)) {
        if (NamedElsewhere(node)) {
            // The file still belongs to the project through another node.
            in_.log.Log(1, "P:   file: " + shown + " kept, another entry uses it");
        } else if (in_.ask.AskYesNo("File", DeleteFileQuestion(text))) {
            DeleteFiles(text);
        }
    }
    in_.log.Log(1, "p: … " + shown + " deleted");
    in_.treeEditor.Delete(node);
    tvProjectEditingEnd(Selected(), false);
}

std::string TreeCommands::DeleteFileQuestion(const std::string& text) const {
    const std::string file = in_.pages.PageFilePath(text);
    const std::string question = "Delete file \"" + file + "\"?";
    // A file that other projects may share is named with its full path, so the user sees where
    // it lies before answering (No is the default button).
    if (IsRepositoryName(text))
        return question +
               "\n\nIt is a repository file, shared by every project: " + ResolvedPath(file);
    if (!StaysInsideOutput(text))
        return question + "\n\nIt lies outside the project directory: " + ResolvedPath(file);
    return question;
}

void TreeCommands::DeleteFiles(const std::string& text) {
    const std::string shown = LoggedFile(text);
    if (in_.ask.MoveToTrash(in_.pages.PageFilePath(text)))
        in_.log.Log(1, "P:   file: " + shown + " deleted");
    // Generated files are made again by Generate: they are removed, not kept in the trash.
    if (!StaysInsideOutput(text)) return;
    const std::string outputDir = OutputDirName(in_.project.preferences);
    const std::string out = OutputPath();
    if (RemoveFile(out + text)) in_.log.Log(1, "P:   file: " + outputDir + text + " deleted");
    if (RemoveFile(out + PageOutputName(text)))
        in_.log.Log(1, "P:   html-file: " + outputDir + text + " deleted");
    RemoveFile(ProjectPath(MarkdownCacheName(text)));
}

std::string TreeCommands::NamedFile(const std::string& text) const {
    return ResolvedPath(in_.pages.PageFilePath(text));
}

bool TreeCommands::NamedElsewhere(NodeId node) const {
    const PageTree& tree = in_.project.tree;
    const std::string file = NamedFile(tree.Text(node));
    for (NodeId other = tree.First(); other != kNoNode; other = tree.Next(other)) {
        // The nodes below `node` go with it.
        if (tree.IsInSubtree(other, node)) continue;
        if (NamedFile(tree.Text(other)) == file) return true;
    }
    return false;
}

std::string TreeCommands::NameProblem(NodeId node, const std::string& newText) const {
    const std::string file = NamedFile(newText);
    const std::string quoted = "\"" + newText + "\"";
    for (const KeptFile& kept : KeptProjectFiles()) {
        if (file == ResolvedPath(ProjectPath(std::string(kept.name))))
            return quoted + " is " + std::string(kept.holds) +
                   ", a file Velko keeps for itself: an entry of that name would overwrite it. "
                   "Choose another name.";
    }
    std::error_code error;
    if (std::filesystem::is_directory(file, error))
        return quoted + " is a directory, and an entry names a file. Choose a file name.";
    const std::string output = ResolvedPath(OutputPath());
    const std::string outputName = OutputDirName(in_.project.preferences);
    if (file == output)
        return quoted + " is the output directory " + outputName +
               ", where Generate writes the site. Choose another name.";
    if (file.starts_with(output + "/"))
        return quoted + " lies in the output directory " + outputName +
               ", where Generate writes the site and may overwrite it. Keep the site's own "
               "files outside it.";
    // A new spelling of the node's own file is no second entry for it.
    const PageTree& tree = in_.project.tree;
    if (file == NamedFile(tree.Text(node))) return "";
    for (NodeId other = tree.First(); other != kNoNode; other = tree.Next(other)) {
        if (other != node && NamedFile(tree.Text(other)) == file)
            return quoted + " names the file of another entry, \"" + tree.Text(other) +
                   "\": two entries would share one file. Choose another name.";
    }
    return "";
}

bool TreeCommands::ConfirmMove(const std::string& oldText, const std::string& newText) {
    const std::string oldFile = NamedFile(oldText);
    const std::string newFile = NamedFile(newText);
    const std::string preferences(kPreferencesFileName);
    if (oldFile == NamedFile(preferences)) {
        std::string question = "Rename \"" + oldFile + "\" to \"" + newFile + "\"?\n\n";
        question += "The project's settings are read from " + preferences + " only: after the ";
        question += "rename they are no longer read from " + BaseName(newFile) + ", and the next ";
        question += "time the project is opened a new " + preferences + " with the default ";
        question += "settings is made.";
        if (!in_.ask.AskYesNo("Preferences", question)) {
            in_.log.Log(1, "P: error: " + preferences + " not renamed");
            return false;
        }
    }
    const bool fromRepository = IsRepositoryName(oldText);
    if (fromRepository == IsRepositoryName(newText)) return true;
    std::string question;
    if (fromRepository) {
        question = "Move the repository file \"" + oldFile + "\" out of the repository into ";
        question += "the project directory as \"" + newFile + "\"?\n\n";
        question += "The repository is shared by every project: the entries of other projects ";
        question += "that name " + BaseName(oldText) + " no longer find it.";
    } else {
        question = "Move \"" + oldFile + "\" out of the project directory into the repository ";
        question += "as \"" + newFile + "\"?\n\n";
        question += "The repository is shared by every project, and the file is then no longer ";
        question += "in this project's directory.";
    }
    if (in_.ask.AskYesNo("Move file", question)) return true;
    in_.log.Log(1, "P: error: file not moved");
    return false;
}

bool TreeCommands::AcceptableText(const std::string& text) {
    const std::string problem = NodeTextProblem(text);
    if (problem.empty()) return true;
    in_.log.Log(1, "P: error: illegal filename");
    in_.ask.ShowError("\"" + text + "\" cannot be the name of a project entry: " + problem +
                      ", which project.velko cannot hold. Use a name without it.");
    return false;
}

void TreeCommands::pmiProjectRenameClick() {
    const NodeId node = Selected();
    if (node == kNoNode || RefuseChange()) return;
    in_.tree.StartRename(node);
}

bool TreeCommands::tvProjectEdited(NodeId node, const std::string& enteredText) {
    if (!in_.project.tree.IsValid(node) || RefuseChange()) return false;
    const std::string oldText = in_.project.tree.Text(node);
    // Blanks around a typed or pasted name are dropped: a leading one would read back from
    // project.velko as a level.
    const std::string newText = TrimBlanks(enteredText);
    const bool accepted = RenameFiles(node, oldText, newText);
    if (accepted) in_.treeEditor.SetText(node, newText);
    tvProjectEditingEnd(node, false);
    return accepted;
}

bool TreeCommands::RenameFiles(NodeId node, const std::string& oldText,
                               const std::string& newText) {
    const std::string oldFile = in_.pages.PageFilePath(oldText);
    const std::string newFile = in_.pages.PageFilePath(newText);
    in_.log.Log(1, "P: rename " + LoggedFile(oldText) + " …");
    if (newText.empty()) {
        in_.log.Log(1, "P: error: empty filename");
        return false;
    }
    if (newText == oldText) {  // nothing to rename
        in_.log.Log(1, "P: … done");
        return true;
    }
    if (!AcceptableText(newText)) return false;
    if (!StaysInsideOutput(newText)) {
        in_.log.Log(1, "P: error: illegal filename");
        in_.ask.ShowError("\"" + newText + "\" would move the file out of the " +
                          (IsRepositoryName(newText) ? "repository" : "project") +
                          " directory. Use a name inside it, such as a file in a subfolder.");
        return false;
    }
    if (const std::string problem = NameProblem(node, newText); !problem.empty()) {
        in_.log.Log(1, "P: error: illegal filename");
        in_.ask.ShowError(problem);
        return false;
    }
    if (FileExtension(oldText) != FileExtension(newText) &&
        !in_.ask.AskYesNo("Entry", "Rename extension?")) {
        in_.log.Log(1, "P: error: extensions different");
        return false;
    }
    // The page in the editor is saved first, as when the selection changes: a page that was
    // opened but never saved exists only in the editor, and its text must go with the rename
    // instead of being saved later under a name no node has any more.
    if (!in_.pages.miEditSaveClick().ok) {
        in_.log.Log(1, "P: error: " + in_.pages.CurrentFile() + " could not be saved");
        return false;
    }
    // Only the node is renamed when it has no file, or when the new text is another spelling
    // of the same file.
    const bool sameFile = NamedFile(oldText) == NamedFile(newText);
    if (!FileExists(oldFile) || sameFile) {
        in_.log.Log(1, sameFile ? "P: … done" : "P: … done, but file does not exists");
        if (in_.pages.CurrentFile() == oldText) in_.pages.SetCurrentFile(newText);
        return true;
    }
    if (!ConfirmMove(oldText, newText)) return false;
    // Never onto an existing file, also not one made after this check.
    if (!RenameNoReplace(oldFile, newFile)) {
        const std::string reason =
            errno == EEXIST ? "a file of that name exists already" : std::strerror(errno);
        in_.log.Log(1, "P: error: illegal filename");
        in_.ask.ShowError("Cannot rename \"" + oldFile + "\" to \"" + newFile + "\": " + reason +
                          ".");
        return false;
    }
    in_.log.Log(1, "P:   file " + LoggedFile(oldText) + " renamed to " + LoggedFile(newText));
    if (StaysInsideOutput(oldText)) RemoveFile(ProjectPath(MarkdownCacheName(oldText)));

    const std::string referenceList = ProjectPath("reference.list");
    if (FileExists(referenceList)) {
        try {
            LineList lines;
            lines.LoadFromFile(referenceList);
            const long index = lines.IndexOf(oldText);
            if (index >= 0) {
                lines[std::size_t(index)] = newText;
                lines.SaveToFile(referenceList);
            }
        } catch (const VelkoError& error) {
            in_.ask.ShowError(error.what());
        }
        in_.log.Log(1, "P:   referenz " + oldText + " renamed");
    }

    if (in_.pages.CurrentFile() == oldText) in_.pages.SetCurrentFile(newText);

    if (StaysInsideOutput(oldText)) {
        const std::string outputDir = OutputDirName(in_.project.preferences);
        if (MoveOutputFile(PageOutputName(oldText), PageOutputName(newText)))
            in_.log.Log(1, "P:   html-file " + oldText + " in " + outputDir + " renamed");
        if (MoveOutputFile(oldText, newText))
            in_.log.Log(1, "P:   file " + oldText + " in " + outputDir + " renamed");
    }
    in_.log.Log(1, "P: … done");
    return true;
}

bool TreeCommands::MoveOutputFile(const std::string& from, const std::string& to) {
    const std::string out = OutputPath();
    const std::string oldPath = out + from;
    if (!FileExists(oldPath)) return false;
    // Generated files are made again by Generate, so the new name may replace what is there.
    // Where it cannot go (a subfolder the output directory does not have yet) the old one is
    // removed, so no page of a name the tree no longer has stays in the site.
    if (std::rename(oldPath.c_str(), (out + to).c_str()) == 0) return true;
    RemoveFile(oldPath);
    return false;
}

void TreeCommands::MoveSelected(bool (TreeEditor::*move)(NodeId), const char* moved) {
    const NodeId node = Selected();
    if (node == kNoNode || RefuseChange()) return;
    if (!(in_.treeEditor.*move)(node)) return;
    in_.log.Log(1, "P: " + in_.project.tree.Text(node) + moved);
    tvProjectEditingEnd(Selected(), false);
}

void TreeCommands::pmiProjectUpClick() {
    MoveSelected(&TreeEditor::MoveUp, " moved up");
}

void TreeCommands::pmiProjectDownClick() {
    MoveSelected(&TreeEditor::MoveDown, " moved down");
}

void TreeCommands::pmiProjectParentClick() {
    MoveSelected(&TreeEditor::MoveToParent, " moved to parents");
}

void TreeCommands::pmiProjectChildClick() {
    MoveSelected(&TreeEditor::MoveToChild, " moved to childs");
}

void TreeCommands::tvProjectDragDrop(NodeId node, NodeId target, MoveRelation relation) {
    const PageTree& tree = in_.project.tree;
    if (!tree.IsValid(node) || node == target || RefuseChange()) return;
    if (tree.IsValid(target)) {
        // A drop into the node's own subtree is refused by the tree; the line is written anyway.
        in_.treeEditor.Move(node, target, relation);
        const std::string moved = "P: " + tree.Text(node) + " moved ";
        switch (relation) {
            case MoveRelation::AsChild:
                in_.log.Log(1, moved + "to " + tree.Text(target) + " as child");
                break;
            case MoveRelation::Behind:
                in_.log.Log(1, moved + "behind " + tree.Text(target));
                break;
            case MoveRelation::Before:
                in_.log.Log(1, moved + "before " + tree.Text(target));
                break;
        }
    }
    WriteTree();
}

void TreeCommands::pmiProjectExpandClick() {
    if (const NodeId node = Selected(); node != kNoNode) in_.tree.ExpandNode(node, false);
}

void TreeCommands::pmiProjectExpandAllClick() {
    if (const NodeId node = Selected(); node != kNoNode) in_.tree.ExpandNode(node, true);
}

void TreeCommands::pmiProjectCollapseClick() {
    if (const NodeId node = Selected(); node != kNoNode) in_.tree.CollapseNode(node);
}

void TreeCommands::miProjShowClick() {
    const NodeId node = Selected();
    if (node == kNoNode) return;
    in_.log.Log(1, "P: show …");
    const std::string& text = in_.project.tree.Text(node);
    const std::string address = OutputDirName(in_.project.preferences) + ShownPageName(text);
    std::string browser;
    if (in_.programs.StartBrowser(address, &browser)) {
        in_.log.Log(1, "P: … " + browser + " " + address + " started!");
    } else {
        in_.log.Log(1, "P: … " + browser + " can't be started!");
    }
}

void TreeCommands::miProjTidyUpClick() {
    if (RefuseChange()) return;
    namespace fs = std::filesystem;
    const auto regularFiles = [this] {
        std::vector<std::string> names;
        std::error_code error;
        for (fs::directory_iterator it(in_.project.dir, error), end; !error && it != end;
             it.increment(error)) {
            std::error_code statusError;
            // A symbolic link is never followed nor removed.
            if (it->symlink_status(statusError).type() == fs::file_type::regular)
                names.push_back(it->path().filename().string());
        }
        return names;
    };
    in_.log.Log(1, "tidy up …");
    for (const std::string& name : regularFiles()) {
        if (IsPageCacheName(name) && RemoveFile(ProjectPath(name)))
            in_.log.Log(1, "  " + name + " deleted");
    }
    const std::vector<std::string> names = regularFiles();
    // A file is kept when a node names it, however the node text spells the path ("./a.source",
    // "sub/../a.source", a symbolic link to it).
    std::unordered_set<std::string> named;
    for (NodeId node = in_.project.tree.First(); node != kNoNode;
         node = in_.project.tree.Next(node))
        named.insert(ResolvedPath(in_.pages.PageFilePath(in_.project.tree.Text(node))));
    for (const char* extension : {".source", ".html", ".js", ".css", ".php", ".txt"}) {
        for (const std::string& name : names) {
            if (!name.ends_with(extension) || named.contains(ResolvedPath(ProjectPath(name))))
                continue;
            if (in_.ask.AskYesNo("Deletion", name + " has no project entry, delete?")) {
                if (in_.ask.MoveToTrash(ProjectPath(name)))
                    in_.log.Log(1, "  " + name + " deleted");
            } else {
                in_.log.Log(1, "  " + name + " not deleted");
            }
        }
    }
    const std::string debugLog(ActivityLog::kDebugFileName);
    if (RemoveFile(ProjectPath(debugLog))) in_.log.Log(1, "  " + debugLog + " deleted");
    in_.log.Log(1, "… done");
}

}  // namespace velko
