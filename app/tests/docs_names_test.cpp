// The documentation (docs/site) names what the program has: every entry of every menu by its
// caption, every velko-cli command and option that velko-cli's own help lists, its exit
// statuses, and the page each dialog's Help button opens. A command or option added without a
// word in the documentation fails here.

#include <QProcess>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "command_table.h"
#include "program_commands.h"

using namespace velko;

namespace {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Every page source of the documentation, joined, with the entities it uses for "…", "→", "&"
// and "*" written as the characters.
std::string DocumentationText() {
    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator(VELKO_DOCS_SITE_DIR)) {
        if (entry.path().extension() == ".source") text += ReadFile(entry.path()) + "\n";
    }
    for (const auto& [entity, character] : std::vector<std::pair<std::string, std::string>>{
             {"&hellip;", "…"}, {"&rarr;", "→"}, {"&#42;", "*"}, {"&amp;", "&"}}) {
        ReplaceAll(text, entity, character);
    }
    return text;
}

// The names the documentation shows as interface texts (<.ui:…​.>), "A → B" taken apart.
std::set<std::string> InterfaceNames(const std::string& docs) {
    std::set<std::string> names;
    const std::regex ui(R"(<\.ui:(.*?)\.>)");
    for (auto it = std::sregex_iterator(docs.begin(), docs.end(), ui); it != std::sregex_iterator();
         ++it) {
        std::string name = (*it)[1];
        names.insert(name);
        for (std::size_t at; (at = name.find(" → ")) != std::string::npos;) {
            names.insert(name.substr(0, at));
            name = name.substr(at + std::string(" → ").size());
        }
        names.insert(name);
    }
    return names;
}

std::string WithoutAccelerator(const char* caption) {
    std::string text;
    for (const char* c = caption; *c; ++c) {
        if (*c == '&' && c[1] != '&') continue;
        text += *c;
    }
    return text;
}

void CollectEntries(const std::vector<MenuItem>& items, std::vector<const CommandRow*>& rows) {
    for (const MenuItem& item : items) {
        if (item.kind == MenuItem::Entry) rows.push_back(FindCommand(item.name));
        if (item.kind == MenuItem::Submenu) CollectEntries(item.items, rows);
    }
}

std::string CliHelp() {
    QProcess cli;
    cli.start(QStringLiteral(VELKO_CLI_PATH), {QStringLiteral("--help")});
    if (!cli.waitForFinished(30000)) return {};
    return cli.readAllStandardOutput().toStdString();
}

}  // namespace

class DocsNamesTest : public QObject {
    Q_OBJECT

  private slots:
    void everyMenuEntryIsNamed() {
        const std::set<std::string> names = InterfaceNames(DocumentationText());
        std::vector<const CommandRow*> rows;
        for (const auto* menu :
             {&MainMenu(), &ProjectContextMenu(), &EditorContextMenu(), &LogContextMenu()})
            CollectEntries(*menu, rows);
        QVERIFY(rows.size() > 40);
        for (const CommandRow* row : rows) {
            QVERIFY(row);
            const std::string caption = WithoutAccelerator(row->caption);
            QVERIFY2(names.count(caption), (std::string(row->name) + ": " + caption).c_str());
        }
        // Every entry runs a command: none is described as reserved.
        QVERIFY(ReadFile(std::string(VELKO_DOCS_SITE_DIR) + "/menu.source").find("reserved") ==
                std::string::npos);
        // The cancel button of Generate, shown by no menu, is named too.
        QVERIFY(names.count(WithoutAccelerator(FindCommand("sbGenerateCancel")->caption)));
    }

    // The commands and options are read from velko-cli's help, so commands and options added
    // later are checked as well.
    void everyCliCommandOptionAndExitStatusIsNamed() {
        const std::string help = CliHelp();
        QVERIFY2(help.find("usage: velko-cli") != std::string::npos, help.c_str());
        const std::string docs = DocumentationText();

        // The commands: the first word after "velko-cli" on the usage lines.
        std::set<std::string> commands;
        const std::regex command(R"(^(?:usage:)? +velko-cli ([a-z][a-z-]*))");
        std::istringstream lines(help);
        for (std::string line; std::getline(lines, line);) {
            std::smatch match;
            if (std::regex_search(line, match, command)) commands.insert(match[1]);
        }
        QVERIFY(commands.count("generate") && commands.count("serve"));
        for (const std::string& name : commands) {
            QVERIFY2(docs.find("velko-cli " + name) != std::string::npos, name.c_str());
        }

        std::set<std::string> options;
        const std::regex option(R"(--[a-z][a-z-]*)");
        for (auto it = std::sregex_iterator(help.begin(), help.end(), option);
             it != std::sregex_iterator(); ++it)
            options.insert(it->str());
        QVERIFY(options.count("--port") && options.count("--quiet") && options.count("--version"));
        for (const std::string& name : options) {
            QVERIFY2(docs.find("<code>" + name) != std::string::npos ||
                         docs.find("velko-cli " + name) != std::string::npos,
                     name.c_str());
        }

        // "exit status: 0 success, 1 ..., 2 ...": each status has its row in the table.
        const std::size_t exit = help.find("exit status:");
        QVERIFY(exit != std::string::npos);
        const std::string statuses = help.substr(exit, help.find('\n', exit) - exit);
        const std::regex status(R"((?:: |, )(\d+) )");
        int count = 0;
        for (auto it = std::sregex_iterator(statuses.begin(), statuses.end(), status);
             it != std::sregex_iterator(); ++it, ++count) {
            QVERIFY2(docs.find("\n|" + std::string((*it)[1]) + "|") != std::string::npos,
                     statuses.c_str());
        }
        QCOMPARE(count, 3);
    }

    // Every Help button's page is named in the table of Help buttons, as a link.
    void helpButtonsOpenThePlacesTheDocumentationNames() {
        const std::string usage = ReadFile(std::string(VELKO_DOCS_SITE_DIR) + "/usage.source");
        const std::size_t table = usage.find("buttons of the dialogs open these places");
        QVERIFY(table != std::string::npos);
        const std::string rows = usage.substr(table);
        const std::pair<HelpSender, const char*> senders[] = {
            {HelpSender::DirectoryDialog, "directory chooser"},
            {HelpSender::FindDialog, "find dialog"},
            {HelpSender::ReplaceDialog, "replace dialog"},
            {HelpSender::HelpInsertButton, "insert chooser"},
            {HelpSender::HelpObjectsButton, "object picker"},
            {HelpSender::WebpageButton, "help window"},
        };
        for (const auto& [sender, dialog] : senders) {
            const std::size_t row = rows.find("\n|" + std::string(dialog));
            QVERIFY2(row != std::string::npos, dialog);
            const std::string line = rows.substr(row + 1, rows.find('\n', row + 1) - row - 1);
            QVERIFY2(line.find("href=\"" + HelpPage(sender) + "\"") != std::string::npos,
                     line.c_str());
        }
    }
};

QTEST_MAIN(DocsNamesTest)
#include "docs_names_test.moc"
