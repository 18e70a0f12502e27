// The ERP connection dialog over the real ODBC driver (FreeTDS): the input checks, a server that refuses
// the connection, the Windows-authentication display and what is kept in Config.ini.

#include "ErpFormsTestKit.h"
#include "core/ErpConnectParams.h"
#include "gui/MainWindowPageList.h"
#include "platform/widgets/BusyWindow.h"
#include "platform/widgets/Dialogs.h"
#include "publishing/ErpConnectDialog.h"
#include "publishing/ErpConnection.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTest>

#include <memory>

namespace
{
// A loopback address on which nothing listens, so a connection is refused at once.
QString ClosedServer()
{
    return QStringLiteral("127.0.0.1,%1").arg(ClosedLocalPort());
}
} // namespace

class TTestErpConnect : public QObject
{
    Q_OBJECT

    std::unique_ptr<TTestProgramFolder> m_dir;
    std::unique_ptr<TMessageBoxRecorder> m_recorder;
    QList<MessageBoxCall> Messages() const { return m_recorder->Calls(); }
    std::unique_ptr<ErpConnectDialog> m_form;

    void Fill(const QString &server, const QString &database, int verifyType, const QString &user,
              const QString &password)
    {
        Child<QLineEdit>(m_form.get(), "dbHostEdit")->setText(server);
        Child<QLineEdit>(m_form.get(), "dbNameEdit")->setText(database);
        Child<QComboBox>(m_form.get(), "verifyTypeCombo")->setCurrentIndex(verifyType);
        Child<QLineEdit>(m_form.get(), "dbUserEdit")->setText(user);
        Child<QLineEdit>(m_form.get(), "dbPasswordEdit")->setText(password);
    }
    QString ConfigText() const
    {
        QFile file(m_dir->FilePath(QStringLiteral("Config.ini")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

  private slots:
    void initTestCase() { TestDataModule() = new ErpConnection(this); }

    void init()
    {
        m_dir = std::make_unique<TTestProgramFolder>();
        QVERIFY(m_dir->IsValid());
        m_recorder = std::make_unique<TMessageBoxRecorder>();
        m_form = std::make_unique<ErpConnectDialog>(nullptr, TestDataModule());
        m_form->PresetSource(QStringLiteral("1"), QStringLiteral("王道系列"));
        m_form->show();
    }

    void cleanup()
    {
        m_form.reset();
        m_recorder.reset();
        m_dir.reset();
    }

    void connectParams_data()
    {
        QTest::addColumn<int>("verifyType");
        QTest::addColumn<DbConnectionSettings>("settings");
        const DbConnectionSettings sqlServer{
            .Driver = DbDriver::SqlServer, .Server = "srv,1433", .Database = "erp", .UserName = "sa", .Password = ""};
        QTest::newRow("Windows") << 0
                                 << DbConnectionSettings{.Driver = DbDriver::SqlServer,
                                                         .Server = "srv,1433",
                                                         .Database = "erp",
                                                         .OsAuthentication = true};
        QTest::newRow("SQL Server") << 1 << sqlServer;
        QTest::newRow("any other index") << 2 << sqlServer;
    }

    void connectParams()
    {
        QFETCH(int, verifyType);
        QTEST(ErpConnectionSettings(verifyType, QStringLiteral(" srv,1433 "), QStringLiteral("erp "),
                                    QStringLiteral(" sa"), QStringLiteral("   ")),
              "settings");
    }

    void inputChecks_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("database");
        QTest::addColumn<int>("verifyType");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("no server") << "  "
                                   << "db" << 1 << "sa"
                                   << "数据库地址不能为空！"
                                   << "dbHostEdit";
        QTest::newRow("no database") << "srv"
                                     << " " << 1 << "sa"
                                     << "数据库名称不能为空！"
                                     << "dbNameEdit";
        QTest::newRow("no user with SQL Server login") << "srv"
                                                       << "db" << 1 << " "
                                                       << "数据库用户不能为空！"
                                                       << "dbUserEdit";
    }

    void inputChecks()
    {
        QFETCH(QString, server);
        QFETCH(QString, database);
        QFETCH(int, verifyType);
        QFETCH(QString, user);
        Fill(server, database, verifyType, user, QString());
        m_form->activateWindow();
        for (const char *button : {"connectDbButton", "testConnectButton"}) {
            m_recorder->Clear();
            Child<QPushButton>(m_form.get(), button)->click();
            QCOMPARE(Messages().size(), 1);
            QTEST(Messages()[0].Text, "message");
            QCOMPARE(Messages()[0].Caption, QStringLiteral("警告"));
            QCOMPARE(Messages()[0].Icon, MessageIcon::Warning);
            QTEST(m_form->focusWidget()->objectName(), "focus");
        }
        QVERIFY(m_form->isVisible());
        QVERIFY(!TestDataModule()->CommonConnected());
    }

    void connectToAClosedPortFailsQuickly()
    {
        WriteConfigString(QStringLiteral("MSSQL_Pool_Local_Bossed"), QStringLiteral("Server"), QStringLiteral("old"));
        const QString before = ConfigText();
        Fill(ClosedServer(), QStringLiteral("erp"), 1, QStringLiteral("sa"), QStringLiteral("pw"));
        QElapsedTimer clock;
        clock.start();
        Child<QPushButton>(m_form.get(), "connectDbButton")->click();
        QVERIFY(BusyWindow::isBusy(m_form.get())); // the dialog waits without taking input
        QTRY_COMPARE_WITH_TIMEOUT(Messages().size(), 1, 10000);
        QVERIFY2(clock.elapsed() < 10000, "the refused connection must fail within seconds");
        QCOMPARE(Messages()[0].Text, QStringLiteral("数据库连接失败！"));
        QCOMPARE(Messages()[0].Caption, QStringLiteral("警告"));
        QCOMPARE(Messages()[0].Icon, MessageIcon::Warning);
        QVERIFY(m_form->isVisible());
        QVERIFY(!QApplication::overrideCursor()); // the hourglass of the attempt is gone
        QCOMPARE(m_form->result(), int(QDialog::Rejected));
        QVERIFY(!TestDataModule()->CommonConnected());
        QCOMPARE(ConfigText(), before);
    }

    // A server that takes the connection and never answers: the dialog waits without taking input, closing
    // it ends the wait at once, and nothing is told afterwards; the worker gives up at the login time-out
    // and the connection stays closed.
    void closingWhileTheConnectWaits_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("连接") << "connectDbButton";
        QTest::newRow("测试连接") << "testConnectButton";
    }

    void closingWhileTheConnectWaits()
    {
        QFETCH(QString, button);
        qputenv("VANTREL_MSSQL_LOGIN_TIMEOUT", "2");
        const auto restore = qScopeGuard([] { qunsetenv("VANTREL_MSSQL_LOGIN_TIMEOUT"); });
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        Fill(QStringLiteral("127.0.0.1,%1").arg(silent.serverPort()), QStringLiteral("erp"), 1, QStringLiteral("sa"),
             QStringLiteral("pw"));
        Child<QPushButton>(m_form.get(), button.toLatin1().constData())->click();
        QTRY_VERIFY(silent.hasPendingConnections());
        QVERIFY(BusyWindow::isBusy(m_form.get()));
        QElapsedTimer clock;
        clock.start();
        m_form.reset();
        QVERIFY2(clock.elapsed() < 1000, "the dialog goes without waiting for the server");
        QTRY_VERIFY_WITH_TIMEOUT(!TestDataModule()->Busy(), 10000);
        QCOMPARE(Messages().size(), 0);
        QVERIFY(!TestDataModule()->CommonConnected());
        QVERIFY(!TestDataModule()->TestConnected());
    }

    void failingTestKeepsTheDialogOpen()
    {
        Fill(ClosedServer(), QStringLiteral("erp"), 1, QStringLiteral("sa"), QString());
        Child<QPushButton>(m_form.get(), "testConnectButton")->click();
        QTRY_COMPARE_WITH_TIMEOUT(Messages().size(), 1, 10000);
        QCOMPARE(Messages()[0].Text, QStringLiteral("数据库测试连接失败！"));
        QCOMPARE(Messages()[0].Caption, QStringLiteral("警告"));
        QCOMPARE(Messages()[0].Icon, MessageIcon::Warning);
        QVERIFY(m_form->isVisible());
        QVERIFY(!QApplication::overrideCursor());
        QTRY_VERIFY(!TestDataModule()->TestConnected());
        QCOMPARE(ConfigText(), QString());
    }

    void windowsAuthenticationShowsTheComputerUser()
    {
        const QString section = QStringLiteral("MSSQL_Pool_Local_Bossed");
        WriteConfigString(section, QStringLiteral("User_Name"), QStringLiteral("sa"));
        WriteConfigString(section, QStringLiteral("Password"), QStringLiteral("secret"));
        auto *verify = Child<QComboBox>(m_form.get(), "verifyTypeCombo");
        auto *user = Child<QLineEdit>(m_form.get(), "dbUserEdit");
        auto *password = Child<QLineEdit>(m_form.get(), "dbPasswordEdit");
        user->setText(QStringLiteral("typed"));

        verify->setCurrentIndex(0);
        QCOMPARE(Child<QLabel>(m_form.get(), "userNameLabel")->text(), QStringLiteral("电脑用户名："));
        QCOMPARE(Child<QLabel>(m_form.get(), "passwordLabel")->text(), QStringLiteral("电脑密码："));
        QCOMPARE(user->text(), GetLocalComputerName() + QLatin1Char('\\') + GetLocalUserName());
        QCOMPARE(password->text(), QString());
        QVERIFY(!user->isEnabled() && !password->isEnabled());

        verify->setCurrentIndex(1);
        QCOMPARE(Child<QLabel>(m_form.get(), "userNameLabel")->text(), QStringLiteral("数据库用户："));
        QCOMPARE(user->text(), QStringLiteral("sa"));
        QCOMPARE(password->text(), QStringLiteral("secret"));
        QVERIFY(user->isEnabled() && password->isEnabled());
    }

    void formShowReadsTheSourceSection()
    {
        const QString section = QStringLiteral("MSSQL_Pool_Local_SiHui");
        WriteConfigString(section, QStringLiteral("Server"), QStringLiteral("10.0.0.5"));
        WriteConfigString(section, QStringLiteral("Database"), QStringLiteral("sihui"));
        WriteConfigInteger(section, QStringLiteral("VerifyType"), 0);
        ErpConnectDialog form(nullptr, TestDataModule());
        form.PresetSource(QStringLiteral("2"), QStringLiteral("驷惠软件"));
        form.show();
        QCOMPARE(Child<QLineEdit>(&form, "dbHostEdit")->text(), QStringLiteral("10.0.0.5"));
        QCOMPARE(Child<QLineEdit>(&form, "dbNameEdit")->text(), QStringLiteral("sihui"));
        QCOMPARE(Child<QComboBox>(&form, "verifyTypeCombo")->currentIndex(), 0);
        QVERIFY(!Child<QLineEdit>(&form, "dbUserEdit")->isEnabled());
        QCOMPARE(Child<QLineEdit>(&form, "programVersionEdit")->text(), QStringLiteral("驷惠软件"));
        QVERIFY(!Child<QComboBox>(&form, "erpProductCombo")->isVisible());
    }
};

QTEST_MAIN(TTestErpConnect)
#include "test_erp_connect.moc"
