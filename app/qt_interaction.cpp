/*
 * Puts the application's questions, messages and choosers on screen as Qt dialogs, and deletes
 * files by way of the trash. Strings arrive as bytes, become QString for Qt and go back as bytes:
 * shown texts are UTF-8, while paths use the system's file-name encoding, so the two conversions
 * must not be swapped. A cancelled chooser gives an empty optional. The help, insert and object
 * windows are plain pointers set from outside and may be null, so they are tested before use.
 */
#include "qt_interaction.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QString>

#include "frm_help.h"
#include "frm_insert.h"
#include "frm_objects.h"
#include "qt_text.h"

namespace velko {

namespace {

// Read on each call, so a changed application name shows in the next box. The fixed name stands in
// only when Qt reports an empty one.
QString Title() {
    QString name = QApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("Velko") : name;
}

// File names are bytes: they go to and come from Qt through the system's file-name encoding.
QString FileName(const std::string& name) {
    return QFile::decodeName(ToByteArray(name));
}
// The argument's type picks the direction: this overload goes from Qt to bytes, the one above from
// bytes to Qt.
std::string FileName(const QString& name) {
    return ToStdString(QFile::encodeName(name));
}

}  // namespace

// No is the default button, so a hasty Enter gives false. Only a click on Yes or its keyboard
// equivalent gives true; closing the box counts as No.
bool QtInteraction::AskYesNo(const std::string& caption, const std::string& text) {
    return QMessageBox::question(parent_, ToQString(caption), ToQString(text),
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

// Differs from AskYesNo only in the default button: Enter gives true here, while Esc still gives
// false.
bool QtInteraction::AskYesNoDefaultYes(const std::string& caption, const std::string& text) {
    return QMessageBox::question(parent_, ToQString(caption), ToQString(text),
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::Yes) == QMessageBox::Yes;
}

void QtInteraction::ShowMessage(const std::string& text) {
    QMessageBox::information(parent_, Title(), ToQString(text));
}

void QtInteraction::ShowError(const std::string& text) {
    QMessageBox::critical(parent_, Title(), ToQString(text));
}

std::optional<std::string> QtInteraction::ChooseDirectory(const std::string& startDir) {
    QFileDialog dialog(parent_, QString(), FileName(startDir));
    dialog.setObjectName(QStringLiteral("dlgSelDir"));
    dialog.setFileMode(QFileDialog::Directory);
    // Must come before the search for the button box below: a native dialog has no Qt child
    // widgets to find.
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.setSizeGripEnabled(true);
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>()) {
        // A button with HelpRole neither accepts nor rejects, so the chooser stays open while help
        // is shown.
        QPushButton* help = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
        help->setObjectName(QStringLiteral("bnHelp"));
        // The handler is looked up at the click and may be unset. With the dialog as context, the
        // connection ends when the dialog goes out of scope.
        QObject::connect(help, &QPushButton::clicked, &dialog, [this] {
            if (directoryHelp_) directoryHelp_();
        });
    }
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty()) return std::nullopt;
    return FileName(chosen.first());
}

std::optional<std::string> QtInteraction::ChooseFile(const std::string& caption,
                                                     const std::string& startDir,
                                                     const std::string& filter) {
    QString file = QFileDialog::getOpenFileName(parent_, ToQString(caption), FileName(startDir),
                                                ToQString(filter));
    if (file.isEmpty()) return std::nullopt;
    return FileName(file);
}

void QtInteraction::ShowAbout(const std::string& text) {
    QMessageBox box(parent_);
    box.setWindowTitle(QStringLiteral("About ") + Title());
    // Each CR becomes one LF: "a\rb" shows as two lines, but "a\r\nb" would get an empty line in
    // between.
    box.setText(ToQString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    // The licence (COPYING in the sources, /usr/share/doc/velko/copyright once installed).
    box.setInformativeText(QStringLiteral(
        "Velko is free software under the GNU General Public License, version 3 or later."));
    const QIcon icon = parent_ ? parent_->windowIcon() : QApplication::windowIcon();
    if (!icon.isNull()) box.setIconPixmap(icon.pixmap(64, 64));
    box.exec();
}

void QtInteraction::ShowHelpText(const std::string& caption, const std::string& text) {
    if (help_) help_->ShowText(ToQString(caption), ToQString(text));
}

std::optional<int> QtInteraction::ChooseInsertType() {
    if (!insert_) return std::nullopt;
    return insert_->Choose();
}

// True means that the file is gone from `path`, whether it went to the trash or was removed for
// good.
bool QtInteraction::MoveToTrash(const std::string& path) {
    const QString name = FileName(path);
    // The home trash lies in the data directory, which Qt does not make: without it Qt puts the
    // file into "files" below the working directory (the project) and reports success.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    QString inTrash;
    if (QFile::moveToTrash(name, &inTrash)) {
        // A real trash reports an absolute path. A relative one such as "files/a.txt" is the case
        // described above, and the file then goes the way of one that has no trash.
        if (QFileInfo(inTrash).isAbsolute()) return true;
        QFile::rename(inTrash, name);  // not a trash: put it back and remove it below
    }
    return QFile::remove(name);
}

std::optional<Rgb> QtInteraction::ChooseColor(Rgb initial) {
    const QColor chosen = QColorDialog::getColor(QColor(initial.red, initial.green, initial.blue),
                                                 parent_, QStringLiteral("Color"));
    // Cancelling gives an invalid colour, which differs from black (0, 0, 0), a valid choice.
    if (!chosen.isValid()) return std::nullopt;
    return Rgb{chosen.red(), chosen.green(), chosen.blue()};
}

std::optional<ObjectChoice> QtInteraction::ChooseObject(const std::vector<std::string>& kinds,
                                                        const std::string& projectDir) {
    if (!objects_) return std::nullopt;
    // The picker keeps its kinds and directory between calls, so they are set before each opening.
    objects_->SetKinds(kinds, projectDir);
    return objects_->Choose();
}

}  // namespace velko
