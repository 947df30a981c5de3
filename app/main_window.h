#pragma once

#include <QMainWindow>
#include <memory>
#include <optional>
#include <vector>

#include "workbench.h"
#include "workbench_view.h"

class QAction;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QSplitter;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace velko {

class QtInteraction;
class SourceEditor;

// The main window frmMain: it builds the panes, menus and tool buttons, shows what the workbench
// logic tells it through WorkbenchView and forwards every event to the logic (Workbench) or to
// one of its own small handlers. Components carry their names as object names.
class TfrmMain : public QMainWindow, public WorkbenchView {
    Q_OBJECT

  public:
    // `interaction` answers the modal questions; without one the window asks with real dialogs.
    // `environment` is where the workbench starts (the running process's by default).
    explicit TfrmMain(Interaction* interaction = nullptr,
                      std::optional<StartEnvironment> environment = std::nullopt,
                      QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Start-up: runs the workbench's FormCreate once; the program calls it before showing the
    // window.
    void FormCreate();
    Workbench& workbench() { return *workbench_; }

    // Components for the commands of other parts and for tests.
    SourceEditor* seEditor() const { return seEditor_; }
    QTreeWidget* tvProject() const { return tvProject_; }
    QPlainTextEdit* meLog() const { return meLog_; }
    QCheckBox* cbLogEnable() const { return cbLogEnable_; }
    QProgressBar* pbEditor() const { return pbEditor_; }
    QFrame* pnlEditorIcons() const { return pnlEditorIcons_; }
    QToolButton* sbEditorMore() const { return sbEditorMore_; }
    QMenu* miCommand() const { return miCommand_; }
    // The menu entry, context-menu entry or tool button of that component name; nullptr if none.
    QAction* FindAction(const QString& name) const;
    QToolButton* FindButton(const QString& name) const;

    // The small handlers of the window.
    void FormMouseWheel(Qt::KeyboardModifiers modifiers, int wheelDelta);
    void cbLogEnableChange();
    void pmiLogClearClick();
    void miEditFocusPrjClick();
    void pmiEditorInsertTabClick();
    void sbEditorMoreClick();

    // WorkbenchView.
    void SetCaption(const std::string& caption) override;
    void Maximize() override;
    void CloseWindow() override;
    void FoldEditorTools() override;
    void SetPanelText(int panel, const std::string& text) override;
    std::string PanelText(int panel) const override;
    void AppendLogLine(const std::string& line) override;
    std::string LogText() const override;
    void ClearLog() override;
    bool LogEnabled() const override;
    void SetLogEnabled(bool enabled) override;
    void ShowTree(const std::vector<TreeRow>& rows) override;
    int SelectedNode() const override;
    void SelectNode(int index) override;
    std::string EditorText() const override;
    void SetEditorText(const std::string& text) override;
    bool EditorModified() const override;
    void SetEditorModified(bool modified) override;
    int CaretLine() const override;
    int CaretColumn() const override;
    void SetCaret(int line, int column) override;
    void SetEditorOptions(bool showSpecialChars, bool tabsToSpaces,
                          bool trimTrailingSpaces) override;
    void SetCompletionList(const std::vector<std::string>& lines) override;
    void SetProgressMaximum(int maximum) override;
    void SetProgressValue(int value) override;
    void SetProgressTextVisible(bool visible) override;
    void RepaintProgress() override;
    void SetCommandMenu(const std::vector<CommandMenuItem>& items) override;
    void SetRepaintSuspended(bool suspended) override;
    void ProcessEvents() override;
    void FocusEditor() override;
    void FocusTree() override;

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Panes (main_window_panes.cpp).
    QWidget* BuildProjectPane();
    QWidget* BuildEditorPane();
    QWidget* BuildEditorTools();
    QWidget* BuildLogPane();
    void BuildStatusBar();
    QToolButton* AddToolButton(QWidget* strip, const char* name, int left, const char* icon,
                               const char* toolTip);
    // Menus (main_window_menus.cpp).
    void BuildMainMenu();
    void BuildProjectMenu();
    void BuildEditorMenu();
    void BuildLogMenu();
    QAction* AddEntry(QMenu* menu, const char* name, const QString& caption,
                      const QKeySequence& keys = {}, bool enabled = true);
    void AddSeparator(QMenu* menu, const char* name);
    // Connections to the workbench logic and the window's own handlers.
    void ConnectHandlers();
    void ConnectAction(const char* name, void (TfrmMain::*handler)());
    void ConnectButton(const char* name, void (TfrmMain::*handler)());
    void OnGenerate();
    void OnProjectChange();
    void OnEditSave();
    void OnEditConfig();
    void OnProjectExit();
    void OnTreeContextMenu(const QPoint& position);

    std::unique_ptr<QtInteraction> ownInteraction_;
    std::unique_ptr<Workbench> workbench_;

    QWidget* pnlProject_ = nullptr;
    QFrame* pnlProjectIcons_ = nullptr;
    QTreeWidget* tvProject_ = nullptr;
    QSplitter* splProjectEditor_ = nullptr;
    QWidget* pnlEditor_ = nullptr;
    QFrame* pnlEditorIcons_ = nullptr;
    QToolButton* sbEditorMore_ = nullptr;
    QGroupBox* gbEditorSearch_ = nullptr;
    QGroupBox* gbEditorReplaceList_ = nullptr;
    SourceEditor* seEditor_ = nullptr;
    QProgressBar* pbEditor_ = nullptr;
    QSplitter* splEditorLog_ = nullptr;
    QWidget* pnlLog_ = nullptr;
    QCheckBox* cbLogEnable_ = nullptr;
    QPlainTextEdit* meLog_ = nullptr;
    QLabel* sbVelkoPanel0_ = nullptr;
    QLabel* sbVelkoPanel1_ = nullptr;
    QMenu* miCommand_ = nullptr;
    QMenu* pmProject_ = nullptr;
    QMenu* pmEditor_ = nullptr;
    QMenu* pmLog_ = nullptr;

    std::vector<QTreeWidgetItem*> treeItems_;  // in tree order
    int wheelRemainder_ = 0;                   // parts of a wheel step not yet zoomed
    bool created_ = false;
    bool closed_ = false;
};

// An icon from the desktop's icon theme, or the bundled one of the same name when the theme has
// none, so that no button shows blank.
QIcon ThemeIcon(const char* name);

}  // namespace velko
