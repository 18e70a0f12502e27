#pragma once

#include "core/ErpConnectParams.h"
#include "platform/db/DbConnection.h"
#include "platform/widgets/BusyWindow.h"
#include "publishing/ErpConnection.h"
#include "publishing/ErpSearchForm.h"
#include "tests/support/ErpFixture.h"
#include "tests/support/ErpStandIn.h"
#include "tests/support/JobWait.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// A child widget of a form by its object name; a missing one ends the test run loudly.
template <class T> T *child(QWidget *form, const char *name)
{
    T *child = form->findChild<T *>(QString::fromLatin1(name));
    if (!child)
        qFatal("no child %s", name);
    return child;
}

// The test program's data module, which the program body would hand down: made by TErpFormsSession::Prepare
// or by the test itself, and handed to the forms and dialogs a test makes.
inline QPointer<ErpConnection> &testErpConnection()
{
    static QPointer<ErpConnection> erpConnection;
    return erpConnection;
}

// The shared connection of the test program's data module, opened on settings or closed on its worker; the
// test waits until it is done (a form never waits so).
inline void openSharedConnection(const DbConnectionSettings &settings)
{
    const int limit = testErpConnection()->statementLimit();
    runAndWait(*testErpConnection()->commonWorker()->jobs(), [settings, limit](DbConnection &connection) {
        require(openErpConnection(connection, settings, limit));
    });
}
inline DbConnectionSettings sharedConnectionSettings()
{
    return callAndWait<DbConnectionSettings>(*testErpConnection()->commonWorker()->jobs(),
                                             [](DbConnection &connection) { return connection.connectionSettings; });
}
inline void closeSharedConnection()
{
    runAndWait(*testErpConnection()->commonWorker()->jobs(), [](DbConnection &connection) { connection.close(); });
}

// Waits until the window takes input again, its statements or requests answered; false when it is still busy
// after timeout milliseconds.
inline bool waitUntilIdle(const QWidget *window, int timeout = 10000)
{
    return QTest::qWaitFor([window] { return !BusyWindow::isBusy(window); }, timeout);
}

// A new search form of one ERP product on the test program's session and data module, not shown yet.
inline std::unique_ptr<ErpSearchForm> newErpSearchForm(ErpKind kind, AutoPublishRunner *publisher = nullptr)
{
    Session &session = testSession();
    switch (kind) {
    case ErpKind::Wexel: return std::make_unique<WexelSearchForm>(session, nullptr, publisher, testErpConnection());
    case ErpKind::BossedWd:
        return std::make_unique<BossedWdSearchForm>(session, nullptr, publisher, testErpConnection());
    case ErpKind::BossedOther:
        return std::make_unique<BossedOtherSearchForm>(session, nullptr, publisher, testErpConnection());
    case ErpKind::SiHui: break;
    }
    return std::make_unique<SiHuiSearchForm>(session, nullptr, publisher, testErpConnection());
}

// What every ERP form test runs in: a program folder and a message-box recorder of its own, no injected
// database failure, and the shared connection of the data module closed again at the end.
class ErpFormsSession
{
  public:
    // Once per test program: the stand-in driver and the data module whose connection the forms share.
    static void prepare(QObject *owner)
    {
        useErpStandIn();
        testErpConnection() = new ErpConnection(owner);
    }

    ErpFormsSession() { clearErpStandInFailures(); }
    ~ErpFormsSession()
    {
        closeSharedConnection();
        clearErpStandInFailures();
    }

    // A fixture database of the product in the program folder, with the shared connection open on it.
    std::unique_ptr<ErpFixture> connect(ErpKind kind, const ErpFixtureOptions &options = {},
                                        const QString &databaseName = QStringLiteral("ErpData"))
    {
        auto erp = std::make_unique<ErpFixture>(erpProductOf(kind), dir.path(), options, databaseName);
        openSharedConnection(erp->connectionSettings());
        return erp;
    }

    TestProgramFolder dir;
    MessageBoxRecorder recorder;
};
