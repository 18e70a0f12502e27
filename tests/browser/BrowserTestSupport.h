#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

#include "tools/platform-sim/PlatformSim.h"

class QObject;
class BrowserReportForm;

// Starts the browser runtime the way the program does (before and after the QApplication), then runs tests.
// The test object goes before the application, so no page it holds outlives the browser profile.
int runBrowserTests(int argc, char **argv, std::unique_ptr<QObject> (*makeTests)());

// The main function of a browser test: the test object is made once the application exists.
#define VANTREL_BROWSER_TEST_MAIN(TestClass)                                                                           \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        return runBrowserTests(argc, argv,                                                                             \
                               []() -> std::unique_ptr<QObject> { return std::make_unique<TestClass>(); });            \
    }

// Browser views that still exist anywhere in the program.
int webViewsLeft();

// An HTML page whose script runs on load.
QByteArray pageWithScript(const QString &script, const QString &body = {});

// The simulator's reply carrying an HTML page.
SimReply htmlReply(const QByteArray &body);

// How a modal run of a browser form went.
struct ModalRun {
    int result = -1;
    QString title;           // the page's title when the run was ended ("done…")
    QStringList dialogTexts; // texts of the browser's own dialogs shown meanwhile
    bool closedByDealer = false;
    bool hiddenAtOnce = false; // closing hid the form before the browser had gone
    bool browserGone = false;  // the browser no longer existed when exec() returned
    bool timedOut = false;
};

// Shows the form with exec(), as its callers do. Once the page's title starts with "done" (or its load
// failed) while the form is still open, closes it with the window's close button. The browser's own dialogs
// are answered with accept (true) or reject.
ModalRun runModal(BrowserReportForm &form, bool acceptDialogs = false);
