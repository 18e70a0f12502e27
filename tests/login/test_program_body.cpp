#include "LoginFixture.h"
#include "tests/support/TestSupport.h"
#include "tools/platform-sim/SimDefaults.h"

#include "core/ErpConnectParams.h"
#include "core/ErpPartsQueries.h"
#include "core/ProgramSettings.h"
#include "platform/base/ThreadLeftovers.h"
#include "platform/db/DbConnection.h"
#include "platform/widgets/BusyWindow.h"
#include "publishing/ErpConnection.h"
#include "shell/LoginWindow.h"
#include "shell/MainWindow.h"
#include "shell/ProgramBody.h"
#include "tests/browser/BrowserTestSupport.h"
#include "tests/support/ErpFixture.h"
#include "tests/support/ErpStandIn.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace
{

// Notes the state of the program at the first event that reaches the main window, which comes while it is
// being made and shown.
class FirstSight : public QObject
{
  public:
    bool seen = false;
    QString title;
    bool erpConnectionExisted = false;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (auto *window = qobject_cast<MainWindow *>(watched); !seen && window) {
            seen = true;
            title = QApplication::applicationName();
            erpConnectionExisted = window->erpConnection() != nullptr;
        }
        return QObject::eventFilter(watched, event);
    }
};

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// A newer main program is published and the dealer declines it: the program ends by itself at the login.
void declineNewerProgram(LoginFixture &fx)
{
    fx.writeLocalExe(QStringLiteral("VantrelToolUpdate"), QStringLiteral("1.0.0.1"), "#!/bin/sh\nexit 0\n");
    fx.writeLocalExe(QStringLiteral("VantrelTool"), QStringLiteral("1.0.0.1"));
    fx.setVersionReply(QStringLiteral("toolVersion"), LoginFixture::publishedVersion("1.0.0.2"));
    fx.answers = {MessageAnswer::No};
}

} // namespace

// The program body as main() runs it, inside the test's application.
class TestProgramBody : public QObject
{
    Q_OBJECT
  private slots:
    void loginClosedEndsTheProgram();
    void newerProgramEndsTheProgram();
    void interruptedUpdateIsUndoneAtStart();
    void loginOpensTheMainWindow();

  private:
    static int run(ProgramBody &program);
};

int TestProgramBody::run(ProgramBody &program)
{
    static char name[] = "VantrelTool";
    static char *argv[] = {name, nullptr};
    return program.run(1, argv);
}

void TestProgramBody::loginClosedEndsTheProgram()
{
    LoginFixture fx;
    QVERIFY(fx.ready());
    const QString title = QApplication::applicationName();

    // The dealer closes the login window with its close button.
    bool loginShown = false;
    bool loginFreed = false;
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&] {
        LoginWindow *login = findWindow<LoginWindow>();
        if (login && login->isVisible() && !loginShown) {
            loginShown = true;
            connect(login, &QObject::destroyed, this, [&] { loginFreed = true; });
            login->close();
        }
    });
    closer.start(20);

    QElapsedTimer elapsed;
    elapsed.start();
    QCOMPARE(run(fx.program), 0);
    QVERIFY(elapsed.elapsed() < 10000);
    QVERIFY(loginShown);
    QVERIFY(loginFreed);
    QVERIFY(!findWindow<LoginWindow>());
    QVERIFY(!fx.program.browserRuntime());
    QCOMPARE(QApplication::applicationName(), title); // the title changes only with a login
    QCOMPARE(fx.sim.requests(QStringLiteral("uploadtool/cust/loginSubmit")).size(), 0);
}

void TestProgramBody::newerProgramEndsTheProgram()
{
    LoginFixture fx;
    QVERIFY(fx.ready());
    declineNewerProgram(fx);

    // Nobody touches the login: it must close by itself once the program is told to end.
    QElapsedTimer elapsed;
    elapsed.start();
    QCOMPARE(run(fx.program), 0);
    QVERIFY(elapsed.elapsed() < 10000);
    QCOMPARE(fx.boxes.size(), 1);
    QCOMPARE(fx.boxes[0].text, QStringLiteral("当前程序需要更新，您是否现在更新？"));
    QVERIFY(fx.program.terminated());
    QVERIFY(!findWindow<LoginWindow>());
    QVERIFY(!fx.program.browserRuntime());
}

void TestProgramBody::interruptedUpdateIsUndoneAtStart()
{
    LoginFixture fx;
    QVERIFY(fx.ready());
    declineNewerProgram(fx);
    // An update killed between the two renames of a file: the original waits aside, and its place is empty.
    const QString staging = fx.programFolder() + QStringLiteral(".VantrelToolUpdate-staging-Ab12Cd");
    QVERIFY(QDir().mkpath(staging));
    QVERIFY(writeFile(staging + QStringLiteral("/old-0"), "old a"));
    QVERIFY(writeFile(staging + QStringLiteral("/file-0"), "new a"));
    QVERIFY(writeFile(staging + QStringLiteral("/journal"),
                      R"({"state":"placing","files":[{"target":"a.dat","staged":"file-0","aside":"old-0"}],)"
                      R"("folders":[]})"));

    QCOMPARE(run(fx.program), 0);
    QCOMPARE(readFile(fx.programFolder() + QStringLiteral("a.dat")), QByteArray("old a"));
    QVERIFY(!QFileInfo::exists(staging));
    QCOMPARE(fx.boxes.size(), 1); // the update question alone
}

void TestProgramBody::loginOpensTheMainWindow()
{
    LoginFixture fx;
    QVERIFY(fx.ready());
    fx.sim.setReply(QStringLiteral("uploadtool/cust/loginSubmit"),
                    jsonReply(R"({"success":true,"data":{"custno":"C001","custname":"青槐汽配","shopno":"S009"}})"));

    // A search form closed while its statement ran left it on the shared connection; the server never answers
    // it. The program's end does not wait for it while anything is on screen.
    useErpStandIn();
    QTemporaryDir erpFolder;
    ErpFixture erp(ErpProduct::Wexel, erpFolder.path());
    setErpStandInHang(QStringLiteral("from Company"));
    const auto releaseHang = qScopeGuard([] { clearErpStandInHangs(); });
    bool statementLeft = false;
    bool windowShownWhenErpConnectionWent = true;

    // The dealer signs in; once the login is over the program is told to end, as "退出" does.
    bool signedIn = false;
    QString titleAfterLogin;
    bool mainWindowShown = false;
    bool erpConnectionMade = false;
    QPointer<ErpConnection> erpConnection; // the one the program body handed the main window
    // Browser views while the loop ran, and when the data module went, the first thing to go once it was over.
    int viewsWhileRunning = 0;
    int viewsWhenErpConnectionWent = -1;
    // What the main window found when it first heard of anything: the title already set, no data module yet.
    FirstSight firstSight;
    qApp->installEventFilter(&firstSight);
    QTimer dealer;
    connect(&dealer, &QTimer::timeout, this, [&] {
        LoginWindow *login = findWindow<LoginWindow>();
        // The login takes input once its version checks are over; a click before that starts nothing.
        if (login && login->isVisible() && !BusyWindow::isBusy(login) && !signedIn) {
            signedIn = true;
            login->findChild<QLineEdit *>(QStringLiteral("userNameEdit"))->setText(QStringLiteral("dealer"));
            login->findChild<QLineEdit *>(QStringLiteral("passwordEdit"))->setText(QStringLiteral("secret"));
            login->findChild<QPushButton *>(QStringLiteral("loginButton"))->click();
        } else if (signedIn && !login && titleAfterLogin.isEmpty()) {
            titleAfterLogin = QApplication::applicationName();
            mainWindowShown = findWindow<MainWindow>() && findWindow<MainWindow>()->isVisible();
            if (mainWindowShown)
                erpConnection = findWindow<MainWindow>()->erpConnection();
            erpConnectionMade = !erpConnection.isNull();
            viewsWhileRunning = webViewsLeft();
            if (!erpConnectionMade) {
                fx.program.terminate();
                return;
            }
            connect(erpConnection.data(), &QObject::destroyed, this, [&] {
                viewsWhenErpConnectionWent = webViewsLeft();
                windowShownWhenErpConnectionWent = findWindow<MainWindow>() && findWindow<MainWindow>()->isVisible();
            });
            erpConnection->commonWorker()->jobs()->post(
                [settings = erp.connectionSettings()](DbConnection &connection) {
                    require(openErpConnection(connection, settings, 10));
                    static_cast<void>(runErpQuery(connection, QStringLiteral("select CompNo, CompName from Company")));
                });
        } else if (erpConnectionMade && !statementLeft && erpStandInHanging() == 1) {
            statementLeft = true;
            fx.program.terminate();
        }
    });
    dealer.start(50);

    QElapsedTimer elapsed;
    elapsed.start();
    QCOMPARE(run(fx.program), 0);
    QVERIFY(elapsed.elapsed() < 30000);
    QVERIFY(signedIn);
    QCOMPARE(titleAfterLogin, QStringLiteral("青槐集云工具"));
    QCOMPARE(QApplication::applicationName(), QStringLiteral("青槐集云工具"));
    qApp->removeEventFilter(&firstSight);
    QVERIFY(mainWindowShown);
    QVERIFY(erpConnectionMade);
    // The home page's browser went while events could still flow, before anything of the window went.
    QCOMPARE(viewsWhileRunning, 1);
    QCOMPARE(viewsWhenErpConnectionWent, 0);
    QVERIFY(firstSight.seen);
    QCOMPARE(firstSight.title, QStringLiteral("青槐集云工具"));
    QVERIFY(!firstSight.erpConnectionExisted);
    // Both are gone once the loop has ended.
    QVERIFY(!findWindow<MainWindow>());
    QVERIFY(erpConnection.isNull());
    QVERIFY(!findWindow<LoginWindow>());
    QVERIFY(!fx.program.browserRuntime());
    // Off the screen before the data module went, and gone while the statement still waits; it ends on its own.
    QVERIFY(statementLeft);
    QVERIFY(!windowShownWhenErpConnectionWent);
    QCOMPARE(erpStandInHanging(), 1);
    clearErpStandInHangs();
    QTRY_COMPARE(leftoverThreadCount(), 0);
}

VANTREL_TEST_MAIN(TestProgramBody)
#include "test_program_body.moc"
