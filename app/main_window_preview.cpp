// The preview pane of the main window: shown and hidden by "Pre&view", fed by a worker thread
// from the editor's text about 120 ms after the last keystroke, following the tree selection and
// the caret, and opening the pages its links name.

#include <QFile>
#include <QSplitter>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <ctime>

#include "activity_log.h"
#include "file_io.h"
#include "main_window.h"
#include "preview_pane.h"
#include "preview_session.h"
#include "project_tree_view.h"
#include "source_editor.h"

namespace velko {

namespace {

constexpr int kDebounceMs = 120;
constexpr const char* kShownKey = "preview_shown";
constexpr const char* kWidthKey = "preview_width";
constexpr int kDefaultWidth = 300;

}  // namespace

bool TfrmMain::PreviewShown() const {
    return pnlPreview_ != nullptr && pnlPreview_->isVisibleTo(this);
}

void TfrmMain::miProjPreviewClick() {
    SetPreviewShown(!PreviewShown());
    StorePreviewInConfig();
}

void TfrmMain::SetPreviewShown(bool shown) {
    if (shown == PreviewShown()) return;
    if (!shown) {
        const QList<int> sizes = splEditorPreview_->sizes();
        if (sizes.size() == 2 && sizes[1] > 0)
            workbench_->SetConfigValue(kWidthKey, std::to_string(sizes[1]));
        pnlPreview_->hide();
        return;
    }
    if (pnlPreview_ == nullptr) {
        // WebEngine starts with the first pane shown: a window that never shows one never
        // starts it.
        pnlPreview_ = new PreviewPane(splEditorPreview_);
        pnlPreview_->setMinimumWidth(100);
        splEditorPreview_->addWidget(pnlPreview_);
        splEditorPreview_->setStretchFactor(0, 1);
        splEditorPreview_->setStretchFactor(1, 0);
        shownPage_ = std::make_unique<ShownPage>();
        saveRun_ = std::make_unique<SaveRun>();
        PreviewPane* pane = pnlPreview_;
        previewWorker_ = std::make_unique<PreviewWorker>(
            [pane](const PagePreviewRequest&, PagePreviewResult result) {
                QMetaObject::invokeMethod(
                    pane, [pane, result = std::move(result)] { pane->ShowResult(result); },
                    Qt::QueuedConnection);
            });
        previewDebounce_ = new QTimer(this);
        previewDebounce_->setSingleShot(true);
        previewDebounce_->setTimerType(Qt::PreciseTimer);
        previewDebounce_->setInterval(kDebounceMs);
        connect(previewDebounce_, &QTimer::timeout, this, &TfrmMain::RequestPreview);
        connect(pnlPreview_, &PreviewPane::InternalLinkClicked, this, &TfrmMain::OpenPreviewLink);
        connect(pnlPreview_, &PreviewPane::ExternalLinkClicked, this, [this](const QString& url) {
            workbench_->Programs().StartBrowser(url.toStdString());
        });
        connect(seEditor_, &QsciScintilla::textChanged, this, [this] {
            typedSinceCaret_ = true;
            SchedulePreview();
        });
        connect(seEditor_, &QsciScintilla::cursorPositionChanged, this,
                [this](int, int) { PreviewCaretMoved(); });
        connect(pnlPreview_, &PreviewPane::PageShown, this, [this] {
            // A new page (not an update of the one shown) starts where the caret is.
            if (previewCaretLine_ < 0) PreviewCaretMoved();
            if (!previewTrace_.isEmpty()) TracePreview();
        });
    }
    const std::string width = workbench_->Settings().configList.Value(kWidthKey);
    // Without a remembered width the pane takes nearly half of the editor's place.
    int paneWidth = std::max(kDefaultWidth, splEditorPreview_->width() * 9 / 20);
    try {
        if (!width.empty()) paneWidth = std::max(100, std::stoi(width));
    } catch (const std::exception&) {
    }
    pnlPreview_->show();
    // The sizes once the window has its own (at start-up it is not laid out yet).
    QTimer::singleShot(0, this, [this, paneWidth] {
        const int total = splEditorPreview_->width();
        if (total > paneWidth + 100) splEditorPreview_->setSizes({total - paneWidth, paneWidth});
    });
    previewWorker_->Invalidate();
    RequestPreview();
}

void TfrmMain::TracePreview() {
    QWebEnginePage* page = pnlPreview_->View()->page();
    const QPoint origin = pnlPreview_->View()->mapToGlobal(QPoint(0, 0));
    const NodeId selected = tvProject_->SelectedNode();
    const QString head = QStringLiteral("shown %1 error=%2 selected=%3 x=%4 y=%5 w=%6 h=%7")
                             .arg(pnlPreview_->OutputName())
                             .arg(pnlPreview_->ShowsError() ? 1 : 0)
                             .arg(QString::fromStdString(workbench_->Tree().IsValid(selected)
                                                             ? workbench_->Tree().Text(selected)
                                                             : std::string("-")))
                             .arg(origin.x())
                             .arg(origin.y())
                             .arg(pnlPreview_->View()->width())
                             .arg(pnlPreview_->View()->height());
    const QString path = previewTrace_;
    page->runJavaScript(QStringLiteral("window.scrollY"), [page, head, path](const QVariant& y) {
        page->toPlainText([head, path, y](const QString& text) {
            QFile file(path);
            if (!file.open(QIODevice::Append)) return;
            QString line = head + QStringLiteral(" scroll=%1 text=").arg(qRound(y.toDouble()));
            // The start and the end of the text: enough to tell the page and the edit.
            QString flat = QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
            if (flat.size() > 160) flat = flat.left(60) + QStringLiteral(" ... ") + flat.right(80);
            line += flat;
            file.write(line.toUtf8() + "\n");
        });
    });
}

void TfrmMain::RestorePreviewFromConfig() {
    if (workbench_->Settings().configList.Value(kShownKey) == "1") SetPreviewShown(true);
}

void TfrmMain::StorePreviewInConfig() {
    // A window whose pane was never shown leaves velko.config as it was.
    if (pnlPreview_ == nullptr) return;
    workbench_->SetConfigValue(kShownKey, PreviewShown() ? "1" : "0");
    if (PreviewShown()) {
        const QList<int> sizes = splEditorPreview_->sizes();
        if (sizes.size() == 2 && sizes[1] > 0)
            workbench_->SetConfigValue(kWidthKey, std::to_string(sizes[1]));
    }
}

void TfrmMain::SchedulePreview() {
    if (PreviewShown()) previewDebounce_->start();
}

void TfrmMain::RequestPreview() {
    if (!PreviewShown() || !workbench_->State().projectOpen) return;
    const PageTree& tree = workbench_->Tree();
    const NodeId page = shownPage_->Follow(tree, tvProject_->SelectedNode());
    if (page == kNoNode) return;
    const std::string& current = workbench_->CurrentFile();
    const std::string path =
        current == ActivityLog::kNoFile ? std::string() : workbench_->PageFilePath(current);
    previewWorker_->Request(MakePreviewRequest(workbench_->CurrentProject(), workbench_->RepoDir(),
                                               page, path, seEditor_->Text(), seEditor_->Modified(),
                                               std::time(nullptr)));
}

void TfrmMain::PreviewCaretMoved() {
    if (!PreviewShown()) return;
    const int line = seEditor_->CaretLine();
    const bool typed = std::exchange(typedSinceCaret_, false);
    if (line == previewCaretLine_ || typed) {
        previewCaretLine_ = line;
        return;
    }
    previewCaretLine_ = line;
    pnlPreview_->ScrollToShare(CaretShare(line, seEditor_->lines()));
}

void TfrmMain::OpenPreviewLink(const QString& outputName) {
    const NodeId node = NodeForOutput(workbench_->Tree(), outputName.toStdString());
    if (node == kNoNode) {
        workbench_->Log(1, "preview: no page of the tree is " + outputName.toStdString());
        return;
    }
    // As a selection change and an opening from the tree do: the page in the editor is saved
    // first, then the linked one opens.
    const bool wasModified = seEditor_->Modified();
    tvProject_->SelectNode(node);
    workbench_->OpenSelectedPage();
    if (wasModified && !seEditor_->Modified()) previewWorker_->Invalidate();
    previewCaretLine_ = -1;
    RequestPreview();
}

void TfrmMain::miEditSaveClick() {
    const std::string saved = workbench_->CurrentFile();
    workbench_->miEditSaveMenuClick();
    if (!PreviewShown() || !workbench_->State().projectOpen || seEditor_->Modified()) return;
    // The saved page's output is written at once from the page made in memory (what the run
    // writes too); the incremental run then brings the rest of the output directory up to date.
    // A run still going is not waited for: another one follows it, so no save is lost.
    const PageTree& tree = workbench_->Tree();
    for (NodeId id = tree.First(); id != kNoNode; id = tree.Next(id)) {
        if (tree.Text(id) != saved || !IsPageNode(tree, id)) continue;
        WritePreviewedPage(previewWorker_->GenerateNow(
            MakePreviewRequest(workbench_->CurrentProject(), workbench_->RepoDir(), id,
                               std::string(), std::string(), false, std::time(nullptr))));
        break;
    }
    GenerationInput input;
    input.projectDir = workbench_->ProjectDir();
    input.tree = tree;
    input.preferences = workbench_->Preferences();
    input.repoDir = workbench_->RepoDir();
    input.generationTime = std::time(nullptr);
    input.startTimeNs = RealTimeNs();
    input.format = FormatSettings::FromProcessLocale();
    input.incremental = true;
    saveRun_->Start(std::move(input));
}

void TfrmMain::FinishPreviewWork() {
    if (previewDebounce_ != nullptr && previewDebounce_->isActive()) {
        previewDebounce_->stop();
        RequestPreview();
    }
    if (saveRun_) {
        const SaveRun::Outcome outcome = saveRun_->Wait();
        lastSaveRunMs_ = outcome.ok ? outcome.milliseconds : -1;
    }
    if (previewWorker_) previewWorker_->WaitIdle();
}

}  // namespace velko
