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

#include "file_io.h"
#include "line_list.h"
#include "program_commands.h"
#include "site_facts.h"
#include "velko_error.h"
#include "workbench.h"
#include "workbench_state.h"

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
    return resolved.string();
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
    const NodeId node = wb_.View().tree.SelectedNode();
    return wb_.Tree().IsValid(node) ? node : kNoNode;
}

bool TreeCommands::RefuseChange() {
    if (!wb_.StateData().projectOpen) return true;
    return wb_.RefuseWhileGenerating();
}

std::string TreeCommands::ProjectPath(const std::string& name) const {
    return velko::ProjectPath(wb_.ProjectDir(), name);
}

std::string TreeCommands::LoggedFile(const std::string& nodeText) const {
    // The page file as the log names it: the node text, or repoDir + text for a ".repo" node.
    return velko::PageFilePath(nodeText, wb_.RepoDir());
}

std::string TreeCommands::OutputPath() const {
    return OutputDirPath(wb_.ProjectDir(), wb_.StateData().preferences);
}

void TreeCommands::tvProjectChange() {
    wb_.Log(1, "P: Project change: " + NodePath(wb_.Tree(), Selected()));
    if (!wb_.Busy()) wb_.SaveAndApply();
}

void TreeCommands::tvProjectDblClick() {
    wb_.OpenSelectedPage();
    wb_.View().editor.FocusEditor();
}

void TreeCommands::tvProjectKeyPress(int key) {
    if (key == 13) {
        wb_.OpenSelectedPage();
        wb_.View().editor.FocusEditor();
    } else if (key == ' ') {
        wb_.OpenSelectedPage();
    }
}

void TreeCommands::miProjExitClick() {
    wb_.Log(1, "Velko: Exiting");
    wb_.View().window.CloseWindow();
}

bool TreeCommands::WriteTree() {
    try {
        SaveProjectTree(wb_.ProjectDir(), wb_.Tree());
    } catch (const VelkoError& error) {
        wb_.Ask().ShowError(error.what());
        return false;
    }
    wb_.Log(1, "P: project.velko saved");
    return true;
}

void TreeCommands::tvProjectEditingEnd(NodeId node, bool cancelled) {
    wb_.Log(1,
            "P: End Editing: " + NodePath(wb_.Tree(), wb_.Tree().IsValid(node) ? node : kNoNode));
    if (!cancelled && wb_.StateData().projectOpen) WriteTree();
}

void TreeCommands::pmiProjectInsertClick() {
    if (RefuseChange()) return;
    const std::optional<int> item = wb_.Ask().ChooseInsertType();
    if (!item || *item < 0 || *item > kRepositoryItem) return;
    wb_.Log(1, "P: insert entry …");
    const NodeId selected = Selected();
    std::optional<std::string> text = kInsertTexts[*item];
    if (*item == kTemplateItem) {
        const std::string& name = wb_.StateData().preferences.templateName;
        text = name.empty() ? "velko.template" : name;
    } else if (*item == kRepositoryItem) {
        text = "new.repo";
        if (wb_.Ask().AskYesNo("Insert entry", "Insert exiting repository?")) {
            const std::optional<std::string> file =
                wb_.Ask().ChooseFile("", wb_.RepoDir(), "Velko Repository (*.repo)");
            text = file ? std::optional(BaseName(*file)) : std::nullopt;
            if (text && !AcceptableText(*text)) text.reset();
        }
    }
    if (text) {
        wb_.StateData().treeEditor.InsertAtLevelOf(selected, *text);
        wb_.Log(1, "P: … " + *text + " inserted");
    } else {
        wb_.Log(1, "P: … " + (selected == kNoNode ? "" : wb_.Tree().Text(selected)) + " inserted");
    }
    tvProjectEditingEnd(Selected(), false);
}

void TreeCommands::pmiProjectDeleteClick() {
    const NodeId node = Selected();
    if (node == kNoNode || RefuseChange()) return;
    const std::string text = wb_.Tree().Text(node);
    if (text == wb_.CurrentFile()) {
        wb_.Ask().ShowMessage("P: couldn't delete opened file!");
        return;
    }
    const std::string file = wb_.PageFilePath(text);
    const std::string shown = LoggedFile(text);
    if (!wb_.Ask().AskYesNo("Project", "Delete entry \"" + file + "\"?")) return;
    wb_.Log(1, "P: delete entry …");
    if (FileExists(file)) {
        if (NamedElsewhere(node)) {
            // The file still belongs to the project through another node.
            wb_.Log(1, "P:   file: " + shown + " kept, another entry uses it");
        } else if (wb_.Ask().AskYesNo("File", DeleteFileQuestion(text))) {
            DeleteFiles(text);
        }
    }
    wb_.Log(1, "p: … " + shown + " deleted");
    wb_.StateData().treeEditor.Delete(node);
    tvProjectEditingEnd(Selected(), false);
}

std::string TreeCommands::DeleteFileQuestion(const std::string& text) const {
    const std::string file = wb_.PageFilePath(text);
    const std::string question = "Delete file \"" + file + "\"?";
    // A file that other projects may share is named with its full path, so the user sees where
    // it lies before answering (No is the default button).
    if (FileExtension(text) == ".repo")
        return question + "\n\nIt is a repository file, shared by every project: " +
               ResolvedPath(file);
    if (!StaysInsideOutput(text))
        return question + "\n\nIt lies outside the project directory: " + ResolvedPath(file);
    return question;
}

void TreeCommands::DeleteFiles(const std::string& text) {
    const std::string shown = LoggedFile(text);
    if (wb_.Ask().MoveToTrash(wb_.PageFilePath(text)))
        wb_.Log(1, "P:   file: " + shown + " deleted");
    // Generated files are made again by Generate: they are removed, not kept in the trash.
    if (!StaysInsideOutput(text)) return;
    const std::string& outputDir = wb_.StateData().preferences.outputDir;
    const std::string out = OutputPath();
    if (RemoveFile(out + text)) wb_.Log(1, "P:   file: " + outputDir + text + " deleted");
    if (RemoveFile(out + PageOutputName(text)))
        wb_.Log(1, "P:   html-file: " + outputDir + text + " deleted");
    RemoveFile(ProjectPath(MarkdownCacheName(text)));
}

bool TreeCommands::NamedElsewhere(NodeId node) const {
    const PageTree& tree = wb_.Tree();
    const std::string file = ResolvedPath(wb_.PageFilePath(tree.Text(node)));
    for (NodeId other = tree.First(); other != kNoNode; other = tree.Next(other)) {
        // The nodes below `node` go with it.
        if (tree.IsInSubtree(other, node)) continue;
        if (ResolvedPath(wb_.PageFilePath(tree.Text(other))) == file) return true;
    }
    return false;
}

bool TreeCommands::AcceptableText(const std::string& text) {
    const std::string problem = NodeTextProblem(text);
    if (problem.empty()) return true;
    wb_.Log(1, "P: error: illegal filename");
    wb_.Ask().ShowError("\"" + text + "\" cannot be the name of a project entry: " + problem +
                        ", which project.velko cannot hold. Use a name without it.");
    return false;
}

void TreeCommands::pmiProjectRenameClick() {
    const NodeId node = Selected();
    if (node == kNoNode || RefuseChange()) return;
    wb_.View().tree.StartRename(node);
}

bool TreeCommands::tvProjectEdited(NodeId node, const std::string& enteredText) {
    if (!wb_.Tree().IsValid(node) || RefuseChange()) return false;
    const std::string oldText = wb_.Tree().Text(node);
    // Blanks around a typed or pasted name are dropped: a leading one would read back from
    // project.velko as a level.
    const std::string newText = TrimBlanks(enteredText);
    const bool accepted = RenameFiles(oldText, newText);
    if (accepted) wb_.StateData().treeEditor.SetText(node, newText);
    tvProjectEditingEnd(node, false);
    return accepted;
}

bool TreeCommands::RenameFiles(const std::string& oldText, const std::string& newText) {
    const std::string oldFile = wb_.PageFilePath(oldText);
    const std::string newFile = wb_.PageFilePath(newText);
    wb_.Log(1, "P: rename " + LoggedFile(oldText) + " …");
    if (newText.empty()) {
        wb_.Log(1, "P: error: empty filename");
        return false;
    }
    if (newText == oldText) {  // nothing to rename
        wb_.Log(1, "P: … done");
        return true;
    }
    if (!AcceptableText(newText)) return false;
    if (!StaysInsideOutput(newText)) {
        wb_.Log(1, "P: error: illegal filename");
        wb_.Ask().ShowError("\"" + newText + "\" would move the file out of the " +
                            (FileExtension(newText) == ".repo" ? "repository" : "project") +
                            " directory. Use a name inside it, such as a file in a subfolder.");
        return false;
    }
    if (FileExtension(oldText) != FileExtension(newText) &&
        !wb_.Ask().AskYesNo("Entry", "Rename extension?")) {
        wb_.Log(1, "P: error: extensions different");
        return false;
    }
    // The page in the editor is saved first, as when the selection changes: a page that was
    // opened but never saved exists only in the editor, and its text must go with the rename
    // instead of being saved later under a name no node has any more.
    if (!wb_.miEditSaveClick().ok) {
        wb_.Log(1, "P: error: " + wb_.CurrentFile() + " could not be saved");
        return false;
    }
    if (!FileExists(oldFile)) {
        wb_.Log(1, "P: … done, but file does not exists");
        if (wb_.CurrentFile() == oldText) wb_.Log(0, newText);
        return true;
    }
    // Never onto an existing file, also not one made after this check.
    if (!RenameNoReplace(oldFile, newFile)) {
        const std::string reason = errno == EEXIST ? "a file of that name exists already"
                                                   : std::strerror(errno);
        wb_.Log(1, "P: error: illegal filename");
        wb_.Ask().ShowError("Cannot rename \"" + oldFile + "\" to \"" + newFile + "\": " + reason +
                            ".");
        return false;
    }
    wb_.Log(1, "P:   file " + LoggedFile(oldText) + " renamed to " + LoggedFile(newText));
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
            wb_.Ask().ShowError(error.what());
        }
        wb_.Log(1, "P:   referenz " + oldText + " renamed");
    }

    if (wb_.CurrentFile() == oldText) wb_.Log(0, newText);

    if (StaysInsideOutput(oldText)) {
        const std::string& outputDir = wb_.StateData().preferences.outputDir;
        if (MoveOutputFile(PageOutputName(oldText), PageOutputName(newText)))
            wb_.Log(1, "P:   html-file " + oldText + " in " + outputDir + " renamed");
        if (MoveOutputFile(oldText, newText))
            wb_.Log(1, "P:   file " + oldText + " in " + outputDir + " renamed");
    }
    wb_.Log(1, "P: … done");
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
    if (!(wb_.StateData().treeEditor.*move)(node)) return;
    wb_.Log(1, "P: " + wb_.Tree().Text(node) + moved);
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
    const PageTree& tree = wb_.Tree();
    if (!tree.IsValid(node) || node == target || RefuseChange()) return;
    if (tree.IsValid(target)) {
        // A drop into the node's own subtree is refused by the tree; the line is written anyway.
        wb_.StateData().treeEditor.Move(node, target, relation);
        const std::string moved = "P: " + tree.Text(node) + " moved ";
        switch (relation) {
            case MoveRelation::AsChild:
                wb_.Log(1, moved + "to " + tree.Text(target) + " as child");
                break;
            case MoveRelation::Behind:
                wb_.Log(1, moved + "behind " + tree.Text(target));
                break;
            case MoveRelation::Before:
                wb_.Log(1, moved + "before " + tree.Text(target));
                break;
        }
    }
    WriteTree();
}

void TreeCommands::pmiProjectExpandClick() {
    if (const NodeId node = Selected(); node != kNoNode) wb_.View().tree.ExpandNode(node, false);
}

void TreeCommands::pmiProjectExpandAllClick() {
    if (const NodeId node = Selected(); node != kNoNode) wb_.View().tree.ExpandNode(node, true);
}

void TreeCommands::pmiProjectCollapseClick() {
    if (const NodeId node = Selected(); node != kNoNode) wb_.View().tree.CollapseNode(node);
}

void TreeCommands::miProjShowClick() {
    const NodeId node = Selected();
    if (node == kNoNode) return;
    wb_.Log(1, "P: show …");
    const std::string& text = wb_.Tree().Text(node);
    const std::string page = FileExtension(text) == ".source" ? PageOutputName(text) : "index.html";
    const std::string& browser = wb_.StateData().settings.programs.internet;
    const std::string address = wb_.StateData().preferences.outputDir + page;
    if (wb_.Programs().StartBrowser(address)) {
        wb_.Log(1, "P: … " + browser + " " + address + " started!");
    } else {
        wb_.Log(1, "P: … " + browser + " can't be started!");
    }
}

void TreeCommands::miProjTidyUpClick() {
    if (RefuseChange()) return;
    namespace fs = std::filesystem;
    const auto regularFiles = [this] {
        std::vector<std::string> names;
        std::error_code error;
        for (fs::directory_iterator it(wb_.ProjectDir(), error), end; !error && it != end;
             it.increment(error)) {
            std::error_code statusError;
            // A symbolic link is never followed nor removed.
            if (it->symlink_status(statusError).type() == fs::file_type::regular)
                names.push_back(it->path().filename().string());
        }
        return names;
    };
    wb_.Log(1, "tidy up …");
    for (const std::string& name : regularFiles()) {
        if (name.ends_with(".source_cached") && RemoveFile(ProjectPath(name)))
            wb_.Log(1, "  " + name + " deleted");
    }
    const std::vector<std::string> names = regularFiles();
    // A file is kept when a node names it, however the node text spells the path ("./a.source",
    // "sub/../a.source", a symbolic link to it).
    std::unordered_set<std::string> named;
    for (NodeId node = wb_.Tree().First(); node != kNoNode; node = wb_.Tree().Next(node))
        named.insert(ResolvedPath(wb_.PageFilePath(wb_.Tree().Text(node))));
    for (const char* extension : {".source", ".html", ".js", ".css", ".php", ".txt"}) {
        for (const std::string& name : names) {
            if (!name.ends_with(extension) || named.contains(ResolvedPath(ProjectPath(name))))
                continue;
            if (wb_.Ask().AskYesNo("Deletion", name + " has no project entry, delete?")) {
                if (wb_.Ask().MoveToTrash(ProjectPath(name))) wb_.Log(1, "  " + name + " deleted");
            } else {
                wb_.Log(1, "  " + name + " not deleted");
            }
        }
    }
    if (RemoveFile(ProjectPath("velko_debug.log"))) wb_.Log(1, "  velko_debug.log deleted");
    wb_.Log(1, "… done");
}

}  // namespace velko
