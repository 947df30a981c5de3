#pragma once

#include <QTreeView>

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
// Read-only: no edit triggers, single selection, double click does not expand, the selection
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
    // In-place editing comes with the rename command; until then this does nothing.
    void StartRename(NodeId node) override;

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
    void KeyTyped(int key);

  protected:
    void drawBranches(QPainter* painter, const QRect& rect,
                      const QModelIndex& index) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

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
};

}  // namespace velko
