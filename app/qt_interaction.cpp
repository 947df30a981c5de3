#include "qt_interaction.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QString>

namespace velko {

namespace {

QString Q(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString Title() {
    QString name = QApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("Velko") : name;
}

}  // namespace

bool QtInteraction::AskYesNo(const std::string& caption, const std::string& text) {
    return QMessageBox::question(parent_, Q(caption), Q(text), QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

void QtInteraction::ShowMessage(const std::string& text) {
    QMessageBox::information(parent_, Title(), Q(text));
}

void QtInteraction::ShowError(const std::string& text) {
    QMessageBox::critical(parent_, Title(), Q(text));
}

std::optional<std::string> QtInteraction::ChooseDirectory(const std::string& startDir) {
    QString dir = QFileDialog::getExistingDirectory(parent_, QString(), Q(startDir),
                                                    QFileDialog::ShowDirsOnly);
    if (dir.isEmpty()) return std::nullopt;
    return dir.toStdString();
}

std::optional<std::string> QtInteraction::ChooseFile(const std::string& caption,
                                                     const std::string& startDir,
                                                     const std::string& filter) {
    QString file = QFileDialog::getOpenFileName(parent_, Q(caption), Q(startDir), Q(filter));
    if (file.isEmpty()) return std::nullopt;
    return file.toStdString();
}

}  // namespace velko
