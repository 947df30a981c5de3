#pragma once

#include <QMainWindow>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "command_table.h"
#include "views.h"
#include "workbench.h"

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
class QTimer;
class QToolButton;

namespace velko {

class LogPane;
class PreviewPane;
class PreviewWorker;
class SaveRun;
class ShownPage;
class TdlgFind;
class TdlgReplace;
class TfrmHelp;
class TfrmInsert;
class TfrmObjects;
class ProjectTreeView;
class QtInteraction;
class SourceEditor;
struct MenuItem;
struct ToolButtonItem;

// The main window frmMain: it builds the panes, the actions of the command table with the menus
// and tool buttons that show them, and forwards every event to the workbench logic or to one of
// its own small handlers. It is the window, log and progress view of the logic; the editor and
// the tree are views of their own. Components carry their names as object names.
// `wanted`, a window's inner geometry, moved (and shrunk where it is larger) so that it and its
// frame, the decoration of `frame`'s size that a window manager puts around it, lie inside
// `area`, a screen's available area. A window that fits already stays where it is.
QRect FittedIntoArea(const QRect& wanted, const QRect& area, const QMargins& frame);

class TfrmMain : public QMainWindow,
                 public WindowView,
                 public LogView,
                 public ProgressView,
                 public SearchView {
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
    // Fits the window's first geometry into the available area of its screen (FittedIntoArea,
    // with room for a frame); the program calls it before start-up and showing.
    void FitIntoScreen();

    // Components, for tests.
    SourceEditor* seEditor() const { return seEditor_; }
    ProjectTreeView* tvProject() const { return tvProject_; }
    LogPane* meLog() const { return meLog_; }
    QCheckBox* cbLogEnable() const { return cbLogEnable_; }
    QProgressBar* pbEditor() const { return pbEditor_; }
    QFrame* pnlEditorIcons() const { return pnlEditorIcons_; }
    QToolButton* sbEditorMore() const { return sbEditorMore_; }
    QMenu* miCommand() const { return miCommand_; }
    TfrmHelp* frmHelp() const { return frmHelp_; }
    TfrmInsert* frmInsert() const { return frmInsert_; }
    TfrmObjects* frmObjects() const { return frmObjects_; }
    TdlgFind* dlgFind() const { return dlgFind_; }
    TdlgReplace* dlgReplace() const { return dlgReplace_; }
    QLineEdit* leEditorSearch() const { return leEditorSearch_; }
    QCheckBox* cbEditorAllPages() const { return cbEditorAllPages_; }
    QPlainTextEdit* meEditorReplace() const { return meEditorReplace_; }
    QLabel* StatusPanel(int panel) const { return panel == 0 ? sbVelkoPanel0_ : sbVelkoPanel1_; }
    // The action of a command row, a "&Command" entry or a menu; nullptr if none.
    QAction* FindAction(const QString& name) const;
    // The action of a command row that must exist; a wrong name stops the program at start-up.
    QAction* CommandAction(const char* name) const;
    QToolButton* FindButton(const QString& name) const;

    // The small handlers of the window.
    void FormMouseWheel(Qt::KeyboardModifiers modifiers, int wheelDelta);
    void cbLogEnableChange();
    void miEditFocusPrjClick();
    void pmiEditorInsertTabClick();
    void sbEditorMoreClick();
    // Project, "Pre&view", Ctrl+F9: shows or hides the preview pane (main_window_preview.cpp).
    void miProjPreviewClick();
    // Editor, "&Save", Ctrl+S: saves; with the preview pane open, an incremental run then brings
    // the output directory up to date off the GUI thread (a save waits for the run before).
    void miEditSaveClick();

    // The preview pane: null until it is first shown.
    PreviewPane* pnlPreview() const { return pnlPreview_; }
    bool PreviewShown() const;
    // Waits until the pane's page for the latest text is made and handed to the pane, and the
    // incremental run after a save has ended (tests and the benchmark).
    void FinishPreviewWork();
    // The outcome of the last incremental run after a save: milliseconds, or -1 when it failed.
    long long LastSaveRunMs() const { return lastSaveRunMs_; }
    // For the end-to-end test: after each page the pane shows, one line goes to `path` with
    // the page's name, its scroll position, the pane's place on the screen and its text.
    void SetPreviewTrace(const QString& path) { previewTrace_ = path; }

    // WindowView.
    void SetCaption(const std::string& caption) override;
    void Maximize() override;
    void CloseWindow() override;
    void FoldEditorTools() override;
    void SetCommandMenu(const std::vector<CommandMenuItem>& items) override;
    void CommandStateChanged() override;
    void StartTicker(int intervalMs, std::function<void()> tick) override;
    void StopTicker() override;
    void BeginLongWork() override;
    bool LongWorkCancelled() override;
    void EndLongWork() override;

    // LogView: the status bar and the log pane.
    void SetPanelText(int panel, const std::string& text) override;
    void AppendPaneLine(const std::string& line) override;
    void AppendPaneLines(const std::vector<std::string>& lines) override;
    void ClearPane() override;
    void SetPaneEnabled(bool enabled) override;

    // ProgressView.
    void StartProgress() override;
    void SetProgress(int position, int maximum) override;
    void EndProgress() override;

    // SearchView (main_window_search.cpp).
    std::string SearchBoxText() const override;
    bool SearchAllPages() const override;
    std::vector<std::string> ReplaceListLines() const override;
    void FocusSearchBox() override;
    void FocusReplaceList() override;
    void ShowFindDialog() override;
    void ShowReplaceDialog() override;
    void SearchSettingsChanged() override;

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
    QFrame* BuildToolStrip(QWidget* parent, const char* name,
                           const std::vector<ToolButtonItem>& buttons);
    // Commands (main_window_commands.cpp).
    void BuildActions();
    void BuildMenus();
    void FillMenu(QMenu* menu, const std::vector<MenuItem>& items);
    QMenu* BuildContextMenu(const char* name, const std::vector<MenuItem>& items);
    void UpdateCommandStates();
    void SetEditorToolsFolded(bool folded);
    void ConnectEvents();
    void BuildSecondaryWindows();
    void BuildSearchDialogs();
    // The preview pane (main_window_preview.cpp).
    void SetPreviewShown(bool shown);
    void RestorePreviewFromConfig();
    void StorePreviewInConfig();
    void SchedulePreview();
    void RequestPreview();
    void PreviewCaretMoved();
    void OpenPreviewLink(const QString& outputName);
    void TracePreview();
    // True for a shortcut check of a key that an open menu takes as its entry's letter.
    static bool IsLetterForOpenMenu(QObject* watched, QEvent* event);
    // True (and the event swallowed) for input that must wait while long work runs.
    bool HoldBackDuringLongWork(QEvent* event);

    std::unique_ptr<QtInteraction> ownInteraction_;
    std::unique_ptr<Workbench> workbench_;
    // The action of each command row, in table order.
    std::vector<QAction*> actions_;

    QWidget* pnlProject_ = nullptr;
    QFrame* pnlProjectIcons_ = nullptr;
    ProjectTreeView* tvProject_ = nullptr;
    QSplitter* splProjectEditor_ = nullptr;
    QWidget* pnlEditor_ = nullptr;
    QFrame* pnlEditorIcons_ = nullptr;
    QToolButton* sbEditorMore_ = nullptr;
    QGroupBox* gbEditorSearch_ = nullptr;
    QGroupBox* gbEditorReplaceList_ = nullptr;
    QLineEdit* leEditorSearch_ = nullptr;
    QCheckBox* cbEditorAllPages_ = nullptr;
    QPlainTextEdit* meEditorReplace_ = nullptr;
    SourceEditor* seEditor_ = nullptr;
    QProgressBar* pbEditor_ = nullptr;
    QToolButton* sbGenerateCancel_ = nullptr;
    QSplitter* splEditorLog_ = nullptr;
    QWidget* pnlLog_ = nullptr;
    QCheckBox* cbLogEnable_ = nullptr;
    LogPane* meLog_ = nullptr;
    QLabel* sbVelkoPanel0_ = nullptr;
    QLabel* sbVelkoPanel1_ = nullptr;
    QMenu* miCommand_ = nullptr;
    QMenu* pmProject_ = nullptr;
    QMenu* pmEditor_ = nullptr;
    QMenu* pmLog_ = nullptr;

    // The secondary windows, made once after the main window and kept for the whole run.
    TfrmHelp* frmHelp_ = nullptr;
    TfrmInsert* frmInsert_ = nullptr;
    TfrmObjects* frmObjects_ = nullptr;
    TdlgFind* dlgFind_ = nullptr;
    TdlgReplace* dlgReplace_ = nullptr;

    QSplitter* splEditorPreview_ = nullptr;
    PreviewPane* pnlPreview_ = nullptr;
    std::unique_ptr<PreviewWorker> previewWorker_;
    std::unique_ptr<ShownPage> shownPage_;
    std::unique_ptr<SaveRun> saveRun_;
    QTimer* previewDebounce_ = nullptr;
    int previewCaretLine_ = -1;
    bool typedSinceCaret_ = false;
    long long lastSaveRunMs_ = 0;
    QString previewTrace_;

    QTimer* ticker_ = nullptr;
    std::function<void()> tick_;
    int wheelRemainder_ = 0;  // parts of a wheel step not yet zoomed
    // Long work on the GUI thread: input is held back, Esc asks to stop.
    bool inLongWork_ = false;
    bool longWorkCancelled_ = false;
    bool created_ = false;
    bool closed_ = false;
};

// An icon from the desktop's icon theme, or the bundled one of the same name when the theme has
// none, so that no button shows blank.
QIcon ThemeIcon(const char* name);

}  // namespace velko
