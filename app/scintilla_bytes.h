#pragma once

#include <Qsci/qsciscintillabase.h>

namespace velko {

// The document's bytes from `start` on, read in place: no conversion, NUL bytes included. The
// pointer is valid until the next change of the text.
inline const char* BytesAt(const QsciScintillaBase& editor, long start, long length) {
    if (length <= 0) return "";
    return reinterpret_cast<const char*>(editor.SendScintilla(
        QsciScintillaBase::SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), length));
}

}  // namespace velko
