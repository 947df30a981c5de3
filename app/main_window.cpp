#include "main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QTextCursor>
#include <QToolButton>
#include <QTreeWidget>
#include <QWheelEvent>

#include "qt_interaction.h"
#include "source_editor.h"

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

QString Q(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
std::string S(const QString& text) {
    return text.toUtf8().toStdString();
}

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
    splProjectEditor_->setStretchFactor(0, 0);
    splProjectEditor_->setStretchFactor(1, 1);
    splEditorLog_->setStretchFactor(0, 1);
    splEditorLog_->setStretchFactor(1, 0);
    splProjectEditor_->setSizes({288, 1029 - 288 - 10 - 37 - 10});
    splEditorLog_->setSizes({1029 - 37 - 10, 37});
    setCentralWidget(splEditorLog_);

    BuildStatusBar();
    BuildMainMenu();
    BuildProjectMenu();
    BuildEditorMenu();
    BuildLogMenu();

    if (!interaction) {
        ownInteraction_ = std::make_unique<QtInteraction>(this);
        interaction = ownInteraction_.get();
    }
    workbench_ = std::make_unique<Workbench>(
        *this, *interaction,
        environment ? *environment : ProcessStartEnvironment(CurrentDirectory().value_or(".")));
    ConnectHandlers();
    // Key preview and the Ctrl+wheel zoom: the window sees wheel events before its children.
    qApp->installEventFilter(this);
    tvProject_->installEventFilter(this);
}

TfrmMain::~TfrmMain() {
    qApp->removeEventFilter(this);
}

void TfrmMain::FormCreate() {
    if (created_) return;
    created_ = true;
    workbench_->FormCreate();
}

// ---- Connections -------------------------------------------------------------------------

void TfrmMain::ConnectAction(const char* name, void (TfrmMain::*handler)()) {
    if (QAction* action = FindAction(QString::fromLatin1(name)))
        connect(action, &QAction::triggered, this, handler);
}

void TfrmMain::ConnectButton(const char* name, void (TfrmMain::*handler)()) {
    if (QToolButton* button = FindButton(QString::fromLatin1(name)))
        connect(button, &QToolButton::clicked, this, handler);
}

void TfrmMain::ConnectHandlers() {
    ConnectAction("miProjChange", &TfrmMain::OnProjectChange);
    ConnectButton("sbProjectOpen", &TfrmMain::OnProjectChange);
    ConnectAction("miEditConfig", &TfrmMain::OnEditConfig);
    ConnectAction("miProjGen", &TfrmMain::OnGenerate);
    ConnectButton("sbProjectGenerate", &TfrmMain::OnGenerate);
    ConnectAction("miProjExit", &TfrmMain::OnProjectExit);
    ConnectAction("miEditSave", &TfrmMain::OnEditSave);
    ConnectAction("miEditFocusPrj", &TfrmMain::miEditFocusPrjClick);
    ConnectAction("pmiEditorInsertTab", &TfrmMain::pmiEditorInsertTabClick);
    ConnectAction("pmiLogClear", &TfrmMain::pmiLogClearClick);
    ConnectButton("sbEditorMore", &TfrmMain::sbEditorMoreClick);

    // Buttons whose commands come with a later part stay disabled like their menu entries.
    for (QToolButton* button : findChildren<QToolButton*>()) {
        const QString name = button->objectName();
        if (name != QLatin1String("sbProjectOpen") && name != QLatin1String("sbProjectGenerate") &&
            name != QLatin1String("sbEditorMore")) {
            button->setEnabled(false);
        }
    }

    connect(cbLogEnable_, &QCheckBox::toggled, this, &TfrmMain::cbLogEnableChange);
    // The tree reports a changed selection from the event loop, after the command that changed
    // it has returned.
    connect(
        tvProject_, &QTreeWidget::itemSelectionChanged, this,
        [this] { workbench_->tvProjectChange(); }, Qt::QueuedConnection);
    connect(tvProject_, &QTreeWidget::itemDoubleClicked, this,
            [this] { workbench_->tvProjectDblClick(); });
    connect(tvProject_, &QWidget::customContextMenuRequested, this, &TfrmMain::OnTreeContextMenu);
    connect(seEditor_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { pmEditor_->popup(seEditor_->mapToGlobal(position)); });
    connect(meLog_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { pmLog_->popup(meLog_->mapToGlobal(position)); });
    connect(pnlLog_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { pmLog_->popup(pnlLog_->mapToGlobal(position)); });
}

void TfrmMain::OnGenerate() {
    workbench_->miGenerateClick();
}
void TfrmMain::OnProjectChange() {
    workbench_->miProjChangeClick();
}
void TfrmMain::OnEditSave() {
    workbench_->miEditSaveClick();
}
void TfrmMain::OnEditConfig() {
    workbench_->miEditConfigClick();
}
void TfrmMain::OnProjectExit() {
    workbench_->miProjExitClick();
}

void TfrmMain::OnTreeContextMenu(const QPoint& position) {
    // A right click selects the node under the pointer first.
    if (QTreeWidgetItem* item = tvProject_->itemAt(position)) tvProject_->setCurrentItem(item);
    pmProject_->popup(tvProject_->viewport()->mapToGlobal(position));
}

// ---- Events ------------------------------------------------------------------------------

void TfrmMain::closeEvent(QCloseEvent* event) {
    if (closed_) {
        event->accept();
        return;
    }
    if (!workbench_->FormClose()) {
        event->ignore();
        return;
    }
    closed_ = true;
    event->accept();
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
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
    if (watched == tvProject_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        int code = 0;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            code = 13;
        } else if (!key->text().isEmpty()) {
            code = key->text().at(0).unicode();
        }
        if (code != 0) workbench_->tvProjectKeyPress(code);
    }
    return QMainWindow::eventFilter(watched, event);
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

void TfrmMain::pmiLogClearClick() {
    workbench_->pmiLogClearClick();
}

void TfrmMain::miEditFocusPrjClick() {
    tvProject_->setFocus(Qt::ShortcutFocusReason);
}

void TfrmMain::pmiEditorInsertTabClick() {
    seEditor_->InsertTab();
}

void TfrmMain::sbEditorMoreClick() {
    if (sbEditorMore_->text() == kFoldedCaption) {
        sbEditorMore_->setText(kUnfoldedCaption);
        pnlEditorIcons_->setFixedHeight(kUnfoldedToolsHeight);
    } else {
        sbEditorMore_->setText(kFoldedCaption);
        pnlEditorIcons_->setFixedHeight(kFoldedToolsHeight);
    }
}

// ---- WorkbenchView -----------------------------------------------------------------------

void TfrmMain::SetCaption(const std::string& caption) {
    setWindowTitle(Q(caption));
}

void TfrmMain::Maximize() {
    setWindowState(windowState() | Qt::WindowMaximized);
}

void TfrmMain::CloseWindow() {
    close();
}

void TfrmMain::FoldEditorTools() {
    sbEditorMore_->setText(kFoldedCaption);
    pnlEditorIcons_->setFixedHeight(kFoldedToolsHeight);
    QList<int> sizes = splEditorLog_->sizes();
    if (sizes.size() == 2) {
        sizes[0] -= 1;
        sizes[1] += 1;
        splEditorLog_->setSizes(sizes);
    }
}

void TfrmMain::SetPanelText(int panel, const std::string& text) {
    QLabel* label = panel == 0 ? sbVelkoPanel0_ : sbVelkoPanel1_;
    label->setText(Q(text));
}

std::string TfrmMain::PanelText(int panel) const {
    return S((panel == 0 ? sbVelkoPanel0_ : sbVelkoPanel1_)->text());
}

void TfrmMain::AppendLogLine(const std::string& line) {
    meLog_->appendPlainText(Q(line));
    // Show the newest line from its start, not scrolled sideways to the end of a long one: the
    // memo keeps its caret visible, so the caret goes to the start of the last line.
    QTextCursor cursor = meLog_->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.movePosition(QTextCursor::StartOfBlock);
    meLog_->setTextCursor(cursor);
    meLog_->verticalScrollBar()->setValue(meLog_->verticalScrollBar()->maximum());
    meLog_->horizontalScrollBar()->setValue(0);
}

std::string TfrmMain::LogText() const {
    if (meLog_->document()->isEmpty()) return "";
    return S(meLog_->toPlainText()) + "\n";
}

void TfrmMain::ClearLog() {
    meLog_->clear();
}

bool TfrmMain::LogEnabled() const {
    return meLog_->isEnabled();
}

void TfrmMain::SetLogEnabled(bool enabled) {
    meLog_->setEnabled(enabled);
    const QSignalBlocker blocker(cbLogEnable_);
    cbLogEnable_->setChecked(enabled);
}

void TfrmMain::ShowTree(const std::vector<TreeRow>& rows) {
    const QSignalBlocker blocker(tvProject_);
    tvProject_->clear();
    treeItems_.clear();
    treeItems_.reserve(rows.size());
    std::vector<QTreeWidgetItem*> parents;  // the last item of each depth
    for (const TreeRow& row : rows) {
        const auto depth = static_cast<std::size_t>(std::max(0, row.depth));
        QTreeWidgetItem* item = nullptr;
        if (depth == 0 || parents.empty()) {
            item = new QTreeWidgetItem(tvProject_);
            parents.assign(1, item);
        } else {
            const std::size_t parentDepth = std::min(depth, parents.size()) - 1;
            item = new QTreeWidgetItem(parents[parentDepth]);
            parents.resize(parentDepth + 1);
            parents.push_back(item);
        }
        item->setText(0, Q(row.text));
        treeItems_.push_back(item);
    }
    tvProject_->expandAll();
}

int TfrmMain::SelectedNode() const {
    const QList<QTreeWidgetItem*> selected = tvProject_->selectedItems();
    if (selected.isEmpty()) return -1;
    for (std::size_t i = 0; i < treeItems_.size(); ++i) {
        if (treeItems_[i] == selected.first()) return static_cast<int>(i);
    }
    return -1;
}

void TfrmMain::SelectNode(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= treeItems_.size()) {
        tvProject_->clearSelection();
        tvProject_->setCurrentItem(nullptr);
        return;
    }
    QTreeWidgetItem* item = treeItems_[static_cast<std::size_t>(index)];
    tvProject_->setCurrentItem(item);
    item->setSelected(true);
    tvProject_->scrollToItem(item);
}

std::string TfrmMain::EditorText() const {
    const QByteArray text = seEditor_->FileText();
    return std::string(text.constData(), static_cast<std::size_t>(text.size()));
}

void TfrmMain::SetEditorText(const std::string& text) {
    seEditor_->SetFileText(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

bool TfrmMain::EditorModified() const {
    return seEditor_->IsModified();
}

void TfrmMain::SetEditorModified(bool modified) {
    seEditor_->SetModifiedFlag(modified);
}

int TfrmMain::CaretLine() const {
    int line = 0, index = 0;
    seEditor_->getCursorPosition(&line, &index);
    return line;
}

int TfrmMain::CaretColumn() const {
    int line = 0, index = 0;
    seEditor_->getCursorPosition(&line, &index);
    return index;
}

void TfrmMain::SetCaret(int line, int column) {
    const int lastLine = std::max(0, seEditor_->lines() - 1);
    line = std::clamp(line, 0, lastLine);
    const int lineLength = static_cast<int>(
        seEditor_->text(line).remove(QLatin1Char('\n')).remove(QLatin1Char('\r')).size());
    column = std::clamp(column, 0, lineLength);
    seEditor_->setCursorPosition(line, column);
    seEditor_->ensureCursorVisible();
}

void TfrmMain::SetEditorOptions(bool showSpecialChars, bool tabsToSpaces, bool trimTrailingSpaces) {
    seEditor_->SetOptions(showSpecialChars, tabsToSpaces, trimTrailingSpaces);
}

void TfrmMain::SetCompletionList(const std::vector<std::string>& lines) {
    QStringList list;
    list.reserve(static_cast<qsizetype>(lines.size()));
    for (const std::string& line : lines) list.append(Q(line));
    seEditor_->SetCompletionList(ParseCompletionList(list));
}

void TfrmMain::SetProgressMaximum(int maximum) {
    pbEditor_->setMaximum(maximum);
}

void TfrmMain::SetProgressValue(int value) {
    pbEditor_->setValue(value);
}

void TfrmMain::SetProgressTextVisible(bool visible) {
    pbEditor_->setTextVisible(visible);
}

void TfrmMain::RepaintProgress() {
    pbEditor_->repaint();
}

void TfrmMain::SetRepaintSuspended(bool suspended) {
    tvProject_->setUpdatesEnabled(!suspended);
    seEditor_->setUpdatesEnabled(!suspended);
}

void TfrmMain::ProcessEvents() {
    QCoreApplication::processEvents();
}

void TfrmMain::FocusEditor() {
    seEditor_->setFocus(Qt::OtherFocusReason);
}

void TfrmMain::FocusTree() {
    tvProject_->setFocus(Qt::OtherFocusReason);
}

}  // namespace velko
