// The panes of the main window: project pane with tree, editor pane with its tool strip, log
// pane and status bar.

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "editor_texts.h"
#include "log_pane.h"
#include "main_window.h"
#include "project_tree_view.h"
#include "source_editor.h"

namespace velko {
namespace {

// Builds the widgets of the project, editor and log panes and of the status bar, and keeps them in
// members that the rest of the window works with. The three pane builders return a widget without
// a parent, which the caller has to place; the status bar is filled in place. Both tool strips
// come from BuildToolStrip, and the editor's strip then gets the search and replace boxes put
// below its buttons. Buttons are made without icon or action: they carry a "command" property that
// ties them to the command table later. BuildEditorPane must create pnlEditor_ before it calls
// BuildEditorTools, which uses it as parent.
constexpr int kStripHeight = 31;
// Split over two layouts in BuildToolStrip: the column keeps 1 pixel at the top and the row adds
// the remaining 3.
constexpr int kButtonTop = 4;
// The escapes of the search box and the replace list, for their tool tips.
const QString kEscapesHint =
    QStringLiteral("(") + QString::fromUtf8(kEscapesHelp) + QStringLiteral(")");

// A tool strip: single border, no bevel, window background colour.
QFrame* MakeStrip(QWidget* parent, const char* name) {
    auto* strip = new QFrame(parent);
    strip->setObjectName(QString::fromLatin1(name));
    strip->setFrameShape(QFrame::Box);
    strip->setFrameShadow(QFrame::Plain);
    strip->setLineWidth(1);
    QPalette palette = strip->palette();
    // A plain frame is drawn in the WindowText colour, so changing that role dims the border.
    // Child widgets inherit this palette, which is why BuildEditorTools sets the colour back for
    // its boxes.
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Mid));
    strip->setPalette(palette);
    strip->setAutoFillBackground(true);
    strip->setBackgroundRole(QPalette::Window);
    return strip;
}

}  // namespace

// Tries the theme's icon, then its symbolic variant, then the built-in resource. With "edit-find"
// that is "edit-find", "edit-find-symbolic" and ":/icons/edit-find.svg". The last step does not
// check that the resource exists.
QIcon ThemeIcon(const char* name) {
    const QString themeName = QString::fromLatin1(name);
    if (QIcon::hasThemeIcon(themeName)) return QIcon::fromTheme(themeName);
    const QString symbolic = themeName + QStringLiteral("-symbolic");
    if (QIcon::hasThemeIcon(symbolic)) return QIcon::fromTheme(symbolic);
    return QIcon(QStringLiteral(":/icons/") + themeName + QStringLiteral(".svg"));
}

// Lays the buttons out in a row inside a column, with the row at index 0 and a stretch below it.
// BuildEditorTools relies on exactly this structure to insert its boxes, and finds buttons by the
// object names set here.
QFrame* TfrmMain::BuildToolStrip(QWidget* parent, const char* name,
                                 const std::vector<ToolButtonItem>& buttons) {
    QFrame* strip = MakeStrip(parent, name);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, kButtonTop - 1, 0, 0);
    row->setSpacing(0);
    for (const ToolButtonItem& item : buttons) {
        // The row's own spacing is 0, so this gap is the only space between two buttons.
        row->addSpacing(item.gapBefore);
        auto* button = new QToolButton(strip);
        button->setObjectName(QString::fromLatin1(item.name));
        // The command's action is set once the command table has made it.
        button->setProperty("command", QByteArray(item.command));
        button->setAutoRaise(true);  // flat
        button->setFixedSize(QString::fromLatin1(item.name) == QLatin1String("sbEditorMore")
                                 ? QSize(17, 22)
                                 : QSize(23, 22));
        button->setIconSize(QSize(16, 16));
        // A click leaves the keyboard focus where it was, for example in the editor.
        button->setFocusPolicy(Qt::NoFocus);
        row->addWidget(button);
    }
    row->addStretch(1);
    auto* column = new QVBoxLayout(strip);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    column->addLayout(row);
    // Keeps the button row at the top when the strip is higher than the row, as the unfolded
    // editor strip is.
    column->addStretch(1);
    return strip;
}

QWidget* TfrmMain::BuildProjectPane() {
    pnlProject_ = new QWidget;
    pnlProject_->setObjectName(QStringLiteral("pnlProject"));
    auto* layout = new QVBoxLayout(pnlProject_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnlProjectIcons_ = BuildToolStrip(pnlProject_, kProjectStrip, ToolButtons(kProjectStrip));
    pnlProjectIcons_->setFixedHeight(kStripHeight);
    layout->addWidget(pnlProjectIcons_);

    tvProject_ = new ProjectTreeView(pnlProject_);
    tvProject_->setObjectName(QStringLiteral("tvProject"));
    // Qt then shows no menu itself but emits customContextMenuRequested, so the menu depends on a
    // slot connected to that signal.
    tvProject_->setContextMenuPolicy(Qt::CustomContextMenu);
    QFont treeFont = tvProject_->font();
    treeFont.setPointSize(12);  // 16 pixels at the usual 96 dpi
    tvProject_->setFont(treeFont);
    layout->addWidget(tvProject_, 1);
    return pnlProject_;
}

QWidget* TfrmMain::BuildEditorTools() {
    pnlEditorIcons_ = BuildToolStrip(pnlEditor_, kEditorStrip, ToolButtons(kEditorStrip));
    // Margin and buttons take 3 + 22 pixels and the boxes 80, together 105, so both rows fit into
    // the 111.
    pnlEditorIcons_->setFixedHeight(111);  // unfolded in the design; start-up folds it
    // Found by object name: renaming the entry in the button table makes this null, and the button
    // also loses its narrower width in BuildToolStrip.
    sbEditorMore_ = pnlEditorIcons_->findChild<QToolButton*>(QStringLiteral("sbEditorMore"));

    gbEditorSearch_ = new QGroupBox(QStringLiteral("&Search"), pnlEditorIcons_);
    gbEditorSearch_->setObjectName(QStringLiteral("gbEditorSearch"));
    auto* search = leEditorSearch_ = new QLineEdit(gbEditorSearch_);
    search->setObjectName(QStringLiteral("leEditorSearch"));
    search->setToolTip(QStringLiteral("Search text\n\n") + kEscapesHint);
    // This button and the one of the replace list do not come from BuildToolStrip, so they get
    // their name, "command" property and the usual button settings by hand.
    auto* findDirect = new QToolButton(gbEditorSearch_);
    findDirect->setObjectName(QStringLiteral("sbEditorFindDirect"));
    findDirect->setProperty("command", QByteArray("sbEditorFindDirect"));
    auto* allPages = cbEditorAllPages_ =
        new QCheckBox(QStringLiteral("on all pages"), gbEditorSearch_);
    allPages->setObjectName(QStringLiteral("cbEditorAllPages"));
    allPages->setToolTip(QStringLiteral("Search over all pages"));
    auto* searchGrid = new QGridLayout(gbEditorSearch_);
    searchGrid->setContentsMargins(6, 2, 4, 2);
    searchGrid->setSpacing(2);
    searchGrid->addWidget(search, 0, 0);
    searchGrid->addWidget(findDirect, 0, 1);
    searchGrid->addWidget(allPages, 1, 0, 1, 2);

    gbEditorReplaceList_ = new QGroupBox(QStringLiteral("&Replace list"), pnlEditorIcons_);
    gbEditorReplaceList_->setObjectName(QStringLiteral("gbEditorReplaceList"));
    auto* replace = meEditorReplace_ = new QPlainTextEdit(gbEditorReplaceList_);
    replace->setObjectName(QStringLiteral("meEditorReplace"));
    // Each line is one "old=new" pair; wrapping would make a long pair look like two.
    replace->setLineWrapMode(QPlainTextEdit::NoWrap);
    replace->setToolTip(
        QStringLiteral("old text1=new text1\nold text2=new text2\nold text3=new text3\n\n") +
        kEscapesHint);
    auto* replaceList = new QToolButton(gbEditorReplaceList_);
    replaceList->setObjectName(QStringLiteral("sbEditorReplaceList"));
    replaceList->setProperty("command", QByteArray("sbEditorReplaceList"));
    auto* replaceRow = new QHBoxLayout(gbEditorReplaceList_);
    replaceRow->setContentsMargins(6, 2, 4, 2);
    replaceRow->setSpacing(4);
    replaceRow->addWidget(replace, 1);
    // Without the alignment the fixed-size button would be centred beside the higher text field.
    replaceRow->addWidget(replaceList, 0, Qt::AlignTop);

    for (QToolButton* button : {findDirect, replaceList}) {
        button->setAutoRaise(true);
        button->setFixedSize(23, 22);
        button->setIconSize(QSize(16, 16));
        button->setFocusPolicy(Qt::NoFocus);
    }
    // The two boxes below the button row, 218 wide each with 8 pixels between them.
    auto* boxes = new QHBoxLayout;
    boxes->setContentsMargins(1, 0, 0, 0);
    boxes->setSpacing(8);
    for (QGroupBox* box : {gbEditorSearch_, gbEditorReplaceList_}) {
        box->setFixedSize(218, 80);
        // The strip draws its frame in the text colour, which it dims; the boxes' captions and
        // the check box keep the normal text colour, or they would look disabled.
        QPalette palette = box->palette();
        // The Disabled group is left out, so it keeps the dimmed colour inherited from the strip.
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            palette.setColor(group, QPalette::WindowText,
                             QApplication::palette().color(group, QPalette::WindowText));
        }
        box->setPalette(palette);
        boxes->addWidget(box);
    }
    boxes->addStretch(1);
    // The cast is unchecked and holds only as long as BuildToolStrip gives the strip a
    // QVBoxLayout. Index 1 lies between the button row and the stretch, so the boxes come directly
    // below the buttons.
    auto* column = static_cast<QVBoxLayout*>(pnlEditorIcons_->layout());
    column->insertLayout(1, boxes);
    return pnlEditorIcons_;
}

// Stacks tool strip, editor and progress row; only the middle one has a stretch factor, so it
// takes up the height the others leave.
QWidget* TfrmMain::BuildEditorPane() {
    pnlEditor_ = new QWidget;
    pnlEditor_->setObjectName(QStringLiteral("pnlEditor"));
    auto* layout = new QVBoxLayout(pnlEditor_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(BuildEditorTools());

    seEditor_ = new SourceEditor(pnlEditor_);
    seEditor_->setObjectName(QStringLiteral("seEditor"));
    seEditor_->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* editorBox = new QVBoxLayout;
    editorBox->setContentsMargins(2, 2, 2, 2);  // two pixels space on every side
    // The editor and, beside it once shown, the preview pane.
    splEditorPreview_ = new QSplitter(Qt::Horizontal, pnlEditor_);
    splEditorPreview_->setObjectName(QStringLiteral("splEditorPreview"));
    // Dragging the handle cannot squeeze the editor or the preview to nothing; the preview goes
    // away only by being hidden.
    splEditorPreview_->setChildrenCollapsible(false);
    splEditorPreview_->addWidget(seEditor_);
    editorBox->addWidget(splEditorPreview_);
    layout->addLayout(editorBox, 1);

    pbEditor_ = new QProgressBar(pnlEditor_);
    pbEditor_->setObjectName(QStringLiteral("pbEditor"));
    pbEditor_->setFixedHeight(20);
    pbEditor_->setRange(0, 100);
    pbEditor_->setValue(0);
    pbEditor_->setTextVisible(false);
    // The cancel button beside the bar shows while Generate runs.
    sbGenerateCancel_ = new QToolButton(pnlEditor_);
    sbGenerateCancel_->setObjectName(QStringLiteral("sbGenerateCancel"));
    sbGenerateCancel_->setProperty("command", QByteArray("sbGenerateCancel"));
    sbGenerateCancel_->setAutoRaise(true);
    // As high as the progress bar, so the row keeps its height when the button appears.
    sbGenerateCancel_->setFixedSize(20, 20);
    sbGenerateCancel_->setIconSize(QSize(16, 16));
    sbGenerateCancel_->setFocusPolicy(Qt::NoFocus);
    // Qt shows child widgets together with their parent unless they were hidden explicitly. While
    // the button is hidden, the bar fills the whole row.
    sbGenerateCancel_->hide();
    auto* progressRow = new QHBoxLayout;
    progressRow->setContentsMargins(0, 0, 0, 0);
    progressRow->setSpacing(0);
    progressRow->addWidget(pbEditor_, 1);
    progressRow->addWidget(sbGenerateCancel_);
    layout->addLayout(progressRow);
    return pnlEditor_;
}

QWidget* TfrmMain::BuildLogPane() {
    pnlLog_ = new QWidget;
    pnlLog_->setObjectName(QStringLiteral("pnlLog"));
    pnlLog_->setAutoFillBackground(true);
    pnlLog_->setBackgroundRole(QPalette::Window);
    // An explicit minimum replaces the one the layout derives from its children, so the pane can
    // be narrowed to 37 pixels even though the check box caption no longer fits.
    pnlLog_->setMinimumWidth(37);
    auto* layout = new QVBoxLayout(pnlLog_);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->setSpacing(4);

    cbLogEnable_ = new QCheckBox(QStringLiteral("enable &log"), pnlLog_);
    cbLogEnable_->setObjectName(QStringLiteral("cbLogEnable"));
    cbLogEnable_->setFixedHeight(26);
    cbLogEnable_->setMinimumWidth(0);
    cbLogEnable_->setChecked(true);
    layout->addWidget(cbLogEnable_);

    meLog_ = new LogPane(pnlLog_);
    meLog_->setObjectName(QStringLiteral("meLog"));
    meLog_->setMinimumWidth(0);
    QPalette palette = meLog_->palette();
    // With all three groups set, the light red background stays the same when the window loses the
    // focus or the memo is disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, QColor(255, 229, 229));
    }
    meLog_->setPalette(palette);
    meLog_->setContextMenuPolicy(Qt::CustomContextMenu);
    // A disabled memo gets no mouse events; its pane offers the same context menu.
    pnlLog_->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(meLog_, 1);
    return pnlLog_;
}

// The first panel has a fixed width of 200 and the second takes the rest of the bar.
void TfrmMain::BuildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("sbVelko"));
    bar->setSizeGripEnabled(false);
    sbVelkoPanel0_ = new QLabel(QStringLiteral("- no file -"));
    sbVelkoPanel0_->setObjectName(QStringLiteral("sbVelkoPanel0"));
    sbVelkoPanel0_->setFixedWidth(200);
    sbVelkoPanel1_ = new QLabel(QStringLiteral("ok"));
    sbVelkoPanel1_->setObjectName(QStringLiteral("sbVelkoPanel1"));
    sbVelkoPanel1_->setMinimumWidth(1);
    // The label's text no longer counts for its width: a long message is cut off instead of
    // forcing the window wider.
    sbVelkoPanel1_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    for (QLabel* panel : {sbVelkoPanel0_, sbVelkoPanel1_}) {
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setFrameShadow(QFrame::Sunken);
        // Otherwise QLabel guesses the format, and a text that contains something like "<b>" could
        // be shown as rich text.
        panel->setTextFormat(Qt::PlainText);
    }
    // The labels were made without a parent; adding them hands them to the bar, which then owns
    // them.
    bar->addWidget(sbVelkoPanel0_);
    bar->addWidget(sbVelkoPanel1_, 1);
}

}  // namespace velko
