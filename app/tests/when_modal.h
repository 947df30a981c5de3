#pragma once

// Answers a modal dialog from inside the event loop it runs, for tests of the real window.

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QtTest>
#include <functional>

namespace velko::testing {

// Runs `act` once the next modal dialog is open (from the event loop that dialog runs). The
// dialog is closed afterwards should `act` have failed before closing it.
inline void WhenModal(std::function<void(QWidget*)> act) {
    QTimer::singleShot(0, qApp, [act] {
        QWidget* modal = QApplication::activeModalWidget();
        QVERIFY(modal);
        act(modal);
        if (auto* dialog = qobject_cast<QDialog*>(modal); dialog && dialog->isVisible())
            dialog->reject();
    });
}

}  // namespace velko::testing
