// The editor on large pages: a shown SourceEditor loads a page, then End (or Ctrl+End) and typed
// keys at the end of the text are timed from the key press until the repaint has finished.
// Run offscreen (QT_QPA_PLATFORM=offscreen) or under Xvfb:
//   editor_bench [keys]      keys typed per case, 20 by default

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "source_editor.h"

namespace {

using Clock = QElapsedTimer;

// Milliseconds since `timer` started, with fractions.
double Ms(const Clock& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

// Lets the editor finish what a change started: pending events, timers (idle styling) and a
// synchronous repaint of the text area.
void Settle(velko::SourceEditor& editor) {
    QCoreApplication::processEvents();
    editor.viewport()->repaint();
    QCoreApplication::processEvents();
}

void Key(velko::SourceEditor& editor, Qt::Key key, Qt::KeyboardModifiers modifiers,
         const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(&editor, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(&editor, &release);
}

// HTML as a page holds it, `size` bytes in lines of about 80 bytes.
QByteArray Lines(qsizetype size) {
    static const char* const kLines[] = {
        "<p class=\"intro\">Velko writes <b>static</b> pages &amp; keeps them short.</p>",
        "<a href=\"page.html\" title=\"next\">next page</a> <img src=\"a.png\" alt=\"\">",
        "<ul><li>one</li><li>two (with brackets [x])</li><li>Grüße €</li></ul>   ",
        "<div id=\"menu\"><!-- a comment --> **pagename** and *var* text\there</div>",
    };
    QByteArray page;
    page.reserve(size + 100);
    for (int i = 0; page.size() < size; ++i) {
        page += kLines[i % 4];
        page += '\n';
    }
    page.truncate(size);
    return page;
}

// One line of `size` bytes: `start`, then `unit` repeated.
QByteArray OneLine(qsizetype size, const char* start, const char* unit) {
    QByteArray line(start);
    line.reserve(size + 100);
    while (line.size() < size) line += unit;
    line.truncate(size);
    return line;
}

// One line holding an inline image: base64 text, none of it repeated.
QByteArray InlineImage(qsizetype size) {
    static const char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    QByteArray line("<p><img alt=\"map\" src=\"data:image/png;base64,");
    line.reserve(size);
    unsigned state = 12345;
    while (line.size() < size) {
        state = state * 1103515245u + 12345u;
        line += kDigits[(state >> 16) % 64];
    }
    return line;
}

void RunCase(const char* name, const QByteArray& page, Qt::KeyboardModifiers endModifiers,
             int keys) {
    velko::SourceEditor editor;
    editor.resize(1000, 700);
    editor.show();
    Settle(editor);

    Clock timer;
    timer.start();
    editor.SetFileText(page);
    Settle(editor);
    const double load = Ms(timer);

    timer.restart();
    Key(editor, Qt::Key_End, endModifiers);
    Settle(editor);
    const double end = Ms(timer);

    double total = 0;
    double worst = 0;
    for (int i = 0; i < keys; ++i) {
        timer.restart();
        Key(editor, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        Settle(editor);
        const double ms = Ms(timer);
        total += ms;
        worst = std::max(worst, ms);
    }
    const bool typed =
        editor.SendScintilla(QsciScintillaBase::SCI_GETTEXTLENGTH) == page.size() + keys;
    std::printf("%-26s load %9.1f ms   %-8s %9.1f ms   key mean %7.2f ms  max %7.2f ms%s\n", name,
                load, endModifiers ? "Ctrl+End" : "End", end, total / keys, worst,
                typed ? "" : "   (keys were not typed!)");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int keys = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    std::printf("editor_bench: %d keys per case, platform %s\n", keys,
                qPrintable(QGuiApplication::platformName()));
    constexpr qsizetype kMB = 1 << 20;
    RunCase("1 MB line, inline image", InlineImage(kMB), Qt::NoModifier, keys);
    RunCase("1 MB line, prose", OneLine(kMB, "<p>", "Velko keeps the words of a page on one line "),
            Qt::NoModifier, keys);
    RunCase("1 MB line, dense HTML",
            OneLine(kMB, "", "<a href=\"x.html\">link</a><b>bold</b>&amp;<i>Grüße</i> "),
            Qt::NoModifier, keys);
    // Just below the length that turns plain colouring on: the HTML lexer's worst case.
    RunCase("15 KB line, inline image", InlineImage(15 << 10), Qt::NoModifier, keys);
    RunCase("5 MB, lines of ~80 bytes", Lines(5 * kMB), Qt::ControlModifier, keys);
    RunCase("20 KB, lines of ~80 bytes", Lines(20 << 10), Qt::ControlModifier, keys);
    return 0;
}
