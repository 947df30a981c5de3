#pragma once

#include <QByteArray>
#include <QTreeView>
#include <optional>

#include "insert_mark.h"
#include "page_tree.h"
#include "page_tree_model.h"
#include "tree_view.h"

namespace velko {

// The page tree tvProject: a tree view over a PageTreeModel that also draws the dotted lines
// between a node, its siblings and its parent (the style draws only the expand buttons).
//
// Give it the tree to show (SetTree) and pass it as the observer of the TreeEditor that changes
// that tree: each change then updates only the rows it touches, and every other node keeps its
// expanded or collapsed state. The view never changes the tree itself.
//
// Editing and dragging are reported, never done: StartRename opens an in-place editor on a
// node (the only way editing starts) and the view reports the text entered (RenameCommitted)
// or the cancel (RenameCancelled); a node dragged onto a place in the tree is reported as
// NodeDropped. The logic decides and changes the tree through its TreeEditor.
//
// Otherwise read-only: single selection, double click does not expand, the selection
// is hidden while the view has no focus, context menu by customContextMenuRequested. When the
// selected node is removed (or a node above it), nothing is selected afterwards.
class ProjectTreeView : public QTreeView, public TreeView {
    Q_OBJECT

  public:
    // Shows an empty tree until SetTree gives it one.
    explicit ProjectTreeView(QWidget* parent = nullptr);

    // Shows `tree` (nullptr: an empty tree) with every node expanded and nothing selected,
    // without SelectedNodeChanged. The tree must outlive the view or be replaced first.
    void SetTree(const PageTree* tree);
    const PageTreeModel& Model() const { return *model_; }

    // The node in the row at `position` (viewport coordinates), kNoNode below the last row.
    NodeId NodeAtPosition(const QPoint& position) const;
    bool IsNodeExpanded(NodeId node) const;

    // TreeView.
    NodeId SelectedNode() const override;
    void SelectNode(NodeId node) override;
    void FocusTree() override;
    void ExpandNode(NodeId node, bool all) override;
    void CollapseNode(NodeId node) override;
    // Opens the in-place editor on `node`'s row, with the node's text. Enter commits, Esc
    // cancels, and moving the focus elsewhere commits. Ends an edit already open first.
    void StartRename(NodeId node) override;
    // The node being renamed, kNoNode when the editor is closed.
    NodeId RenamedNode() const { return renamed_; }

    // The MIME type of a dragged node: "<owner> <node id>", where the owner tells this view
    // from any other. A drag also carries the node text as text/plain, for drops outside the
    // tree.
    static constexpr const char* kNodeMimeType = "application/x-velko-node";
    // The data a drag of `node` carries (what startDrag hands to the drag); the caller owns it.
    QMimeData* DragData(NodeId node) const;
    // The node a drag from this view carries, kNoNode for data from anywhere else.
    NodeId DraggedNode(const QMimeData* data) const;
    // The insert mark for a pointer at `position` (viewport coordinates).
    InsertMark InsertMarkAtPosition(const QPoint& position) const;
    // The insert mark shown, target kNoNode when none.
    InsertMark ShownInsertMark() const { return mark_; }

    // PageTreeObserver: passed on to the model.
    void TreeAboutToBeReplaced() override;
    void TreeReplaced() override;
    void RowsAboutToBeInserted(NodeId parent, int row, int count) override;
    void RowsInserted(NodeId parent, int row, int count) override;
    void NodeAboutToBeRemoved(NodeId node, NodeId parent, int row) override;
    void NodeRemoved(NodeId node, NodeId parent, int row) override;
    void NodeAboutToMove(const NodeMove& move) override;
    void NodeMoved(const NodeMove& move) override;
    void NodeTextChanged(NodeId node) override;

    // Also brings the start of the row's text into view when the row lies deeper than the
    // viewport is wide.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

  signals:
    // The selected node changed, by the user, by SelectNode or because it was removed. Emitted
    // from the event loop, once for all changes made in one go and only when the node then
    // selected differs from the one last reported; showing a new tree reports nothing.
    void SelectedNodeChanged();
    // A key typed while the view has the focus: 13 for Enter, else the character's code.
    // Keys typed into the in-place editor are not reported.
    void KeyTyped(int key);
    // The in-place editor on `node` was closed by Enter or by losing the focus, with
    // `newText` (UTF-8; the node's own bytes when the text was left as it was). Emitted after
    // the editor is gone.
    void RenameCommitted(NodeId node, QByteArray newText);
    // The in-place editor on `node` was closed by Esc.
    void RenameCancelled(NodeId node);
    // `node`, dragged inside this view, was dropped: it goes to `relation` of `target`. Not
    // emitted for a drop onto the dragged node's own row or where there is no row.
    void NodeDropped(NodeId node, NodeId target, MoveRelation relation);
    // A drag, from anywhere, moved over the view; `entered` when it has just come in.
    void DragOver(bool entered);
    // A drag of a node from this view ended. `targetType` is the class name of the widget it
    // was dropped on (a scroll area for a drop on its viewport), empty when it was not dropped.
    void DragEnded(QString targetType);

  protected:
    void drawBranches(QPainter* painter, const QRect& rect,
                      const QModelIndex& index) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    // In-place editing: the text committed is kept until the editor has closed.
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

    // Drag and drop inside the view.
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void ShowEverythingExpanded();
    // The column is as wide as the widest row shown: its indentation and its text. Qt's own
    // fitting to contents measures a thousand rows through the delegate on every change, and
    // still leaves rows deeper than those out of reach; here every text is measured once.
    void ColumnWidthChanged();  // later, from the event loop
    void FitColumnWidth();      // now, when a change is pending
    int TextWidth(NodeId node, const QFontMetrics& metrics);

    PageTree emptyTree_;  // shown while no tree is given
    PageTreeModel* model_;
    void ReportSelection();

    bool replacing_ = false;  // a whole tree is being shown: selection changes are not reported
    bool reportPending_ = false;
    NodeId reported_ = kNoNode;    // the selected node as last reported
    std::vector<int> textWidths_;  // by node id; -1 not measured yet
    bool widthPending_ = false;

    void ShowInsertMark(const InsertMark& mark);
    void ForgetRename();

    NodeId renamed_ = kNoNode;                 // the node in the in-place editor
    QString renameStartText_;                  // the text the editor started with
    std::optional<QByteArray> committedText_;  // set by commitData until the editor closes
    InsertMark mark_;                          // the insert mark shown while a drag is over
};

}  // namespace velko
