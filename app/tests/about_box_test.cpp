// The About box of the real window's interaction: the logic's lines and the licence.

#include <QMessageBox>
#include <QtTest>

#include "qt_interaction.h"
#include "when_modal.h"

using namespace velko;
using namespace velko::testing;

// Opens the About box through QtInteraction, copies its strings while it is open and compares them
// after ShowAbout has returned.
class AboutBoxTest : public QObject {
    Q_OBJECT

  private slots:
    void theAboutBoxShowsItsLinesAndTheLicence() {
        QApplication::setApplicationName(QStringLiteral("Velko"));
        QtInteraction interaction;
        QString title;
        QString text;
        QString informative;
        // Must be armed before ShowAbout, which blocks until the box closes.
        WhenModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            // A failure leaves just the lambda; the strings then stay empty and the comparisons
            // below fail too.
            QVERIFY(box);
            title = box->windowTitle();
            text = box->text();
            informative = box->informativeText();
        });
        interaction.ShowAbout("Velko\rVersion: 1.2.3.0");
        QCOMPARE(title, QStringLiteral("About Velko"));
        // The carriage return separating the lines must arrive as a newline.
        QCOMPARE(text, QStringLiteral("Velko\nVersion: 1.2.3.0"));
        QVERIFY2(informative.contains(QStringLiteral(
                     "free software under the GNU General Public License, version 3 or later")),
                 qPrintable(informative));
    }
};

QTEST_MAIN(AboutBoxTest)
#include "about_box_test.moc"
