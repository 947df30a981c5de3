#pragma once

// Texts between the workbench logic, which holds UTF-8 byte strings, and Qt. Every byte goes
// through with its length, so a NUL does not end the text.

#include <QByteArray>
#include <QString>
#include <string>

namespace velko {

// UTF-8 bytes shown as text.
inline QString ToQString(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// A text as UTF-8 bytes.
inline std::string Utf8Bytes(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

inline std::string ToStdString(const QByteArray& bytes) {
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

inline QByteArray ToByteArray(const std::string& bytes) {
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace velko
