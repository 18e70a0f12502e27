#pragma once

#include "core/ErpConnectParams.h"
#include "gui/MainWindowPageList.h"
#include "platform/db/DbConnection.h"
#include "platform/widgets/BusyWindow.h"
#include "publishing/ErpConnection.h"
#include "publishing/ErpSearchForm.h"
#include "tests/support/ErpFixture.h"
#include "tests/support/ErpStandIn.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

// A child widget of a form by its object name; a missing one ends the test run loudly.
template <class T> T *Child(QWidget *form, const char *name)
{
    T *child = form->findChild<T *>(QString::fromLatin1(name));
    if (!child)
        qFatal("no child %s", name);
    return child;
}

// A program folder of the test's own (its Config.ini starts absent) for as long as it lives.
class TTestProgramFolder
{
  public:
    TTestProgramFolder() { OverrideProgramFolder(m_dir.path()); }
    ~TTestProgramFolder() { OverrideProgramFolder(QString()); }
    bool IsValid() const { return m_dir.isValid(); }
    QString Path() const { return m_dir.path(); }
    QString FilePath(const QString &name) const { return m_dir.filePath(name); }

  private:
    QTemporaryDir m_dir;
};

// The test program's data module, which the program body would hand down: made by TErpFormsSession::Prepare
// or by the test itself, and handed to the forms and dialogs a test makes.
inline QPointer<ErpConnection> &TestDataModule()
{
    static QPointer<ErpConnection> dataModule;
    return dataModule;
}

// The shared connection of the test program's data module, opened on settings or closed on its worker; the
// test waits until it is done (a form never waits so).
inline void OpenSharedConnection(const DbConnectionSettings &settings)
{
    const int limit = TestDataModule()->StatementLimit();
    TestDataModule()->CommonWorker()->jobs()->run(
        [settings, limit](DbConnection &connection) { OpenErpConnection(connection, settings, limit); });
}
inline DbConnectionSettings SharedConnectionSettings()
{
    return TestDataModule()->CommonWorker()->jobs()->call<DbConnectionSettings>(
        [](DbConnection &connection) { return connection.Settings; });
}
inline void CloseSharedConnection()
{
    TestDataModule()->CommonWorker()->jobs()->run([](DbConnection &connection) { connection.Close(); });
}

// Waits until the window takes input again, its statements or requests answered; false when it is still busy
// after timeout milliseconds.
inline bool WaitUntilIdle(const QWidget *window, int timeout = 10000)
{
    return QTest::qWaitFor([window] { return !BusyWindow::isBusy(window); }, timeout);
}

// A new search form of one ERP product on the test program's session and data module, not shown yet.
inline std::unique_ptr<ErpSearchForm> NewErpSearchForm(ErpProfileKind kind, AutoPublishRunner *publisher = nullptr)
{
    Session &session = TestSession();
    switch (kind) {
    case ErpProfileKind::Wexel: return std::make_unique<WexelSearchForm>(session, nullptr, publisher, TestDataModule());
    case ErpProfileKind::BossedWD:
        return std::make_unique<BossedWdSearchForm>(session, nullptr, publisher, TestDataModule());
    case ErpProfileKind::BossedOther:
        return std::make_unique<BossedOtherSearchForm>(session, nullptr, publisher, TestDataModule());
    case ErpProfileKind::SiHui: break;
    }
    return std::make_unique<SiHuiSearchForm>(session, nullptr, publisher, TestDataModule());
}

// What every ERP form test runs in: a program folder and a message-box recorder of its own, no injected
// database failure, and the shared connection of the data module closed again at the end.
class TErpFormsSession
{
  public:
    // Once per test program: the stand-in driver and the data module whose connection the forms share.
    static void Prepare(QObject *owner)
    {
        UseErpStandIn();
        TestDataModule() = new ErpConnection(owner);
    }

    TErpFormsSession() { ClearErpStandInFailures(); }
    ~TErpFormsSession()
    {
        CloseSharedConnection();
        ClearErpStandInFailures();
    }

    // A fixture database of the product in the program folder, with the shared connection open on it.
    std::unique_ptr<TErpFixture> Connect(ErpProfileKind kind, const TErpFixtureOptions &options = {},
                                         const QString &databaseName = QStringLiteral("ErpData"))
    {
        auto erp = std::make_unique<TErpFixture>(ErpProductOf(kind), Dir.Path(), options, databaseName);
        OpenSharedConnection(erp->ConnectionSettings());
        return erp;
    }

    TTestProgramFolder Dir;
    TMessageBoxRecorder Recorder;
};
