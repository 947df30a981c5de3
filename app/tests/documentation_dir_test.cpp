// Where the Help menu finds the generated documentation: in the build tree for a program built
// there, beside the program for an installed or unpacked package, else where the build was
// configured to install it.

#include <QtTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "program_commands.h"
#include "qtest_strings.h"

using namespace velko;

class DocumentationDirTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        QVERIFY(root_.isValid());
        top_ = root_.path().toStdString();
    }

    void anUnpackedPackageFindsTheDocumentationBesideItsProgram() {
        std::filesystem::create_directories(top_ + "/usr/bin");
        std::filesystem::create_directories(top_ + "/usr/share/velko/doc/velko");
        std::ofstream(top_ + "/usr/share/velko/doc/velko/index.html") << "<html></html>\n";
        QCOMPARE(DocumentationDirFor(top_ + "/usr/bin/velko"), top_ + "/usr/share/velko/doc");
    }

    void withoutDocumentationBesideItTheConfiguredPlaceIsUsed() {
        // A documentation folder without its start page does not count.
        std::filesystem::create_directories(top_ + "/opt/bin");
        std::filesystem::create_directories(top_ + "/opt/share/velko/doc/velko");
        const std::string configured = DocumentationDirFor("");
        QVERIFY(!configured.empty());
        QCOMPARE(DocumentationDirFor(top_ + "/opt/bin/velko"), configured);
        QVERIFY(configured.find(top_) == std::string::npos);
    }

    void theProgramOfTheBuildTreeUsesTheBuildTreesDocumentation() {
        const std::string program = std::string(VELKO_TEST_BUILD_TREE) + "/app/velko";
        QCOMPARE(DocumentationDirFor(program), std::string(VELKO_TEST_BUILD_TREE) + "/doc");
    }

  private:
    QTemporaryDir root_;
    std::string top_;
};

QTEST_MAIN(DocumentationDirTest)
#include "documentation_dir_test.moc"
