// Letters and digits typed while a menu or a dialog is open: in an open menu a letter chooses
// that menu's entry by its underlined letter, and the tree's single-key commands (Q, A, Y, X, 1,
// 2, 3 ...) never run meanwhile. Over the command table: the entries of one menu do not share an
// underlined letter, except where the window's own captions do; the rows' placements make the
// menus and tool strips; every row is placed and no two share a shortcut where both act.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "command_table.h"
#include "main_window.h"
#include "project_tree_view.h"
#include "started_workbench.h"

using namespace velko;
using namespace velko::testing;

namespace {

// The underlined letter of a caption, in lower case; 0 when it has none ("&&" is a plain "&").
char UnderlinedLetter(const char* caption) {
    for (const char* c = caption; *c; ++c) {
        if (*c != '&') continue;
        if (c[1] == '&') {
            ++c;
            continue;
        }
        const char letter = c[1];
        return letter >= 'A' && letter <= 'Z' ? char(letter - 'A' + 'a') : letter;
    }
    return 0;
}

// The entries of one menu level by their underlined letter, submenus counted with their
// captions, and the same for every submenu below (menu name -> letter -> entry names).
using LetterMap = std::map<std::string, std::map<char, std::vector<std::string>>>;
void CollectLetters(const std::string& menu, const std::vector<MenuItem>& items,
                    LetterMap& letters) {
    for (const MenuItem& item : items) {
        const char* caption = item.caption;
        if (item.kind == MenuItem::Entry) {
            const CommandRow* row = FindCommand(item.name);
            QVERIFY2(row, item.name);
            caption = row->caption;
        } else if (item.kind == MenuItem::Separator) {
            continue;
        }
        if (const char letter = UnderlinedLetter(caption))
            letters[menu][letter].push_back(item.name);
        if (item.kind == MenuItem::Submenu) CollectLetters(item.name, item.items, letters);
    }
}

// A window started in a project of three top-level pages, the middle one selected and the tree
// focused.
struct TreeWindow {
    Sandbox box;
    FakeInteraction ask;
    std::string project;
    std::unique_ptr<TfrmMain> window;

    TreeWindow() {
        project = box.Project("site", "a.source\nb.source\n\tchild.source\nc.source\n");
        Sandbox::Write(box.ConfigDir() + "velko.config", "proj_dir=" + project + "\n");
        window = std::make_unique<TfrmMain>(&ask, box.Env(box.Path("start")));
        window->FormCreate();
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        window->cbLogEnable()->setChecked(true);
        tree()->setFocus();
        Select("b.source");
    }
    ProjectTreeView* tree() const { return window->tvProject(); }
    void Select(const std::string& text) {
        const PageTree& pages = window->workbench().Tree();
        for (NodeId n = pages.First(); n != kNoNode; n = pages.Next(n)) {
            if (pages.Text(n) == text) tree()->SelectNode(n);
        }
        QTRY_COMPARE(window->workbench().SelectedName(), text);
    }
    std::string ProjectFile() const { return Sandbox::Read(project + "/project.velko"); }
    // Opens the tree's context menu over the selected node, as a right click does.
    QMenu* OpenTreeMenu() {
        const QRect row = tree()->visualRect(tree()->currentIndex());
        emit tree()->customContextMenuRequested(row.center());
        QMenu* menu = nullptr;
        [&] { QTRY_VERIFY((menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))); }();
        return menu;
    }
};

// Counts the triggers of every command of the table.
struct TriggerCounts {
    std::map<std::string, std::unique_ptr<QSignalSpy>> spies;
    explicit TriggerCounts(const TfrmMain& window) {
        for (const CommandRow& row : CommandTable()) {
            QAction* action = window.FindAction(QString::fromLatin1(row.name));
            spies[row.name] = std::make_unique<QSignalSpy>(action, &QAction::triggered);
        }
    }
    // The names of the commands triggered since the last call, with how often.
    std::map<std::string, int> Take() {
        std::map<std::string, int> fired;
        for (auto& [name, spy] : spies) {
            if (!spy->isEmpty()) fired[name] = int(spy->size());
            spy->clear();
        }
        return fired;
    }
};

// A menu as one line: entries by name, "|" for a separator, a submenu as "name[...]".
std::string Render(const std::vector<MenuItem>& items) {
    std::string text;
    for (const MenuItem& item : items) {
        if (!text.empty()) text += ' ';
        if (item.kind == MenuItem::Separator) {
            text += '|';
        } else {
            text += item.name;
            if (item.kind == MenuItem::Submenu) text += "[" + Render(item.items) + "]";
        }
    }
    return text;
}

std::string Render(const std::vector<ToolButtonItem>& buttons) {
    std::string text;
    for (const ToolButtonItem& button : buttons)
        text += std::string(text.empty() ? "" : " ") + button.name + ":" + button.command + "+" +
                std::to_string(button.gapBefore);
    return text;
}

}  // namespace

class MenuKeysTest : public QObject {
    Q_OBJECT

  private slots:
    // Within one menu level every underlined letter leads to one entry, so typing it chooses
    // that entry. The window's own captions share two: "&Paste" and "Focus &Project" in the
    // Editor menu, "C&opy" and "Insert &object" in the editor's context menu.
    void menuEntriesDoNotShareTheirUnderlinedLetter() {
        LetterMap letters;
        CollectLetters("mmVelko", MainMenu(), letters);
        CollectLetters("pmProject", ProjectContextMenu(), letters);
        CollectLetters("pmEditor", EditorContextMenu(), letters);
        CollectLetters("pmLog", LogContextMenu(), letters);
        const std::set<std::pair<std::string, char>> shared = {{"miEditor", 'p'},
                                                               {"pmEditor", 'o'}};
        std::set<std::pair<std::string, char>> found;
        for (const auto& [menu, byLetter] : letters) {
            for (const auto& [letter, names] : byLetter) {
                if (names.size() > 1) found.insert({menu, letter});
            }
        }
        QCOMPARE(found, shared);
        // Every entry of the tree's context menu has a letter of its own.
        QCOMPARE(letters["pmProject"].size(), std::size_t(10));
        QCOMPARE(letters["pmProject"]['x'], std::vector<std::string>{"pmiProjectExpand"});
        QCOMPARE(letters["mmVelko"].size(), std::size_t(4));
    }

    // The rows' placements, in table order, make the window's menus and tool strips.
    void menusAndStripsAsTheRowsPlaceThem() {
        QCOMPARE(Render(MainMenu()),
                 std::string("miProject[miProjChange miEditConfig | miProjGen miProjShow miProjPreview "
                             "miProjTidyUp | miProjExit] "
                             "miEditor[miEditSave | miEditCut miEditCopy miEditPaste | miEditFind "
                             "miEditFindNext miEditReplace miEditInsert[miEditInsColor MenuItem6 "
                             "miEditInsRef] | miEditFocusPrj] "
                             "miCommand[] "
                             "miHelp[miHelpReference | MenuItem5[MenuItem1 MenuItem2 MenuItem3 "
                             "MenuItem4] miHelpEditorKeys | miHelpAbout]"));
        QCOMPARE(Render(ProjectContextMenu()),
                 std::string("pmiProjectRename pmiProjectInsert pmiProjectDelete | pmiProjectUp "
                             "pmiProjectDown pmiProjectParent pmiProjectChild | "
                             "pmiProjectExpandAll pmiProjectExpand pmiProjectCollapse"));
        QCOMPARE(Render(EditorContextMenu()),
                 std::string("miEditCut miEditCopy miEditPaste | pmiEditorInsertColor "
                             "pmiEditorInsertImage pmiEditorInsertRef pmiEditorInsertTab | "
                             "pmiEditorHelpRef"));
        QCOMPARE(Render(LogContextMenu()), std::string("pmiLogClear"));
        QCOMPARE(Render(ToolButtons(kProjectStrip)),
                 std::string("sbProjectOpen:miProjChange+5 sbProjectGenerate:miProjGen+1 "
                             "sbProjectShow:miProjShow+1 sbProjectRenameEntry:pmiProjectRename+9 "
                             "sbProjectInsertEntry:pmiProjectInsert+3 "
                             "sbProjectDeleteEntry:pmiProjectDelete+0 "
                             "sbProjectEntryUp:pmiProjectUp+9 sbProjectEntryDown:pmiProjectDown+1 "
                             "sbProjectEntryParent:pmiProjectParent+1 "
                             "sbProjectEntryChild:pmiProjectChild+1"));
        QCOMPARE(Render(ToolButtons(kEditorStrip)),
                 std::string("sbEditorMore:sbEditorMore+1 sbEditorCut:miEditCut+13 "
                             "sbEditorCopy:miEditCopy+0 sbEditorPaste:miEditPaste+0 "
                             "sbEditorFind:miEditFind+13 sbEditorReplace:miEditReplace+1 "
                             "sbEditorColor:miEditInsColor+17 "
                             "sbEditorObject:pmiEditorInsertImage+1 "
                             "sbEditorInternalLink:miEditInsRef+1"));
    }

    // Every row runs code and is shown somewhere; every placement names a menu of the window or
    // a button that shows the row's action; no two rows share a shortcut where both act (a
    // window shortcut acts everywhere).
    void everyRowIsPlacedAndEveryPlacementShowsItsRow() {
        TreeWindow w;
        std::set<std::string> separators;
        for (const CommandRow& row : CommandTable()) {
            QVERIFY2(row.run, row.name);
            QVERIFY2(!row.placements.empty(), row.name);
            for (const Placement& place : row.placements) {
                if (place.button != nullptr) {
                    QToolButton* button = w.window->FindButton(QString::fromLatin1(place.button));
                    QVERIFY2(button, place.button);
                    QVERIFY2(button->defaultAction(), place.button);
                    QCOMPARE(button->defaultAction()->objectName(), QString::fromLatin1(row.name));
                    QCOMPARE(button->parentWidget()->objectName(),
                             QString::fromLatin1(place.where));
                    continue;
                }
                const auto menu = std::find_if(
                    Menus().begin(), Menus().end(),
                    [&](const MenuDef& m) { return std::string_view(m.name) == place.where; });
                QVERIFY2(menu != Menus().end(), place.where);
                if (place.separatorBefore != nullptr)
                    QVERIFY2(separators.insert(place.separatorBefore).second,
                             place.separatorBefore);
            }
        }
        // Every menu is made, and each but the user's command menu shows a row.
        for (const MenuDef& menu : Menus()) {
            QVERIFY2(w.window->findChild<QMenu*>(QString::fromLatin1(menu.name)), menu.name);
            if (std::string_view(menu.name) != "miCommand")
                QVERIFY2(!MenuItems(menu.name).empty(), menu.name);
        }

        std::map<std::pair<ShortcutScope, QString>, std::string> owners;
        for (const CommandRow& row : CommandTable()) {
            const auto keys = QKeySequence::listFromString(QString::fromLatin1(row.keys),
                                                           QKeySequence::PortableText);
            for (const QKeySequence& key : keys) {
                if (key.isEmpty()) continue;
                const QString text = key.toString(QKeySequence::PortableText);
                const auto scopes =
                    row.scope == ShortcutScope::Window
                        ? std::vector<ShortcutScope>{ShortcutScope::Window, ShortcutScope::Tree,
                                                     ShortcutScope::Editor}
                        : std::vector<ShortcutScope>{row.scope, ShortcutScope::Window};
                for (ShortcutScope scope : scopes) {
                    const auto owner = owners.find({scope, text});
                    if (owner != owners.end())
                        QFAIL((owner->second + " and " + row.name + ": " + text.toStdString())
                                  .c_str());
                }
                owners[{row.scope, text}] = row.name;
            }
        }
        QVERIFY(owners.size() > 20);
    }

    // Each single-key shortcut of the tree typed into the open tree context menu: the entry
    // underlined with that letter runs, once, and the menu closes; with no such entry nothing
    // runs. The tree command bound to the key never runs through its shortcut.
    void treeKeysInTheOpenContextMenuChooseItsEntries() {
        TreeWindow w;
        TriggerCounts counts(*w.window);
        const std::string before = w.ProjectFile();
        const struct {
            Qt::Key key;
            const char* chosen;  // the entry with that underlined letter, or nullptr
        } cases[] = {
            {Qt::Key_X, "pmiProjectExpand"},     // not Move to child (X)
            {Qt::Key_A, "pmiProjectExpandAll"},  // not Move down (A)
            {Qt::Key_Q, nullptr},                // Move up
            {Qt::Key_Y, nullptr},                // Move to parent
            {Qt::Key_1, nullptr},                // Collapse
            {Qt::Key_2, nullptr},
            {Qt::Key_3, nullptr},
            {Qt::Key_L, "pmiProjectCollapse"},
            {Qt::Key_D, "pmiProjectDelete"},  // its shortcut and its letter: once, not twice
            {Qt::Key_E, "pmiProjectInsert"},
        };
        for (const auto& c : cases) {
            QMenu* menu = w.OpenTreeMenu();
            QCOMPARE(menu->objectName(), QStringLiteral("pmProject"));
            counts.Take();
            QTest::keyClick(menu, c.key);
            const std::map<std::string, int> expected =
                c.chosen ? std::map<std::string, int>{{c.chosen, 1}} : std::map<std::string, int>{};
            QCOMPARE(counts.Take(), expected);
            if (c.chosen) {
                QTRY_VERIFY(!menu->isVisible());
            } else {
                QVERIFY(menu->isVisible());
                QTest::keyClick(menu, Qt::Key_Escape);
                QTRY_VERIFY(!menu->isVisible());
            }
            QCOMPARE(w.window->workbench().SelectedName(), std::string("b.source"));
        }
        QCOMPARE(w.ProjectFile(), before);  // nothing moved
        // With the menu closed, the same keys act on the tree again.
        QTest::keyClick(w.tree(), Qt::Key_Q);
        QCOMPARE(counts.Take(), (std::map<std::string, int>{{"pmiProjectUp", 1}}));
        QVERIFY(w.ProjectFile() != before);
    }

    // The main menu's submenus opened while the tree has the keyboard, and a dialog over the
    // window: the tree's keys do nothing there.
    void treeKeysDoNothingInMainMenusAndDialogs() {
        TreeWindow w;
        TriggerCounts counts(*w.window);
        const std::string before = w.ProjectFile();
        QMenu* help = w.window->menuBar()->findChild<QMenu*>(QStringLiteral("miHelp"));
        QVERIFY(help);
        for (Qt::Key key : {Qt::Key_Q, Qt::Key_X, Qt::Key_Y, Qt::Key_2}) {
            help->popup(w.window->mapToGlobal(QPoint(10, 10)));
            QTRY_COMPARE(QApplication::activePopupWidget(), help);
            QTest::keyClick(help, key);
            QCOMPARE(counts.Take(), (std::map<std::string, int>{}));
            help->close();
        }
        help->popup(w.window->mapToGlobal(QPoint(10, 10)));
        QTRY_COMPARE(QApplication::activePopupWidget(), help);
        QTest::keyClick(help, Qt::Key_A);  // "&About …", not Move down
        QCOMPARE(counts.Take(), (std::map<std::string, int>{{"miHelpAbout", 1}}));
        QCOMPARE(w.ask.abouts.size(), std::size_t(1));

        QDialog dialog(w.window.get());
        auto* edit = new QLineEdit(&dialog);
        (new QVBoxLayout(&dialog))->addWidget(edit);
        dialog.setModal(true);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        edit->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), edit);
        for (Qt::Key key : {Qt::Key_Q, Qt::Key_A, Qt::Key_X, Qt::Key_D, Qt::Key_3})
            QTest::keyClick(edit, key);
        QCOMPARE(edit->text(), QStringLiteral("qaxd3"));
        QCOMPARE(counts.Take(), (std::map<std::string, int>{}));
        QCOMPARE(w.ProjectFile(), before);
    }
};

QTEST_MAIN(MenuKeysTest)
#include "menu_keys_test.moc"
