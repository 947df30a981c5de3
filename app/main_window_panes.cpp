// The panes of the main window: project pane with tree, editor pane with its tool strip, log
// pane and status bar.

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "main_window.h"
#include "project_tree_view.h"
#include "source_editor.h"

namespace velko {
namespace {

constexpr int kStripHeight = 31;
constexpr int kButtonTop = 4;
const QString kEscapesHelp =
    QStringLiteral("(\\:→=, \\b→#8, \\t→#9, \\n→#10, \\f→#12, \\r→#13, \\\\→\\)");

// A tool strip: single border, no bevel, window background colour.
QFrame* MakeStrip(QWidget* parent, const char* name) {
    auto* strip = new QFrame(parent);
    strip->setObjectName(QString::fromLatin1(name));
    strip->setFrameShape(QFrame::Box);
    strip->setFrameShadow(QFrame::Plain);
    strip->setLineWidth(1);
    QPalette palette = strip->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Mid));
    strip->setPalette(palette);
    strip->setAutoFillBackground(true);
    strip->setBackgroundRole(QPalette::Window);
    return strip;
}

}  // namespace

QIcon ThemeIcon(const char* name) {
    const QString themeName = QString::fromLatin1(name);
    if (QIcon::hasThemeIcon(themeName)) return QIcon::fromTheme(themeName);
    const QString symbolic = themeName + QStringLiteral("-symbolic");
    if (QIcon::hasThemeIcon(symbolic)) return QIcon::fromTheme(symbolic);
    return QIcon(QStringLiteral(":/icons/") + themeName + QStringLiteral(".svg"));
}

QToolButton* TfrmMain::AddToolButton(QWidget* strip, const char* name, int left, const char* icon,
                                     const char* toolTip) {
    auto* button = new QToolButton(strip);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoRaise(true);  // flat
    button->setGeometry(left, kButtonTop, 23, 22);
    button->setIconSize(QSize(16, 16));
    button->setIcon(ThemeIcon(icon));
    button->setToolTip(QString::fromUtf8(toolTip));
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QWidget* TfrmMain::BuildProjectPane() {
    pnlProject_ = new QWidget;
    pnlProject_->setObjectName(QStringLiteral("pnlProject"));
    auto* layout = new QVBoxLayout(pnlProject_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnlProjectIcons_ = MakeStrip(pnlProject_, "pnlProjectIcons");
    pnlProjectIcons_->setFixedHeight(kStripHeight);
    AddToolButton(pnlProjectIcons_, "sbProjectOpen", 6, "document-open", "change project");
    AddToolButton(pnlProjectIcons_, "sbProjectGenerate", 30, "system-run", "generate");
    AddToolButton(pnlProjectIcons_, "sbProjectShow", 54, "web-browser", "show HTML");
    AddToolButton(pnlProjectIcons_, "sbProjectRenameEntry", 86, "edit-rename", "rename");
    AddToolButton(pnlProjectIcons_, "sbProjectInsertEntry", 112, "list-add", "insert");
    AddToolButton(pnlProjectIcons_, "sbProjectDeleteEntry", 134, "list-remove", "delete");
    AddToolButton(pnlProjectIcons_, "sbProjectEntryUp", 166, "go-up", "up");
    AddToolButton(pnlProjectIcons_, "sbProjectEntryDown", 190, "go-down", "down");
    AddToolButton(pnlProjectIcons_, "sbProjectEntryParent", 214, "go-previous", "parent");
    AddToolButton(pnlProjectIcons_, "sbProjectEntryChild", 238, "go-next", "child");
    layout->addWidget(pnlProjectIcons_);

    tvProject_ = new ProjectTreeWidget(pnlProject_);
    tvProject_->setObjectName(QStringLiteral("tvProject"));
    tvProject_->setHeaderHidden(true);
    tvProject_->setColumnCount(1);
    tvProject_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvProject_->setSelectionMode(QAbstractItemView::SingleSelection);
    tvProject_->setExpandsOnDoubleClick(false);
    tvProject_->setRootIsDecorated(true);
    tvProject_->setUniformRowHeights(false);
    tvProject_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    tvProject_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    tvProject_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tvProject_->header()->setStretchLastSection(false);
    tvProject_->setContextMenuPolicy(Qt::CustomContextMenu);
    QFont treeFont = tvProject_->font();
    treeFont.setPointSize(12);  // 16 pixels at the usual 96 dpi
    tvProject_->setFont(treeFont);
    // The selection is hidden while the tree has no focus.
    QPalette palette = tvProject_->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Active, QPalette::Base));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::Text));
    tvProject_->setPalette(palette);
    layout->addWidget(tvProject_, 1);
    return pnlProject_;
}

QWidget* TfrmMain::BuildEditorTools() {
    pnlEditorIcons_ = MakeStrip(pnlEditor_, "pnlEditorIcons");
    pnlEditorIcons_->setFixedHeight(111);  // unfolded in the design; start-up folds it

    sbEditorMore_ = new QToolButton(pnlEditorIcons_);
    sbEditorMore_->setObjectName(QStringLiteral("sbEditorMore"));
    sbEditorMore_->setAutoRaise(true);
    sbEditorMore_->setGeometry(2, kButtonTop, 17, 22);
    sbEditorMore_->setText(QStringLiteral("⇱"));
    sbEditorMore_->setToolTip(QStringLiteral("show more options ..."));
    sbEditorMore_->setFocusPolicy(Qt::NoFocus);
    AddToolButton(pnlEditorIcons_, "sbEditorCut", 32, "edit-cut", "cut");
    AddToolButton(pnlEditorIcons_, "sbEditorCopy", 54, "edit-copy", "copy");
    AddToolButton(pnlEditorIcons_, "sbEditorPaste", 76, "edit-paste", "paste");
    AddToolButton(pnlEditorIcons_, "sbEditorFind", 112, "edit-find", "search ...");
    AddToolButton(pnlEditorIcons_, "sbEditorReplace", 136, "edit-find-replace", "replace ...");
    AddToolButton(pnlEditorIcons_, "sbEditorColor", 176, "color-select", "insert Color ...");
    AddToolButton(pnlEditorIcons_, "sbEditorObject", 200, "insert-image",
                  "insert Object (Image,Table,…) ...");
    AddToolButton(pnlEditorIcons_, "sbEditorInternalLink", 224, "insert-link",
                  "internal link to page selected in project tree");

    gbEditorSearch_ = new QGroupBox(QStringLiteral("&Search"), pnlEditorIcons_);
    gbEditorSearch_->setObjectName(QStringLiteral("gbEditorSearch"));
    gbEditorSearch_->setGeometry(2, 30, 218, 80);
    auto* search = new QLineEdit(gbEditorSearch_);
    search->setObjectName(QStringLiteral("leEditorSearch"));
    search->setGeometry(6, 22, 184, 24);
    search->setToolTip(QStringLiteral("Search text\n\n") + kEscapesHelp);
    auto* findDirect =
        AddToolButton(gbEditorSearch_, "sbEditorFindDirect", 192, "edit-find", "Start search");
    findDirect->move(192, 23);
    auto* allPages = new QCheckBox(QStringLiteral("on all pages"), gbEditorSearch_);
    allPages->setObjectName(QStringLiteral("cbEditorAllPages"));
    allPages->setGeometry(6, 50, 200, 24);
    allPages->setToolTip(QStringLiteral("Search over all pages"));

    gbEditorReplaceList_ = new QGroupBox(QStringLiteral("&Replace list"), pnlEditorIcons_);
    gbEditorReplaceList_->setObjectName(QStringLiteral("gbEditorReplaceList"));
    gbEditorReplaceList_->setGeometry(228, 30, 218, 80);
    auto* replace = new QPlainTextEdit(gbEditorReplaceList_);
    replace->setObjectName(QStringLiteral("meEditorReplace"));
    replace->setGeometry(6, 20, 176, 56);
    replace->setLineWrapMode(QPlainTextEdit::NoWrap);
    replace->setToolTip(
        QStringLiteral("old text1=new text1\nold text2=new text2\nold text3=new text3\n\n") +
        kEscapesHelp);
    auto* replaceList = AddToolButton(gbEditorReplaceList_, "sbEditorReplaceList", 188,
                                      "edit-find-replace", "Start replace");
    replaceList->move(188, 22);
    return pnlEditorIcons_;
}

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
    editorBox->addWidget(seEditor_);
    layout->addLayout(editorBox, 1);

    pbEditor_ = new QProgressBar(pnlEditor_);
    pbEditor_->setObjectName(QStringLiteral("pbEditor"));
    pbEditor_->setFixedHeight(20);
    pbEditor_->setRange(0, 100);
    pbEditor_->setValue(0);
    pbEditor_->setTextVisible(false);
    layout->addWidget(pbEditor_);
    return pnlEditor_;
}

QWidget* TfrmMain::BuildLogPane() {
    pnlLog_ = new QWidget;
    pnlLog_->setObjectName(QStringLiteral("pnlLog"));
    pnlLog_->setAutoFillBackground(true);
    pnlLog_->setBackgroundRole(QPalette::Window);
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

    meLog_ = new QPlainTextEdit(pnlLog_);
    meLog_->setObjectName(QStringLiteral("meLog"));
    meLog_->setReadOnly(true);
    meLog_->setLineWrapMode(QPlainTextEdit::NoWrap);
    meLog_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    meLog_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    meLog_->setMinimumWidth(0);
    QPalette palette = meLog_->palette();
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
    sbVelkoPanel1_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    for (QLabel* panel : {sbVelkoPanel0_, sbVelkoPanel1_}) {
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setTextFormat(Qt::PlainText);
    }
    bar->addWidget(sbVelkoPanel0_);
    bar->addWidget(sbVelkoPanel1_, 1);
}

}  // namespace velko
