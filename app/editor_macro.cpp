/*
 * Drives a single QsciMacro, with recording_ flipped alongside each start and end so that Play
 * never replays a macro still being recorded.
 */
#include "editor_macro.h"

#include <Qsci/qscimacro.h>

namespace velko {

MacroRecorder::MacroRecorder(QsciScintilla& editor) : macro_(new QsciMacro(&editor)) {}

void MacroRecorder::Toggle() {
    if (recording_) {
        macro_->endRecording();
        recording_ = false;
    } else {
        macro_->startRecording();
        recording_ = true;
    }
}

void MacroRecorder::Play() {
    if (recording_) Toggle();
    macro_->play();
}

}  // namespace velko
