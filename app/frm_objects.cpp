/*
 * Lets the user pick a file from the directory of an object kind, with a picture preview and a
 * file manager to work on the files. Control runs from the kind to the directory to the file list:
 * cbObjectChange resolves the directory, SetDirectory stores it, ReadFileList fills the list, and
 * a selection change draws the preview. Starting a file manager disables the dialog's controls
 * while a timer polls for its end, after which the list is read again. The directory "none" stands
 * for having no directory, and the methods that would use one test for it.
 */
#include "frm_objects.h"

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cerrno>
#include <cstring>

#include "object_picker.h"
#include "start_program.h"

namespace velko {

namespace {

constexpr int kPreviewBox = 90;
// How often a running file manager is asked whether it has ended.
constexpr int kPollMs = 100;

// For display only: a name that is no valid text may not survive the conversion, so files are
// opened and returned by their original bytes.
QString DisplayName(const std::string& bytes) {
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

// The reader for a preview, by the file's extension, whatever the file holds.
QByteArray ReaderFormat(PreviewFormat format) {
    switch (format) {
        case PreviewFormat::Png:
            return "png";
        case PreviewFormat::Pnm:
            return "ppm";  // reads every portable anymap, P1 to P6
        case PreviewFormat::Jpeg:
            return "jpeg";
        case PreviewFormat::Gif:
            return "gif";
        case PreviewFormat::None:
            break;
    }
    return {};
}

// Decodes the picture at `path` (bytes, opened as they are, so names that are no valid text
// still open). A null image and the reason when it cannot be read.
QImage ReadPicture(const std::string& path, PreviewFormat format, QString& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return {};
    }
    QFile file;
    // Once this succeeds the QFile owns the descriptor and closes it on every return; when it
    // fails the descriptor is closed by hand.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        error = file.errorString();
        return {};
    }
    QImageReader reader(&file, ReaderFormat(format));
    // With detection on, the reader would also try other formats by content; off, a file whose
    // content does not match its extension yields an error.
    reader.setAutoDetectImageFormat(false);
    QImage image = reader.read();
    if (image.isNull()) error = reader.errorString();
    return image;
}

}  // namespace

TfrmObjects::TfrmObjects(QWidget* parent) : ScreenCenteredDialog(parent) {
    setObjectName(QStringLiteral("frmObjects"));
    setWindowTitle(QStringLiteral("Objects"));
    setSizeGripEnabled(true);

    auto* pnObject = new QWidget(this);
    pnObject->setObjectName(QStringLiteral("pnObject"));
    pnObject->setMinimumHeight(40);
    sbRefresh_ = new QToolButton(pnObject);
    sbRefresh_->setObjectName(QStringLiteral("sbRefresh"));
    sbRefresh_->setText(QString::fromUtf8("\U0001F504"));
    // Where the font cannot draw the arrows, the style's reload picture stands in for them.
    if (!sbRefresh_->fontMetrics().inFontUcs4(0x1F504))
        sbRefresh_->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    sbRefresh_->setMinimumSize(23, 22);
    cbObject_ = new QComboBox(pnObject);
    cbObject_->setObjectName(QStringLiteral("cbObject"));
    cbObject_->setEditable(false);
    auto* top = new QHBoxLayout(pnObject);
    top->setContentsMargins(8, 7, 8, 7);
    top->setSpacing(9);
    top->addWidget(sbRefresh_);
    top->addWidget(cbObject_, 1);

    flbObjects_ = new QListWidget(this);
    flbObjects_->setObjectName(QStringLiteral("flbObjects"));
    flbObjects_->setSelectionMode(QAbstractItemView::SingleSelection);

    auto* listColumn = new QVBoxLayout;
    listColumn->setSpacing(0);
    listColumn->addWidget(flbObjects_, 1);
    listColumn->addWidget(BuildWaitingPanel());
    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    body->addLayout(listColumn, 1);
    body->addWidget(BuildButtonPanel());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(pnObject);
    column->addLayout(body, 1);

    connect(sbRefresh_, &QToolButton::clicked, this, &TfrmObjects::sbRefreshClick);
    connect(cbObject_, &QComboBox::currentIndexChanged, this, &TfrmObjects::cbObjectChange);
    // Every change of the selection, by keys or by a click (a click moves the current row
    // before it selects it).
    connect(flbObjects_, &QListWidget::itemSelectionChanged, this, &TfrmObjects::flbObjectsChange);
    // These buttons are created inside BuildButtonPanel and BuildWaitingPanel, so both must have
    // run before the connections are made.
    connect(btExplore_, &QPushButton::clicked, this, &TfrmObjects::btExploreClick);
    connect(bnOpen_, &QPushButton::clicked, this, &TfrmObjects::bnOpenClick);
    connect(bnHelpObjects_, &QPushButton::clicked, this, [this] {
        if (onHelp) onHelp();
    });
    connect(btAbort_, &QPushButton::clicked, this, &QDialog::reject);
    connect(btInsertOk_, &QPushButton::clicked, this, &QDialog::accept);
    connect(btStopWaiting_, &QPushButton::clicked, this, &TfrmObjects::btStopWaitingClick);

    // Defaults for starting a program and asking about its end; being std::function members, they
    // can be replaced without changing the waiting logic.
    startProgram = [](const std::string& program, const std::string& argument,
                      const std::string& workingDir) {
        return StartChildQuietly(program, argument, workingDir);
    };
    programEnded = [](int id) { return ChildEnded(id); };
    poll_ = new QTimer(this);
    poll_->setInterval(kPollMs);
    connect(poll_, &QTimer::timeout, this, &TfrmObjects::PollPrograms);

    resize(371, 537);
}

QWidget* TfrmObjects::BuildWaitingPanel() {
    pnWaiting_ = new QFrame(this);
    pnWaiting_->setObjectName(QStringLiteral("pnWaiting"));
    lbWaiting_ = new QLabel(QStringLiteral("Waiting for the file manager …"), pnWaiting_);
    lbWaiting_->setObjectName(QStringLiteral("lbWaiting"));
    lbWaiting_->setWordWrap(true);
    btStopWaiting_ = MakeDialogButton(pnWaiting_, "btStopWaiting", QStringLiteral("Stop &waiting"));
    auto* row = new QHBoxLayout(pnWaiting_);
    row->setContentsMargins(8, 6, 8, 6);
    row->addWidget(lbWaiting_, 1);
    row->addWidget(btStopWaiting_);
    // Hidden until SetWaiting shows it for a running file manager.
    pnWaiting_->hide();
    return pnWaiting_;
}

QFrame* TfrmObjects::BuildButtonPanel() {
    auto* pnButtons = new QFrame(this);
    pnButtons->setObjectName(QStringLiteral("pnButtons"));
    pnButtons->setFrameShape(QFrame::Box);
    pnButtons->setMinimumWidth(107);

    imagePreview_ = new QLabel(pnButtons);
    imagePreview_->setObjectName(QStringLiteral("ImagePreview"));
    imagePreview_->setFixedSize(kPreviewBox, kPreviewBox);
    imagePreview_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    btNew_ = MakeDialogButton(pnButtons, "btNew", QStringLiteral("&New"));
    btNew_->setEnabled(false);
    btExplore_ = MakeDialogButton(pnButtons, "btExplore", QStringLiteral("&Explore"));
    bnOpen_ = MakeDialogButton(pnButtons, "bnOpen", QStringLiteral("&Open"));
    bnHelpObjects_ = MakeDialogButton(pnButtons, "bnHelpObjects", QStringLiteral("&Help"));
    btAbort_ = MakeDialogButton(pnButtons, "btAbort", QStringLiteral("&Abort"));
    btInsertOk_ = MakeDialogButton(pnButtons, "btInsertOk", QStringLiteral("&Insert"));
    btInsertOk_->setDefault(true);

    auto* buttons = new QVBoxLayout(pnButtons);
    buttons->setContentsMargins(8, 8, 8, 8);
    buttons->setSpacing(7);
    buttons->addWidget(imagePreview_, 0, Qt::AlignHCenter);
    for (QPushButton* b : {btNew_, btExplore_, bnOpen_}) buttons->addWidget(b);
    buttons->addStretch(1);  // help, abort and insert stay at the bottom
    buttons->addWidget(bnHelpObjects_);
    buttons->addWidget(btAbort_);
    buttons->addWidget(btInsertOk_);
    return pnButtons;
}

void TfrmObjects::SetKinds(const std::vector<std::string>& lines, const std::string& projectDir) {
    kinds_ = lines;
    projectDir_ = projectDir;
    {
        // Clearing and filling the box changes its current index, which would run cbObjectChange,
        // with its directory creation and error box, in the middle of the update. Signals are held
        // back and the slot is called once at the end.
        const QSignalBlocker blocker(cbObject_);
        cbObject_->clear();
        for (const std::string& line : kinds_) cbObject_->addItem(QString::fromUtf8(line));
        cbObject_->setCurrentIndex(kinds_.empty() ? -1 : 0);
    }
    cbObjectChange();
}

// Also called directly by SetKinds, so it goes by the box's current index and needs no signal
// argument.
void TfrmObjects::cbObjectChange() {
    const int index = cbObject_->currentIndex();
    // No kind (an empty objects.list): no directory, no files, nothing to explore.
    if (index < 0 || index >= int(kinds_.size())) {
        SetDirectory("none");
        return;
    }
    const std::string value = ObjectKindDirectory(kinds_[index]);
    if (value.empty()) {
        SetDirectory("none");
        return;
    }
    // The kind's directory value is resolved against the project directory last given to SetKinds,
    // so that must be set before this runs.
    const std::filesystem::path dir = ResolveObjectDirectory(projectDir_, value);
    if (!EnsureObjectDirectory(dir)) {
        QMessageBox::critical(
            this, windowTitle(),
            QStringLiteral("Cannot make the directory %1.").arg(DisplayName(dir.string())));
    }
    SetDirectory(dir.string());
}

void TfrmObjects::SetDirectory(const std::string& directory) {
    directory_ = directory;
    {
        // The list is emptied before ReadFileList looks for a selection to keep. Otherwise a
        // selected "a.png" of the old directory would select a file of the same name in the new
        // one, with no preview drawn.
        const QSignalBlocker blocker(flbObjects_);
        flbObjects_->clear();
    }
    imagePreview_->clear();
    ReadFileList();
}

void TfrmObjects::ReadFileList() {
    // Copied before clear() deletes the items, so the same file can be selected again below.
    const std::optional<std::string> selected = SelectedFile();
    // With signals blocked, selecting the file again does not run flbObjectsChange: a preview
    // already shown stays and the picture is not decoded again.
    const QSignalBlocker blocker(flbObjects_);
    flbObjects_->clear();
    if (directory_ == "none") return;
    bool kept = false;
    for (const std::string& name : ListObjectFiles(directory_)) {
        auto* item = new QListWidgetItem(DisplayName(name), flbObjects_);
        // The item's text may be a lossy rendering of the name, so the exact bytes travel with it
        // for SelectedFile and SelectFile.
        item->setData(Qt::UserRole, QByteArray::fromStdString(name));
        if (selected && name == *selected) {
            flbObjects_->setCurrentItem(item);
            kept = true;
        }
    }
    if (!kept) imagePreview_->clear();  // the previewed file is gone
}

void TfrmObjects::sbRefreshClick() {
    ReadFileList();
}

std::optional<std::string> TfrmObjects::SelectedFile() const {
    const QListWidgetItem* item = flbObjects_->currentItem();
    // The current item need not be selected: a click moves the current row first, and a row can be
    // current without being selected.
    if (!item || !item->isSelected()) return std::nullopt;
    return item->data(Qt::UserRole).toByteArray().toStdString();
}

bool TfrmObjects::SelectFile(const std::string& fileName) {
    const QByteArray bytes = QByteArray::fromStdString(fileName);
    for (int row = 0; row < flbObjects_->count(); ++row) {
        if (flbObjects_->item(row)->data(Qt::UserRole).toByteArray() == bytes) {
            // Signals are not blocked here, so a change of selection draws the preview as a click
            // would. An unknown name leaves the selection alone.
            flbObjects_->setCurrentRow(row);
            return true;
        }
    }
    return false;
}

void TfrmObjects::flbObjectsChange() {
    // Cleared first, so a file without a preview format, or one that fails to load, does not leave
    // the previous picture standing.
    imagePreview_->clear();
    if (const std::optional<std::string> name = SelectedFile()) ShowPreview(*name);
}

void TfrmObjects::ShowPreview(const std::string& fileName) {
    const PreviewFormat format = PreviewFormatFor(fileName);
    if (format == PreviewFormat::None) return;
    const std::string path = directory_ + "/" + fileName;
    QString error;
    const QImage image = ReadPicture(path, format, error);
    if (image.isNull()) {
        QMessageBox::critical(
            this, windowTitle(),
            QStringLiteral("Cannot show the picture %1: %2.").arg(DisplayName(path), error));
        return;
    }
    const PreviewSize size =
        PreviewSizeFor(image.width(), image.height(), kPreviewBox, kPreviewBox);
    // PreviewSizeFor has already settled both sides, so the scaling takes them exactly and works
    // out no ratio of its own.
    imagePreview_->setPixmap(QPixmap::fromImage(
        image.scaled(size.width, size.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

void TfrmObjects::btExploreClick() {
    if (directory_ == "none") return;
    // The empty argument names no file; the current directory is still passed on as the working
    // directory.
    RunFileManager("");
}

void TfrmObjects::bnOpenClick() {
    if (const std::optional<std::string> name = SelectedFile()) RunFileManager(*name);
}

// Starts the file manager and puts the dialog into waiting. Nothing happens without a program or
// while a wait is already on, so at most one program is waited for at a time.
void TfrmObjects::RunFileManager(const std::string& argument) {
    const std::string program = fileManager ? fileManager() : std::string();
    if (program.empty() || !startProgram || Waiting()) return;
    // The chooser may replace both the program and its argument; without one they are used as
    // given.
    const ProgramRun run = chooseFileManager ? chooseFileManager(program, argument, directory_)
                                             : ProgramRun{program, argument};
    // A file manager that cannot start is ignored.
    const int id = startProgram(run.program, run.argument, directory_);
    if (id < 0) return;
    // running_ can hold more than the awaited program, because one whose wait was stopped stays in
    // it until it ends.
    running_.push_back(id);
    SetWaiting(id);
    poll_->start();
}

// Takes the id of the program to wait for, or -1 to end the wait, and brings the controls into
// line with it.
void TfrmObjects::SetWaiting(int id) {
    waitingFor_ = id;
    const bool waiting = Waiting();
    // Disabled controls drop what is typed or clicked meanwhile; only the stop button takes
    // input.
    for (QWidget* control :
         std::initializer_list<QWidget*>{sbRefresh_, cbObject_, flbObjects_, btExplore_, bnOpen_,
                                         bnHelpObjects_, btAbort_, btInsertOk_}) {
        control->setEnabled(!waiting);
    }
    pnWaiting_->setVisible(waiting);
    if (waiting) {
        // Focus moves only after the controls were switched, since Qt gives none to a disabled
        // widget.
        btStopWaiting_->setFocus(Qt::OtherFocusReason);
    } else {
        flbObjects_->setFocus(Qt::OtherFocusReason);
    }
}

void TfrmObjects::btStopWaitingClick() {
    if (!Waiting()) return;
    // Only the wait ends: the program runs on and stays in running_, so the list is read once more
    // when it closes.
    SetWaiting(-1);
    ReadFileList();
}

// Drops ended programs from running_. If the wait for program 7 was stopped and 8 is now awaited,
// the end of 7 refreshes the list but leaves the dialog waiting for 8.
void TfrmObjects::PollPrograms() {
    bool ended = false;
    for (auto it = running_.begin(); it != running_.end();) {
        if (programEnded && !programEnded(*it)) {
            ++it;
            continue;
        }
        if (*it == waitingFor_) SetWaiting(-1);
        // erase() returns the element after the removed one, so the loop must not advance the
        // iterator itself.
        it = running_.erase(it);
        ended = true;
    }
    if (running_.empty()) poll_->stop();
    // One reading serves however many programs ended in this round.
    if (ended) ReadFileList();
}

void TfrmObjects::reject() {
    // Closing the window through its frame reaches reject() as well, so it is held off in the same
    // way.
    if (Waiting()) return;  // an Esc typed while waiting is dropped
    QDialog::reject();
}

// Nothing is reset here: the kind, directory and selection are those left by SetKinds or an
// earlier showing.
std::optional<ObjectChoice> TfrmObjects::Choose() {
    cbObject_->setFocus();
    if (exec() != QDialog::Accepted) return std::nullopt;
    std::optional<std::string> name = SelectedFile();
    // Accepting with no file selected gives the caller the same empty result as aborting.
    if (!name) return std::nullopt;
    return ObjectChoice{directory_, std::move(*name)};
}

}  // namespace velko
