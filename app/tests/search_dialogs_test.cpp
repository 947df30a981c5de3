// The Find and Replace dialogs: every field and option reaches the settings before a button's
// callback runs, Replace and Replace all set the replace-all option, the dialogs work from the
// keyboard alone, they show the last values again, and texts keep their UTF-8 bytes.

#include "search_dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <algorithm>
#include <string>
#include <vector>

using namespace velko;

namespace {

struct Calls {
    int find = 0, replace = 0, help = 0;
};

// The mnemonic letter of a caption ("Replace a&ll" -> 'L'), 0 when it has none.
QChar Mnemonic(const QString& caption) {
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&') continue;
        if (caption[i + 1] != u'&') return caption[i + 1].toUpper();
        ++i;
    }
    return QChar();
}

// The mnemonic letters of every label and button of `dialog`, sorted, each as often as used.
QString Mnemonics(const QWidget& dialog) {
    QString letters;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) letters += Mnemonic(label->text());
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        letters += Mnemonic(button->text());
    letters.remove(QChar());
    std::sort(letters.begin(), letters.end());
    return letters;
}

void Alt(QChar letter) {
    QTest::keyClick(QApplication::focusWidget(), letter.toLatin1(), Qt::AltModifier);
}

}  // namespace

class SearchDialogsTest : public QObject {
    Q_OBJECT

  private slots:
    // Each option control writes its field of SearchOptions, in both dialogs, starting from the
    // opposite value; the other fields stay, and the callback sees the change.
    void optionControlsReachSettings() {
        struct Case {
            const char* control;
            bool SearchOptions::*field;
            bool before;
        };
        const std::vector<Case> cases = {
            {"rbUp", &SearchOptions::forward, true},
            {"rbDown", &SearchOptions::forward, false},
            {"cbMatchCase", &SearchOptions::matchCase, false},
            {"cbMatchCase", &SearchOptions::matchCase, true},
            {"cbWholeWords", &SearchOptions::wholeWords, false},
            {"cbEntireScope", &SearchOptions::fromStart, false},
            {"cbEntireScope", &SearchOptions::fromStart, true},
        };
        const auto check = [](ScreenCenteredDialog& dialog, SearchOptions& options,
                              std::function<void()>& callback, const Case& c,
                              SearchOptions expected) {
            SearchOptions seen;
            callback = [&] { seen = options; };
            auto* control = dialog.findChild<QAbstractButton*>(QLatin1String(c.control));
            QVERIFY2(control, c.control);
            const bool shown = c.control == std::string("rbUp") ? !c.before : c.before;
            QCOMPARE(control->isChecked(), shown);
            control->click();
            QCOMPARE(control->isChecked(), !shown);
            dialog.findChild<QPushButton*>(QStringLiteral("bnFind"))->click();
            QCOMPARE(seen.*c.field, !c.before);
            expected.*c.field = !c.before;
            QCOMPARE(seen.forward, expected.forward);
            QCOMPARE(seen.matchCase, expected.matchCase);
            QCOMPARE(seen.wholeWords, expected.wholeWords);
            QCOMPARE(seen.fromStart, expected.fromStart);
        };
        for (const Case& c : cases) {
            // The others set away from their defaults, so a control writing the wrong field shows.
            SearchOptions start{false, true, true, true};
            start.*c.field = c.before;

            FindSettings find{"word", start};
            TdlgFind findDialog(find);
            check(findDialog, find.options, findDialog.onFind, c, start);
            QVERIFY2(!QTest::currentTestFailed(), c.control);

            ReplaceSettings replace{"a", "b", start, false};
            TdlgReplace replaceDialog(replace);
            check(replaceDialog, replace.options, replaceDialog.onFind, c, start);
            QVERIFY2(!QTest::currentTestFailed(), c.control);
            QCOMPARE(replace.replaceAll, false);  // the options leave replace-all alone
        }
    }

    // Find copies both texts and calls only onFind; Replace clears replace-all, Replace all sets
    // it, each mirrored in its check box, before onReplace; Help only calls onHelp. The texts
    // were set into the fields directly, so only the buttons' own copying can carry them.
    void replaceButtonsCopyThenCall() {
        struct Case {
            const char* button;
            bool replaceAllBefore;
            Calls calls;
            bool replaceAllAfter;
        };
        const std::vector<Case> cases = {
            {"bnFind", false, {1, 0, 0}, false},     {"bnReplace", true, {0, 1, 0}, false},
            {"bnReplace", false, {0, 1, 0}, false},  {"bnReplaceAll", false, {0, 1, 0}, true},
            {"bnReplaceAll", true, {0, 1, 0}, true}, {"bnHelp", true, {0, 0, 1}, true},
        };
        for (const Case& c : cases) {
            ReplaceSettings settings{"old", "new", {}, c.replaceAllBefore};
            TdlgReplace dialog(settings);
            QCOMPARE(dialog.cbReplaceAll()->isChecked(), c.replaceAllBefore);
            Calls calls;
            ReplaceSettings seen;
            dialog.onFind = [&] { ++calls.find, seen = settings; };
            dialog.onReplace = [&] { ++calls.replace, seen = settings; };
            dialog.onHelp = [&] { ++calls.help; };
            const QSignalBlocker blockFind(dialog.edFindText()), blockWith(dialog.edReplaceText());
            dialog.edFindText()->setText(QStringLiteral("colour"));
            dialog.edReplaceText()->setText(QStringLiteral("color"));

            dialog.findChild<QPushButton*>(QLatin1String(c.button))->click();
            QCOMPARE(calls.find, c.calls.find);
            QCOMPARE(calls.replace, c.calls.replace);
            QCOMPARE(calls.help, c.calls.help);
            QCOMPARE(settings.replaceAll, c.replaceAllAfter);
            QCOMPARE(dialog.cbReplaceAll()->isChecked(), c.replaceAllAfter);
            if (calls.find + calls.replace > 0) {
                QCOMPARE(seen.findText, std::string("colour"));
                QCOMPARE(seen.replaceText, std::string("color"));
                QCOMPARE(seen.replaceAll, c.replaceAllAfter);
            }
        }

        FindSettings settings{"old", {}};
        TdlgFind dialog(settings);
        std::string seen;
        int helped = 0;
        dialog.onFind = [&] { seen = settings.text; };
        dialog.onHelp = [&] { ++helped; };
        {
            const QSignalBlocker block(dialog.edFindText());
            dialog.edFindText()->setText(QStringLiteral("needle"));
        }
        dialog.bnFind()->click();
        QCOMPARE(seen, std::string("needle"));
        QCOMPARE(helped, 0);
        dialog.bnHelp()->click();
        QCOMPARE(helped, 1);
    }

    // The Find dialog from the keyboard: typed text, Alt+letters for the options, Enter and
    // Alt+F for Find, Alt+H for Help, Esc closes and the settings stay.
    void findDialogByKeyboard() {
        FindSettings settings;
        TdlgFind dialog(settings);
        QCOMPARE(dialog.objectName(), QStringLiteral("dlgFind"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Search"));
        QCOMPARE(Mnemonics(dialog), QStringLiteral("CDEFHNUW"));  // each letter once
        Calls calls;
        std::vector<std::string> found;
        dialog.onFind = [&] { found.push_back(settings.text); };
        dialog.onHelp = [&] { ++calls.help; };

        dialog.ShowDialog();
        QVERIFY(!dialog.isModal());
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(QApplication::focusWidget(), dialog.edFindText());
        QTest::keyClicks(dialog.edFindText(), QStringLiteral("needle"));
        Alt(u'u');
        QTRY_VERIFY(dialog.rbUp()->isChecked());
        Alt(u'c');
        QTRY_VERIFY(settings.options.matchCase);
        Alt(u'w');
        QTRY_VERIFY(settings.options.wholeWords);
        Alt(u'e');
        QTRY_VERIFY(settings.options.fromStart);
        QVERIFY(!settings.options.forward);
        Alt(u'n');
        QCOMPARE(QApplication::focusWidget(), dialog.edFindText());
        QTest::keyClick(dialog.edFindText(), Qt::Key_Return);  // the default button
        QCOMPARE(found, std::vector<std::string>{"needle"});
        Alt(u'f');
        QTRY_COMPARE(found.size(), size_t(2));
        Alt(u'h');
        QTRY_COMPARE(calls.help, 1);

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(settings.text, std::string("needle"));
        QCOMPARE(found.size(), size_t(2));  // Esc searches nothing
    }

    // The Replace dialog from the keyboard alone: both texts, the options, Alt+A for the
    // replace-all option from a text field, Alt+R and Alt+L for the two replace buttons.
    void replaceDialogByKeyboard() {
        ReplaceSettings settings;
        TdlgReplace dialog(settings);
        QCOMPARE(dialog.objectName(), QStringLiteral("dlgReplace"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Replace"));
        QCOMPARE(Mnemonics(dialog), QStringLiteral("ACDEFHLNPRUW"));  // each letter once
        std::vector<ReplaceSettings> replaced;
        int finds = 0;
        dialog.onFind = [&] { ++finds; };
        dialog.onReplace = [&] { replaced.push_back(settings); };

        dialog.ShowDialog();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(QApplication::focusWidget(), dialog.edFindText());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("colour"));
        Alt(u'p');
        QCOMPARE(QApplication::focusWidget(), dialog.edReplaceText());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("color"));
        Alt(u'a');  // from the replace field
        QTRY_VERIFY(!settings.replaceAll);
        Alt(u'd');  // already down: stays
        Alt(u'c');
        QTRY_VERIFY(settings.options.matchCase);
        QVERIFY(settings.options.forward);

        Alt(u'r');
        QTRY_COMPARE(replaced.size(), size_t(1));
        QCOMPARE(replaced[0].findText, std::string("colour"));
        QCOMPARE(replaced[0].replaceText, std::string("color"));
        QVERIFY(!replaced[0].replaceAll);
        QVERIFY(replaced[0].options.matchCase);
        Alt(u'l');
        QTRY_COMPARE(replaced.size(), size_t(2));
        QVERIFY(replaced[1].replaceAll);
        QVERIFY(dialog.cbReplaceAll()->isChecked());
        QCOMPARE(finds, 0);

        Alt(u'n');
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
        QCOMPARE(finds, 1);
        QCOMPARE(replaced.size(), size_t(2));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
    }

    // Closing keeps what was typed and chosen; showing again fills the fields from the settings,
    // also after the settings changed meanwhile, with the text selected for overtyping.
    void showAgainShowsLastValues() {
        FindSettings find;
        TdlgFind findDialog(find);
        findDialog.ShowDialog();
        QVERIFY(QTest::qWaitForWindowActive(&findDialog));
        QTest::keyClicks(findDialog.edFindText(), QStringLiteral("first"));
        findDialog.cbWholeWords()->click();
        findDialog.rbUp()->click();
        findDialog.bnClose()->click();
        QVERIFY(!findDialog.isVisible());
        QCOMPARE(find.text, std::string("first"));

        findDialog.edFindText()->setText(QStringLiteral("stale"));  // also written through
        QCOMPARE(find.text, std::string("stale"));
        find.text = "second";  // changed by "Find next"'s owner
        findDialog.ShowDialog();
        QCOMPARE(findDialog.edFindText()->text(), QStringLiteral("second"));
        QCOMPARE(findDialog.edFindText()->selectedText(), QStringLiteral("second"));
        QVERIFY(findDialog.cbWholeWords()->isChecked());
        QVERIFY(findDialog.rbUp()->isChecked());
        QVERIFY(!findDialog.rbDown()->isChecked());
        QVERIFY(!findDialog.cbMatchCase()->isChecked());

        // A dialog made from kept settings opens with them.
        ReplaceSettings replace{"from", "to", {false, true, false, true}, false};
        TdlgReplace replaceDialog(replace);
        replaceDialog.ShowDialog();
        QVERIFY(QTest::qWaitForWindowActive(&replaceDialog));
        QCOMPARE(replaceDialog.edFindText()->selectedText(), QStringLiteral("from"));
        QCOMPARE(replaceDialog.edReplaceText()->text(), QStringLiteral("to"));
        QVERIFY(replaceDialog.rbUp()->isChecked());
        QVERIFY(replaceDialog.cbMatchCase()->isChecked());
        QVERIFY(!replaceDialog.cbWholeWords()->isChecked());
        QVERIFY(replaceDialog.cbEntireScope()->isChecked());
        QVERIFY(!replaceDialog.cbReplaceAll()->isChecked());

        // The replace list changes the texts while the dialog is open.
        replace.findText = "x";
        replace.replaceText = "y";
        replace.replaceAll = true;
        replaceDialog.ReloadFromSettings();
        QCOMPARE(replaceDialog.edFindText()->text(), QStringLiteral("x"));
        QCOMPARE(replaceDialog.edReplaceText()->text(), QStringLiteral("y"));
        QVERIFY(replaceDialog.cbReplaceAll()->isChecked());
        replaceDialog.bnClose()->click();
        QCOMPARE(replace.findText, std::string("x"));
        QVERIFY(replace.replaceAll);
    }

    // Settings hold UTF-8 bytes: they show as the right characters, and edited text goes back
    // as UTF-8 (not Latin-1), in every text field.
    void textsRoundTripAsUtf8() {
        const std::vector<std::pair<std::string, QString>> texts = {
            {"Gr\xc3\xbc\xc3\x9f"
             "e",
             QStringLiteral(u"Grüße")},
            {"\xe2\x82\xac 5", QStringLiteral(u"€ 5")},
            {"\xd0\xbc\xd0\xb8\xd1\x80 \xf0\x9f\x98\x80", QStringLiteral(u"мир 😀")},
        };
        for (const auto& [bytes, text] : texts) {
            FindSettings find{bytes, {}};
            TdlgFind findDialog(find);
            QCOMPARE(findDialog.edFindText()->text(), text);
            findDialog.edFindText()->clear();
            findDialog.edFindText()->insert(text + text);
            findDialog.bnFind()->click();
            QCOMPARE(find.text, bytes + bytes);

            ReplaceSettings replace{bytes, bytes, {}, true};
            TdlgReplace replaceDialog(replace);
            QCOMPARE(replaceDialog.edFindText()->text(), text);
            QCOMPARE(replaceDialog.edReplaceText()->text(), text);
            replaceDialog.edReplaceText()->insert(text);
            replaceDialog.bnReplace()->click();
            QCOMPARE(replace.findText, bytes);
            QCOMPARE(replace.replaceText, bytes + bytes);
        }
    }

    // Pictures of both dialogs for the documentation, when VELKO_SHOTS_DIR names a directory.
    void screenshots() {
        const QByteArray shots = qgetenv("VELKO_SHOTS_DIR");
        if (shots.isEmpty()) QSKIP("VELKO_SHOTS_DIR not set");
        const QString out = QFile::decodeName(shots) + QStringLiteral("/dialog-");

        FindSettings find{"navigation", {true, false, true, false}};
        TdlgFind findDialog(find);
        findDialog.ShowDialog();
        QVERIFY(QTest::qWaitForWindowExposed(&findDialog));
        QVERIFY(findDialog.grab().save(out + QStringLiteral("find.png")));

        ReplaceSettings replace{"colour", "color", {true, true, false, true}, true};
        TdlgReplace replaceDialog(replace);
        replaceDialog.ShowDialog();
        QVERIFY(QTest::qWaitForWindowExposed(&replaceDialog));
        QVERIFY(replaceDialog.grab().save(out + QStringLiteral("replace.png")));
    }
};

QTEST_MAIN(SearchDialogsTest)
#include "search_dialogs_test.moc"
