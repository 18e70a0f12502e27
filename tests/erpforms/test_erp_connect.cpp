// The ERP connection dialog over the real ODBC driver (FreeTDS): the input checks, a server that refuses
// the connection, the Windows-authentication display and what is kept in Config.ini.

#include "ErpFormsTestKit.h"
#include "core/ErpConnectParams.h"
#include "core/ProgramSettings.h"
#include "core/StoredSettings.h"
#include "gui/SourceChooser.h"
#include "platform/widgets/BusyWindow.h"
#include "platform/widgets/Dialogs.h"
#include "publishing/ErpConnectDialog.h"
#include "publishing/ErpConnection.h"
#include "publishing/PartsSources.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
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
QString closedServer()
{
    return QStringLiteral("127.0.0.1,%1").arg(closedLocalPort());
}
} // namespace

class TestErpConnect : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestProgramFolder> m_dir;
    std::unique_ptr<MessageBoxRecorder> m_recorder;
    QList<MessageBoxCall> messages() const { return m_recorder->calls(); }
    std::unique_ptr<ErpConnectDialog> m_form;

    void fill(const QString &server, const QString &database, int verifyType, const QString &user,
              const QString &password)
    {
        child<QLineEdit>(m_form.get(), "dbHostEdit")->setText(server);
        child<QLineEdit>(m_form.get(), "dbNameEdit")->setText(database);
        child<QComboBox>(m_form.get(), "verifyTypeCombo")->setCurrentIndex(verifyType);
        child<QLineEdit>(m_form.get(), "dbUserEdit")->setText(user);
        child<QLineEdit>(m_form.get(), "dbPasswordEdit")->setText(password);
    }
    QString configText() const
    {
        QFile file(m_dir->filePath(QStringLiteral("Config.ini")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

  private slots:
    void initTestCase() { testErpConnection() = new ErpConnection(this); }

    void init()
    {
        m_dir = std::make_unique<TestProgramFolder>();
        QVERIFY(m_dir->isValid());
        m_recorder = std::make_unique<MessageBoxRecorder>();
        m_form = std::make_unique<ErpConnectDialog>(nullptr, testErpConnection());
        m_form->presetSource(ErpKind::BossedWd, QStringLiteral("王道系列"));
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
            .driver = DbDriver::SqlServer, .server = "srv,1433", .database = "erp", .userName = "sa", .password = ""};
        QTest::newRow("Windows") << 0
                                 << DbConnectionSettings{.driver = DbDriver::SqlServer,
                                                         .server = "srv,1433",
                                                         .database = "erp",
                                                         .osAuthentication = true};
        QTest::newRow("SQL Server") << 1 << sqlServer;
        QTest::newRow("any other index") << 2 << sqlServer;
    }

    void connectParams()
    {
        QFETCH(int, verifyType);
        QTEST(erpConnectionSettings(verifyType, QStringLiteral(" srv,1433 "), QStringLiteral("erp "),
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
        fill(server, database, verifyType, user, QString());
        m_form->activateWindow();
        for (const char *button : {"connectDbButton", "testConnectButton"}) {
            m_recorder->clear();
            child<QPushButton>(m_form.get(), button)->click();
            QCOMPARE(messages().size(), 1);
            QTEST(messages()[0].text, "message");
            QCOMPARE(messages()[0].caption, QStringLiteral("警告"));
            QCOMPARE(messages()[0].icon, MessageIcon::Warning);
            QTEST(m_form->focusWidget()->objectName(), "focus");
        }
        QVERIFY(m_form->isVisible());
        QVERIFY(!testErpConnection()->commonConnected());
    }

    // Without the program's connection nothing can be opened: the input is checked first, then the one
    // failure is told, the dialog stays open and Config.ini keeps what it held.
    void withoutTheProgramsConnection_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("server");
        QTest::addColumn<int>("verifyType");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("message");
        QTest::newRow("连接") << "connectDbButton"
                              << "srv" << 1 << "sa"
                              << "数据库连接失败！";
        QTest::newRow("连接, Windows login needs no user") << "connectDbButton"
                                                           << "srv" << 0 << ""
                                                           << "数据库连接失败！";
        QTest::newRow("连接, the input first") << "connectDbButton"
                                               << " " << 1 << "sa"
                                               << "数据库地址不能为空！";
        QTest::newRow("测试连接") << "testConnectButton"
                                  << "srv" << 1 << "sa"
                                  << "数据库测试连接失败！";
        QTest::newRow("测试连接, the input first") << "testConnectButton"
                                                   << "srv" << 1 << " "
                                                   << "数据库用户不能为空！";
    }

    void withoutTheProgramsConnection()
    {
        QFETCH(QString, button);
        QFETCH(QString, server);
        QFETCH(int, verifyType);
        QFETCH(QString, user);
        ErpConnectionSettings{QStringLiteral("old"), QStringLiteral("db"), evtSqlServer, QStringLiteral("u"),
                              QStringLiteral("p")}
            .save(QStringLiteral("MSSQL_Pool_Local_Bossed"));
        const QString before = configText();
        m_form = std::make_unique<ErpConnectDialog>(nullptr, nullptr);
        m_form->presetSource(ErpKind::BossedWd, QStringLiteral("王道系列"));
        m_form->show();
        fill(server, QStringLiteral("erp"), verifyType, user, QStringLiteral("pw"));
        child<QPushButton>(m_form.get(), button.toLatin1().constData())->click();
        QCOMPARE(messages().size(), 1);
        QTEST(messages()[0].text, "message");
        QCOMPARE(messages()[0].caption, QStringLiteral("警告"));
        QCOMPARE(messages()[0].icon, MessageIcon::Warning);
        QVERIFY(m_form->isVisible());
        QVERIFY(!BusyWindow::isBusy(m_form.get()));
        QCOMPARE(m_form->result(), int(QDialog::Rejected));
        QCOMPARE(configText(), before);
    }

    // Each database choice of the chooser opens the connection dialog on its own source: the kind list's item,
    // the version text, and the connection its Config.ini section holds.
    void chooserPresetsTheSource_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("product");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("server");
        QTest::newRow("maker's ERP") << "wexelErpButton"
                                     << "0"
                                     << "澄远软件"
                                     << "澄远软件"
                                     << "wexel-host";
        QTest::newRow("Bossed WangDao") << "bossedWdErpButton"
                                        << "1"
                                        << "博士德软件"
                                        << "王道系列"
                                        << "bossed-host";
        QTest::newRow("Bossed other") << "bossedZdErpButton"
                                      << "1"
                                      << "博士德软件"
                                      << "王道系列"
                                      << "bossed-host";
        QTest::newRow("SiHui") << "siHuiErpButton"
                               << "2"
                               << "驷惠软件"
                               << "驷惠软件"
                               << "sihui-host";
    }

    void chooserPresetsTheSource()
    {
        QFETCH(QString, button);
        for (const auto &[section, server] :
             {std::pair{"MSSQL_Pool_Local_Wexel", "wexel-host"}, std::pair{"MSSQL_Pool_Local_Bossed", "bossed-host"},
              std::pair{"MSSQL_Pool_Local_SiHui", "sihui-host"}})
            ErpConnectionSettings{QString::fromLatin1(server), QStringLiteral("db"), evtSqlServer, QString(), QString()}
                .save(QString::fromLatin1(section));
        SourceChooser chooser(publishingPartsSources(nullptr, testErpConnection()), testSession());
        chooser.show();
        // Read while the dialog runs, compared once it is gone, so a mismatch never leaves it open.
        QStringList shown;
        whenModal(QStringLiteral("ErpConnectDialog"), [&](QWidget *dialog) {
            const auto *products = child<QComboBox>(dialog, "erpProductCombo");
            shown = {products->currentData().toString(), products->currentText(),
                     child<QLineEdit>(dialog, "programVersionEdit")->text(),
                     child<QLineEdit>(dialog, "dbHostEdit")->text()};
            static_cast<QDialog *>(dialog)->reject();
        });
        child<QAbstractButton>(&chooser, button.toLatin1().constData())->click();
        QCOMPARE(shown.size(), 4);
        QTEST(shown.at(0), "kind");
        QTEST(shown.at(1), "product");
        QTEST(shown.at(2), "version");
        QTEST(shown.at(3), "server");
        QVERIFY(chooser.isVisible());
        QVERIFY(messages().isEmpty());
    }

    void connectToAClosedPortFailsQuickly()
    {
        ErpConnectionSettings stored;
        stored.server = QStringLiteral("old");
        stored.save(QStringLiteral("MSSQL_Pool_Local_Bossed"));
        const QString before = configText();
        fill(closedServer(), QStringLiteral("erp"), 1, QStringLiteral("sa"), QStringLiteral("pw"));
        QElapsedTimer clock;
        clock.start();
        child<QPushButton>(m_form.get(), "connectDbButton")->click();
        QVERIFY(BusyWindow::isBusy(m_form.get())); // the dialog waits without taking input
        QTRY_COMPARE_WITH_TIMEOUT(messages().size(), 1, 10000);
        QVERIFY2(clock.elapsed() < 10000, "the refused connection must fail within seconds");
        QCOMPARE(messages()[0].text, QStringLiteral("数据库连接失败！"));
        QCOMPARE(messages()[0].caption, QStringLiteral("警告"));
        QCOMPARE(messages()[0].icon, MessageIcon::Warning);
        QVERIFY(m_form->isVisible());
        QVERIFY(!QApplication::overrideCursor()); // the hourglass of the attempt is gone
        QCOMPARE(m_form->result(), int(QDialog::Rejected));
        QVERIFY(!testErpConnection()->commonConnected());
        QCOMPARE(configText(), before);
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
        fill(QStringLiteral("127.0.0.1,%1").arg(silent.serverPort()), QStringLiteral("erp"), 1, QStringLiteral("sa"),
             QStringLiteral("pw"));
        child<QPushButton>(m_form.get(), button.toLatin1().constData())->click();
        QTRY_VERIFY(silent.hasPendingConnections());
        QVERIFY(BusyWindow::isBusy(m_form.get()));
        QElapsedTimer clock;
        clock.start();
        m_form.reset();
        QVERIFY2(clock.elapsed() < 1000, "the dialog goes without waiting for the server");
        QTRY_VERIFY_WITH_TIMEOUT(!testErpConnection()->busy(), 10000);
        QCOMPARE(messages().size(), 0);
        QVERIFY(!testErpConnection()->commonConnected());
        QVERIFY(!testErpConnection()->testConnected());
    }

    void failingTestKeepsTheDialogOpen()
    {
        fill(closedServer(), QStringLiteral("erp"), 1, QStringLiteral("sa"), QString());
        child<QPushButton>(m_form.get(), "testConnectButton")->click();
        QTRY_COMPARE_WITH_TIMEOUT(messages().size(), 1, 10000);
        QCOMPARE(messages()[0].text, QStringLiteral("数据库测试连接失败！"));
        QCOMPARE(messages()[0].caption, QStringLiteral("警告"));
        QCOMPARE(messages()[0].icon, MessageIcon::Warning);
        QVERIFY(m_form->isVisible());
        QVERIFY(!QApplication::overrideCursor());
        QTRY_VERIFY(!testErpConnection()->testConnected());
        QCOMPARE(configText(), QString());
    }

    void windowsAuthenticationShowsTheComputerUser()
    {
        const QString section = QStringLiteral("MSSQL_Pool_Local_Bossed");
        ErpConnectionSettings stored;
        stored.userName = QStringLiteral("sa");
        stored.password = QStringLiteral("secret");
        stored.save(section);
        auto *verify = child<QComboBox>(m_form.get(), "verifyTypeCombo");
        auto *user = child<QLineEdit>(m_form.get(), "dbUserEdit");
        auto *password = child<QLineEdit>(m_form.get(), "dbPasswordEdit");
        user->setText(QStringLiteral("typed"));

        verify->setCurrentIndex(0);
        QCOMPARE(child<QLabel>(m_form.get(), "userNameLabel")->text(), QStringLiteral("电脑用户名："));
        QCOMPARE(child<QLabel>(m_form.get(), "passwordLabel")->text(), QStringLiteral("电脑密码："));
        QCOMPARE(user->text(), getLocalComputerName() + QLatin1Char('\\') + getLocalUserName());
        QCOMPARE(password->text(), QString());
        QVERIFY(!user->isEnabled() && !password->isEnabled());

        verify->setCurrentIndex(1);
        QCOMPARE(child<QLabel>(m_form.get(), "userNameLabel")->text(), QStringLiteral("数据库用户："));
        QCOMPARE(user->text(), QStringLiteral("sa"));
        QCOMPARE(password->text(), QStringLiteral("secret"));
        QVERIFY(user->isEnabled() && password->isEnabled());
    }

    void formShowReadsTheSourceSection()
    {
        const QString section = QStringLiteral("MSSQL_Pool_Local_SiHui");
        ErpConnectionSettings{QStringLiteral("10.0.0.5"), QStringLiteral("sihui"), evtWindows, QString(), QString()}
            .save(section);
        ErpConnectDialog form(nullptr, testErpConnection());
        form.presetSource(ErpKind::SiHui, QStringLiteral("驷惠软件"));
        form.show();
        QCOMPARE(child<QLineEdit>(&form, "dbHostEdit")->text(), QStringLiteral("10.0.0.5"));
        QCOMPARE(child<QLineEdit>(&form, "dbNameEdit")->text(), QStringLiteral("sihui"));
        QCOMPARE(child<QComboBox>(&form, "verifyTypeCombo")->currentIndex(), 0);
        QVERIFY(!child<QLineEdit>(&form, "dbUserEdit")->isEnabled());
        QCOMPARE(child<QLineEdit>(&form, "programVersionEdit")->text(), QStringLiteral("驷惠软件"));
        QVERIFY(!child<QComboBox>(&form, "erpProductCombo")->isVisible());
    }
};

VANTREL_TEST_MAIN(TestErpConnect)
#include "test_erp_connect.moc"
