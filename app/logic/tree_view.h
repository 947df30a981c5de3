#pragma once

#include "page_tree.h"

namespace velko {

// Told before and after every change of the open project's page tree, so that a view can follow
// the change row by row.
class PageTreeObserver {
  public:
    virtual ~PageTreeObserver() = default;
    virtual void TreeAboutToBeReplaced() {}
    virtual void TreeReplaced() {}
};

// The page tree tvProject as the workbench logic sees it. The widget reports selection changes
// to the logic from the event loop, never from inside SelectNode.
class TreeView : public PageTreeObserver {
  public:
    virtual NodeId SelectedNode() const = 0;  // kNoNode when none
    virtual void SelectNode(NodeId node) = 0;  // kNoNode clears the selection
    virtual void FocusTree() = 0;
};

}  // namespace velko
