#include "log_pane.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

#include "line_list.h"
#include "qt_text.h"

namespace velko {

int LogLinesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

QVariant LogLinesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= lines_.size()) return {};
    if (role == Qt::DisplayRole) return lines_[index.row()];
    if (role == Qt::SizeHintRole) return rowSize_;
    return {};
}

void LogLinesModel::Append(const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    const int first = static_cast<int>(lines_.size());
    beginInsertRows({}, first, first + static_cast<int>(lines.size()) - 1);
    for (const std::string& line : lines) lines_.append(ToQString(line));
    endInsertRows();
}

void LogLinesModel::Clear() {
    beginResetModel();
    lines_.clear();
    endResetModel();
}

void LogLinesModel::SetRowSize(QSize size) {
    if (size == rowSize_) return;
    rowSize_ = size;
    if (!lines_.isEmpty()) emit dataChanged(index(0), index(static_cast<int>(lines_.size()) - 1));
}

LogPane::LogPane(QWidget* parent) : QListView(parent), model_(new LogLinesModel(this)) {
    setModel(model_);
    setUniformItemSizes(true);  // what lets the view skip every line out of view
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    UpdateRowSize();
}

void LogPane::AppendLines(const std::vector<std::string>& entries) {
    if (entries.empty()) return;
    // A message may hold carriage returns (the editor's hints put the escapes on a second
    // line): the pane shows each part as a line of its own.
    std::vector<std::string> split;
    const bool hasBreaks = std::any_of(entries.begin(), entries.end(), [](const std::string& e) {
        return e.find('\r') != std::string::npos;
    });
    if (hasBreaks) {
        for (const std::string& entry : entries) {
            if (entry.find('\r') == std::string::npos) {
                split.push_back(entry);
            } else {
                SplitLines(entry, split);
            }
        }
    }
    const std::vector<std::string>& lines = hasBreaks ? split : entries;
    // The longest line of the batch (in bytes) stands for its widest: measuring each line would
    // cost more than showing it.
    const auto longest = std::max_element(
        lines.begin(), lines.end(),
        [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
    const int width = fontMetrics().horizontalAdvance(
        QString::fromUtf8(longest->data(), static_cast<qsizetype>(longest->size())));
    model_->Append(lines);
    if (width > widest_) {
        widest_ = width;
        UpdateRowSize();
    }
    // Show the newest line from its start, once for all lines appended before the window next
    // handles its events: lines logged one by one in a loop do not lay the view out each time.
    if (!scrollPending_) {
        scrollPending_ = true;
        QTimer::singleShot(0, this, [this] {
            scrollPending_ = false;
            scrollToBottom();
            horizontalScrollBar()->setValue(0);
        });
    }
}

void LogPane::Clear() {
    model_->Clear();
    widest_ = 0;
    UpdateRowSize();
}

QString LogPane::Text() const {
    QString text;
    for (const QString& line : model_->Lines()) {
        text += line;
        text += QLatin1Char('\n');
    }
    return text;
}

void LogPane::UpdateRowSize() {
    const QFontMetrics metrics = fontMetrics();
    model_->SetRowSize(QSize(widest_ + metrics.averageCharWidth() * 2, metrics.height() + 1));
}

void LogPane::changeEvent(QEvent* event) {
    QListView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // Widths measured in the old font no longer hold: measure the widest line again.
        widest_ = 0;
        for (const QString& line : model_->Lines())
            widest_ = std::max(widest_, fontMetrics().horizontalAdvance(line));
        UpdateRowSize();
    }
}

void LogPane::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        QModelIndexList rows = selectionModel()->selectedRows();
        std::sort(rows.begin(), rows.end(),
                  [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
        QStringList text;
        for (const QModelIndex& row : rows) text.append(model_->Lines()[row.row()]);
        QApplication::clipboard()->setText(text.join(QLatin1Char('\n')));
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

}  // namespace velko
