#include "main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>

#include "editor_commands.h"
#include "frm_help.h"
#include "frm_insert.h"
#include "frm_objects.h"
#include "log_pane.h"
#include "preview_pane.h"
#include "preview_session.h"
#include "program_commands.h"
#include "project_tree_view.h"
#include "qt_interaction.h"
#include "qt_text.h"
#include "source_editor.h"
#include "tree_commands.h"

// The bundled icons live in the library; the resource must be registered by name.
static void InitIconResources() {
    Q_INIT_RESOURCE(icons);
}

namespace velko {
namespace {

constexpr int kFoldedToolsHeight = 31;
constexpr int kUnfoldedToolsHeight = 111;
const QString kFoldedCaption = QStringLiteral("⇲");
const QString kUnfoldedCaption = QStringLiteral("⇱");

}  // namespace

TfrmMain::TfrmMain(Interaction* interaction, std::optional<StartEnvironment> environment,
                   QWidget* parent)
    : QMainWindow(parent) {
    InitIconResources();
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Velko"));
    setWindowIcon(ThemeIcon("velko"));
    setGeometry(346, 143, 1029, 638);

    splEditorLog_ = new QSplitter(Qt::Horizontal, this);
    splEditorLog_->setObjectName(QStringLiteral("splEditorLog"));
    splProjectEditor_ = new QSplitter(Qt::Horizontal, splEditorLog_);
    splProjectEditor_->setObjectName(QStringLiteral("splProjectEditor"));
    splProjectEditor_->addWidget(BuildProjectPane());
    splProjectEditor_->addWidget(BuildEditorPane());
    splEditorLog_->addWidget(splProjectEditor_);
    splEditorLog_->addWidget(BuildLogPane());
    for (QSplitter* splitter : {splProjectEditor_, splEditorLog_}) {
        splitter->setHandleWidth(10);
        splitter->setChildrenCollapsible(false);
        splitter->setOpaqueResize(true);
    }
    pnlProject_->setMinimumWidth(100);
    pnlEditor_->setMinimumWidth(100);
    // The project pane and the log pane keep their widths; the editor takes what the window
    // gains or loses.
    splProjectEditor_->setStretchFactor(0, 0);
    splProjectEditor_->setStretchFactor(1, 1);
    splEditorLog_->setStretchFactor(0, 1);
    splEditorLog_->setStretchFactor(1, 0);
    splProjectEditor_->setSizes({288, 1029 - 288 - 10 - 37 - 10});
    splEditorLog_->setSizes({1029 - 37 - 10, 37});
    setCentralWidget(splEditorLog_);
    BuildStatusBar();

    if (!interaction) {
        ownInteraction_ = std::make_unique<QtInteraction>(this);
        interaction = ownInteraction_.get();
    }
    workbench_ = std::make_unique<Workbench>(
        Views{*this, *this, *seEditor_, *tvProject_, *this, *this}, *interaction,
        environment ? *environment : ProcessStartEnvironment(CurrentDirectory().value_or(".")));

    tvProject_->SetTree(&workbench_->Tree());  // changed only through the workbench's TreeEditor

    BuildActions();
    BuildMenus();
    // The tool strips show the actions of the command table.
    for (QToolButton* button : findChildren<QToolButton*>()) {
        const QByteArray command = button->property("command").toByteArray();
        if (!command.isEmpty()) button->setDefaultAction(CommandAction(command.constData()));
    }
    ConnectEvents();
    UpdateCommandStates();
    BuildSecondaryWindows();

    ticker_ = new QTimer(this);
    connect(ticker_, &QTimer::timeout, this, [this] {
        // The tick may stop the ticker and start another: call a copy.
        std::function<void()> tick = tick_;
        if (tick) tick();
    });
    // Key preview for the Ctrl+wheel zoom: the window sees wheel events before its children.
    qApp->installEventFilter(this);
}

QRect FittedIntoArea(const QRect& wanted, const QRect& area, const QMargins& frame) {
    const QRect inner = area.marginsRemoved(frame);
    if (inner.width() <= 0 || inner.height() <= 0) return wanted;
    const QSize size = wanted.size().boundedTo(inner.size());
    const int x = std::clamp(wanted.x(), inner.left(), inner.right() + 1 - size.width());
    const int y = std::clamp(wanted.y(), inner.top(), inner.bottom() + 1 - size.height());
    return {QPoint(x, y), size};
}

void TfrmMain::FitIntoScreen() {
    const QScreen* shownOn = screen();
    if (!shownOn) return;
    // A title bar and thin borders, as most window managers draw them; the frame is known
    // only once the window is shown.
    const QMargins frameAllowance(8, 40, 8, 8);
    setGeometry(FittedIntoArea(geometry(), shownOn->availableGeometry(), frameAllowance));
}

TfrmMain::~TfrmMain() {
    qApp->removeEventFilter(this);
    // The worker hands its pages to the pane: it stops first.
    previewWorker_.reset();
    saveRun_.reset();
}

void TfrmMain::FormCreate() {
    if (created_) return;
    created_ = true;
    workbench_->FormCreate();
    RestorePreviewFromConfig();
}

void TfrmMain::BuildSecondaryWindows() {
    Workbench& wb = *workbench_;
    frmHelp_ = new TfrmHelp(this);
    frmInsert_ = new TfrmInsert(this);
    frmObjects_ = new TfrmObjects(this);
    frmHelp_->onWebpage = [&wb] { wb.Programs().ShowHelpPage(HelpSender::WebpageButton); };
    frmInsert_->onHelp = [&wb] { wb.Programs().ShowHelpPage(HelpSender::HelpInsertButton); };
    frmObjects_->onHelp = [&wb] { wb.Programs().ShowHelpPage(HelpSender::HelpObjectsButton); };
    frmObjects_->fileManager = [&wb] { return wb.Settings().programs.explorer; };
    frmObjects_->chooseFileManager = [&wb](const std::string& program, const std::string& argument,
                                           const std::string& dir) {
        return wb.Programs().FileManagerRun(program, argument, dir);
    };
    if (ownInteraction_) {
        ownInteraction_->SetHelpWindow(frmHelp_);
        ownInteraction_->SetInsertWindow(frmInsert_);
        ownInteraction_->SetObjectsWindow(frmObjects_);
        ownInteraction_->SetDirectoryHelp(
            [&wb] { wb.Programs().ShowHelpPage(HelpSender::DirectoryDialog); });
    }
    BuildSearchDialogs();
}

// ---- Connections -------------------------------------------------------------------------

void TfrmMain::ConnectEvents() {
    connect(cbLogEnable_, &QCheckBox::toggled, this, &TfrmMain::cbLogEnableChange);
    // The tree sends SelectedNodeChanged from the event loop itself, after the command that
    // changed the selection has returned: no second queue is needed here.
    connect(tvProject_, &ProjectTreeView::SelectedNodeChanged, this, [this] {
        UpdateCommandStates();
        const bool wasModified = seEditor_->Modified();
        workbench_->TreeCmds().tvProjectChange();
        if (PreviewShown()) {
            // Leaving a changed page saved it: the files on disk changed.
            if (wasModified && !seEditor_->Modified()) previewWorker_->Invalidate();
            previewCaretLine_ = -1;
            RequestPreview();
        }
    });
    connect(tvProject_, &QAbstractItemView::doubleClicked, this,
            [this] { workbench_->TreeCmds().tvProjectDblClick(); });
    connect(tvProject_, &ProjectTreeView::KeyTyped, this,
            [this](int key) { workbench_->TreeCmds().tvProjectKeyPress(key); });
    // In-place renaming and dragging inside the tree: the view reports, the logic decides.
    connect(tvProject_, &ProjectTreeView::RenameCommitted, this,
            [this](NodeId node, const QByteArray& text) {
                workbench_->TreeCmds().tvProjectEdited(node, ToStdString(text));
            });
    connect(tvProject_, &ProjectTreeView::RenameCancelled, this,
            [this](NodeId node) { workbench_->TreeCmds().tvProjectEditingEnd(node, true); });
    connect(tvProject_, &ProjectTreeView::NodeDropped, this,
            [this](NodeId node, NodeId target, MoveRelation relation) {
                workbench_->TreeCmds().tvProjectDragDrop(node, target, relation);
            });
    connect(tvProject_, &ProjectTreeView::DragOver, this, [this](bool entered) {
        workbench_->Log(1, std::string("P: Drag over: ") + (entered ? "drag enter" : ""));
    });
    connect(tvProject_, &ProjectTreeView::DragEnded, this, [this](const QString& targetType) {
        if (!targetType.isEmpty()) workbench_->Log(1, "P: Drag to: " + targetType.toStdString());
    });
    connect(tvProject_, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        // A right click selects the node under the pointer first.
        const NodeId node = tvProject_->NodeAtPosition(position);
        if (node != kNoNode) tvProject_->SelectNode(node);
        pmProject_->popup(tvProject_->viewport()->mapToGlobal(position));
    });
    connect(seEditor_, &QsciScintilla::selectionChanged, this, &TfrmMain::UpdateCommandStates);
    // A page dragged from the tree into the editor.
    seEditor_->acceptDrag = [this](bool fromPageTree) {
        return workbench_->Editor().seEditorDragOver(fromPageTree);
    };
    connect(seEditor_, &SourceEditor::NodeDropped, this,
            [this](int position, const QByteArray& text) {
                workbench_->Editor().seEditorDragDrop(position, ToStdString(text));
            });
    connect(seEditor_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { pmEditor_->popup(seEditor_->mapToGlobal(position)); });
    connect(meLog_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { pmLog_->popup(meLog_->mapToGlobal(position)); });
    connect(pnlLog_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { pmLog_->popup(pnlLog_->mapToGlobal(position)); });
}

// ---- Events ------------------------------------------------------------------------------

void TfrmMain::closeEvent(QCloseEvent* event) {
    if (closed_) {
        event->accept();
        return;
    }
    StorePreviewInConfig();
    if (saveRun_) saveRun_->Wait();
    if (!workbench_->FormClose()) {
        event->ignore();
        return;
    }
    closed_ = true;
    event->accept();
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    if (inLongWork_ && HoldBackDuringLongWork(event)) return true;
    if (event->type() == QEvent::ShortcutOverride && IsLetterForOpenMenu(watched, event)) {
        // The menu takes the key for itself: no shortcut of the same key runs meanwhile.
        event->accept();
        return true;
    }
    if (event->type() == QEvent::Wheel) {
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (widget && widget->window() == this && (wheel->modifiers() & Qt::ControlModifier)) {
            // A mouse wheel sends whole steps of 120; touchpads send parts of a step, which add
            // up to one zoom step each.
            const int delta = wheel->angleDelta().y();
            if (delta % 120 == 0) {
                wheelRemainder_ = 0;
                for (int steps = std::max(1, std::abs(delta) / 120); steps > 0; --steps) {
                    FormMouseWheel(wheel->modifiers(), delta);
                }
            } else {
                wheelRemainder_ += delta;
                while (std::abs(wheelRemainder_) >= 120) {
                    FormMouseWheel(wheel->modifiers(), wheelRemainder_);
                    wheelRemainder_ -= wheelRemainder_ > 0 ? 120 : -120;
                }
            }
            return true;  // handled: the editor's own zoom does not add to it
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TfrmMain::IsLetterForOpenMenu(QObject* watched, QEvent* event) {
    // A key typed into an open menu (a context menu or one of the menu bar's) is the menu's:
    // a letter or digit chooses the entry with that underlined letter. The shortcuts check
    // comes before the menu sees the key, and the tree's single-key shortcuts stay in force
    // while their menu is open over the tree.
    const auto* menu = qobject_cast<QMenu*>(watched);
    if (!menu || !menu->isVisible()) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const QString text = key->text();
    return text.size() == 1 && text.at(0).isPrint() && !text.at(0).isSpace();
}

// ---- Small handlers ----------------------------------------------------------------------

void TfrmMain::FormMouseWheel(Qt::KeyboardModifiers modifiers, int wheelDelta) {
    if (!(modifiers & Qt::ControlModifier)) return;
    // The tree follows by what the editor applied, so the two stay in step at its zoom limits.
    const int applied = seEditor_->ZoomBy(wheelDelta > 0 ? 1 : -1);
    if (applied == 0) return;
    QFont font = tvProject_->font();
    font.setPointSize(std::max(1, font.pointSize() + applied));  // a font needs at least one point
    tvProject_->setFont(font);
}

void TfrmMain::cbLogEnableChange() {
    workbench_->cbLogEnableChange(cbLogEnable_->isChecked());
}

void TfrmMain::miEditFocusPrjClick() {
    tvProject_->setFocus(Qt::ShortcutFocusReason);
}

void TfrmMain::pmiEditorInsertTabClick() {
    seEditor_->InsertTab();
}

void TfrmMain::sbEditorMoreClick() {
    SetEditorToolsFolded(sbEditorMore_->defaultAction()->text() != kFoldedCaption);
}

void TfrmMain::SetEditorToolsFolded(bool folded) {
    sbEditorMore_->defaultAction()->setText(folded ? kFoldedCaption : kUnfoldedCaption);
    pnlEditorIcons_->setFixedHeight(folded ? kFoldedToolsHeight : kUnfoldedToolsHeight);
    // Folded, the strip shows only its button row: the boxes below it are hidden, not squeezed.
    gbEditorSearch_->setVisible(!folded);
    gbEditorReplaceList_->setVisible(!folded);
}

// ---- WindowView --------------------------------------------------------------------------

void TfrmMain::SetCaption(const std::string& caption) {
    setWindowTitle(ToQString(caption));
}

void TfrmMain::Maximize() {
    setWindowState(windowState() | Qt::WindowMaximized);
}

void TfrmMain::CloseWindow() {
    close();
}

void TfrmMain::FoldEditorTools() {
    SetEditorToolsFolded(true);
    QList<int> sizes = splEditorLog_->sizes();
    if (sizes.size() == 2) {
        sizes[0] -= 1;
        sizes[1] += 1;
        splEditorLog_->setSizes(sizes);
    }
}

void TfrmMain::StartTicker(int intervalMs, std::function<void()> tick) {
    tick_ = std::move(tick);
    ticker_->start(intervalMs);
}

void TfrmMain::StopTicker() {
    ticker_->stop();
}

// ---- LogView -----------------------------------------------------------------------------

void TfrmMain::SetPanelText(int panel, const std::string& text) {
    StatusPanel(panel)->setText(ToQString(text));
}

void TfrmMain::AppendPaneLine(const std::string& line) {
    AppendPaneLines({line});
}

void TfrmMain::AppendPaneLines(const std::vector<std::string>& lines) {
    meLog_->AppendLines(lines);
}

void TfrmMain::ClearPane() {
    meLog_->Clear();
}

void TfrmMain::SetPaneEnabled(bool enabled) {
    meLog_->setEnabled(enabled);
    const QSignalBlocker blocker(cbLogEnable_);
    cbLogEnable_->setChecked(enabled);
}

// ---- ProgressView ------------------------------------------------------------------------

void TfrmMain::StartProgress() {
    pbEditor_->setValue(0);
    pbEditor_->setTextVisible(true);
}

void TfrmMain::SetProgress(int position, int maximum) {
    pbEditor_->setMaximum(maximum);
    pbEditor_->setValue(position);
}

void TfrmMain::EndProgress() {
    pbEditor_->setValue(0);
    pbEditor_->setTextVisible(false);
}

}  // namespace velko
