// The online-account dialog against the simulated online ERP service: the input checks, the two requests
// as the service receives them, every reply check with its message, and what a success (only a success)
// leaves behind: the session's online ERP address and account, and the Net_Wexel settings.

#include "OnlineErpTestKit.h"
#include "core/StoredSettings.h"
#include "gui/SourceChooser.h"
#include "publishing/OnlineErpAccountDialog.h"
#include "publishing/OnlineErpSearchForm.h"
#include "publishing/PartsSources.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

namespace
{
const QString AddressPath = QStringLiteral("User/getLoginUrl.do");
const QString LoginPath = QStringLiteral("User/qelLoginSubmit.do");

void enter(OnlineErpAccountDialog &dialog, const QString &account, const QString &user, const QString &password)
{
    child<QLineEdit>(&dialog, "onlineErpAccountEdit")->setText(account);
    child<QLineEdit>(&dialog, "onlineErpUserEdit")->setText(user);
    child<QLineEdit>(&dialog, "onlineErpPasswordEdit")->setText(password);
}

void press(OnlineErpAccountDialog &dialog)
{
    child<QPushButton>(&dialog, "connectDbButton")->click();
}

// Presses "连接" and waits for the answers.
[[nodiscard]] bool connectAndWait(OnlineErpAccountDialog &dialog)
{
    press(dialog);
    return waitUntilIdle(&dialog);
}

// The account Config.ini holds: number, user and password.
QStringList savedAccount()
{
    const OnlineErpAccountSettings saved = OnlineErpAccountSettings::load();
    return {saved.accountNo, saved.userName, saved.password};
}
} // namespace

class TestOnlineAccount : public QObject
{
    Q_OBJECT

  private slots:
    void inputChecks_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus"); // the edit that has the focus once the box is closed
        QTest::newRow("no account") << ""
                                    << "u"
                                    << "p"
                                    << "澄远账号不能为空！"
                                    << "onlineErpAccountEdit";
        QTest::newRow("blank account") << "   "
                                       << "u"
                                       << "p"
                                       << "澄远账号不能为空！"
                                       << "onlineErpAccountEdit";
        QTest::newRow("no user") << "A001"
                                 << " "
                                 << "p"
                                 << "用户名不能为空！"
                                 << "onlineErpUserEdit";
        QTest::newRow("no password") << "A001"
                                     << "u"
                                     << "  "
                                     << "用户密码不能为空！"
                                     << "onlineErpPasswordEdit";
        QTest::newRow("all empty: account first") << ""
                                                  << ""
                                                  << ""
                                                  << "澄远账号不能为空！"
                                                  << "onlineErpAccountEdit";
    }
    void inputChecks()
    {
        QFETCH(QString, account);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, message);
        OnlineErpTestEnv env;
        QVERIFY(env.ready());
        OnlineErpAccountDialog dialog(testSession());
        dialog.show();
        dialog.activateWindow();
        enter(dialog, account, user, password);
        QVERIFY(connectAndWait(dialog));
        QCOMPARE(env.boxes.texts(), QStringList{message});
        QCOMPARE(env.boxes.calls().first().caption, QStringLiteral("警告"));
        QCOMPARE(env.boxes.calls().first().icon, MessageIcon::Warning);
        QTEST(dialog.focusWidget()->objectName(), "focus");
        QVERIFY(env.sim().requests().isEmpty());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(dialog.isVisible());
    }

    // Each row replaces one reply; a failure shows its text (caption "提示"), keeps the dialog open and writes
    // nothing.
    void replies_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("message");
        const QString address = AddressPath, login = LoginPath;
        QTest::newRow("address: not JSON") << address << QByteArray("<html>busy</html>") << "获取登录地址失败！";
        QTest::newRow("address: no root") << address << QByteArray(R"({"success":true})") << "获取登录地址失败！";
        QTest::newRow("address: refused with msg")
            << address << QByteArray(R"({"success":false,"msg":"账号不存在","root":{}})") << "账号不存在";
        QTest::newRow("address: refused without msg")
            << address << QByteArray(R"({"success":false,"root":{}})") << "请检查用户名或者密码是否正确！";
        QTest::newRow("address: success as text")
            << address << QByteArray(R"({"success":"true","msg":"","root":{"loginUrl":"http:\/\/x\/"}})")
            << "请检查用户名或者密码是否正确！";
        QTest::newRow("address: no loginUrl")
            << address << QByteArray(R"({"success":true,"root":{"loginUrl":""}})") << "获取登录地址失败！";
        QTest::newRow("login: not JSON") << login << QByteArray("oops") << "获取登录地址失败！";
        QTest::newRow("login: no result")
            << login << QByteArray(R"({"success":true,"root":{"msg":"x"}})") << "获取登录地址失败！";
        QTest::newRow("login: refused without msg")
            << login << QByteArray(R"({"success":false,"root":{"result":0}})") << "请检查用户名或者密码是否正确！";
        QTest::newRow("login: result is the text 0")
            << login << QByteArray(R"({"success":true,"root":{"result":"0","msg":""}})")
            << "请检查用户名或者密码是否正确！";
        QTest::newRow("login: result 1 with msg")
            << login << QByteArray(R"({"success":true,"root":{"result":1,"msg":"密码错误"}})") << "密码错误";
    }
    void replies()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, reply);
        QFETCH(QString, message);
        OnlineErpTestEnv env;
        QVERIFY(env.ready());
        env.sim().setReply(path, jsonReply(reply));
        OnlineErpAccountDialog dialog(testSession());
        enter(dialog, QStringLiteral("A001"), QStringLiteral("u"), QStringLiteral("p"));
        QVERIFY(connectAndWait(dialog));
        QCOMPARE(env.boxes.texts(), QStringList{message});
        QCOMPARE(env.boxes.calls().first().caption, QStringLiteral("提示"));
        QCOMPARE(env.boxes.calls().first().icon, MessageIcon::Warning);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // A refused address ends the action: no login is sent to any address.
        QCOMPARE(env.sim().requests(LoginPath).size(), path == LoginPath ? 1 : 0);
        QVERIFY(testSession().onlineErpAccount().isEmpty());
        QCOMPARE(savedAccount(), QStringList(3));
        // The address is kept as soon as it is read, before the login has succeeded.
        QCOMPARE(testSession().onlineErpUrl(), path == LoginPath ? env.onlineUrl() : QString());
    }

    // Valid JSON of another kind than an object, as the reply or as its "root", is a fault of the service:
    // the default error box, and nothing is kept.
    void wrongKindReplies_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("reply");
        const QString address = AddressPath, login = LoginPath;
        QTest::newRow("address: array") << address << QByteArray(R"([{"success":true}])");
        QTest::newRow("address: root a text") << address << QByteArray(R"({"success":true,"root":"http:\/\/x\/"})");
        QTest::newRow("address: root null") << address << QByteArray(R"({"success":true,"root":null})");
        QTest::newRow("login: array") << login << QByteArray(R"([])");
        QTest::newRow("login: root an array") << login << QByteArray(R"({"success":true,"root":[0]})");
    }
    void wrongKindReplies()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, reply);
        OnlineErpTestEnv env;
        QVERIFY(env.ready());
        env.sim().setReply(path, jsonReply(reply));
        OnlineErpAccountDialog dialog(testSession());
        enter(dialog, QStringLiteral("A001"), QStringLiteral("u"), QStringLiteral("p"));
        QVERIFY(connectAndWait(dialog));
        QCOMPARE(env.boxes.texts(), QStringList{QStringLiteral("Invalid class typecast")});
        QCOMPARE(env.boxes.calls().first().icon, MessageIcon::Error);
        QCOMPARE(env.boxes.calls().first().caption, QApplication::applicationName());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(testSession().onlineErpAccount().isEmpty());
        QCOMPARE(savedAccount(), QStringList(3));
    }

    // The chooser's online choice: the account dialog first; a cancelled one leaves the chooser open, an
    // accepted one opens the search form maximised and modal while the dialog lives on, and the chooser closes
    // with OK once the form is closed. Everything is freed afterwards.
    void chooserRunsTheAccountDialogFirst_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("cancelled") << false;
        QTest::newRow("signed in") << true;
    }
    void chooserRunsTheAccountDialogFirst()
    {
        QFETCH(bool, accept);
        OnlineErpTestEnv env;
        QVERIFY(env.ready());
        SourceChooser chooser(publishingPartsSources(), testSession());
        chooser.show();
        bool searchFormSeen = false;
        whenModal(QStringLiteral("OnlineErpAccountDialog"), [&](QWidget *dialog) {
            if (!accept) {
                static_cast<QDialog *>(dialog)->reject();
                return;
            }
            whenModal(QStringLiteral("OnlineErpSearchForm"), [&](QWidget *form) {
                searchFormSeen = true;
                QVERIFY(form->isMaximized());
                QCOMPARE(form, static_cast<QWidget *>(findWindow<OnlineErpSearchForm>()));
                QVERIFY(findWindow<OnlineErpAccountDialog>());
                form->close();
            });
            enter(*static_cast<OnlineErpAccountDialog *>(dialog), QStringLiteral("A001"), QStringLiteral("u"),
                  QStringLiteral("p"));
            press(*static_cast<OnlineErpAccountDialog *>(dialog));
        });
        child<QAbstractButton>(&chooser, "onlineErpButton")->click();
        QCOMPARE(searchFormSeen, accept);
        QCOMPARE(chooser.isVisible(), !accept);
        QCOMPARE(chooser.result(), int(accept ? QDialog::Accepted : QDialog::Rejected));
        QVERIFY(!findWindow<OnlineErpAccountDialog>());
        QVERIFY(!findWindow<OnlineErpSearchForm>());
        QVERIFY(env.boxes.texts().isEmpty());
    }

    void successSendsAndKeeps()
    {
        OnlineErpTestEnv env;
        QVERIFY(env.ready());
        OnlineErpAccountDialog dialog(testSession());
        enter(dialog, QStringLiteral(" 演示 A&1 "), QStringLiteral(" 张三 "), QStringLiteral(" p=1 "));
        QVERIFY(connectAndWait(dialog));
        QVERIFY(env.boxes.texts().isEmpty());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));

        // The address request carries the account untrimmed and percent-encoded, as a plain field.
        const QList<SimRequest> address = env.sim().requests(AddressPath);
        QCOMPARE(address.size(), 1);
        QCOMPARE(formFieldsOf(address.first()),
                 QStringList{QStringLiteral("wexelno=%20%E6%BC%94%E7%A4%BA%20A%261%20")});
        const QList<SimRequest> login = env.sim().requests(LoginPath);
        QCOMPARE(login.size(), 1);
        QCOMPARE(formFieldsOf(login.first()),
                 (QStringList{QStringLiteral("compno=演示 A&1[utf8]"), QStringLiteral("username=张三[utf8]"),
                              QStringLiteral("password=p=1[utf8]")}));

        QCOMPARE(testSession().onlineErpUrl(), env.onlineUrl());
        QCOMPARE(testSession().onlineErpAccount(), QStringLiteral("演示 A&1"));
        QCOMPARE(savedAccount(),
                 (QStringList{QStringLiteral("演示 A&1"), QStringLiteral("张三"), QStringLiteral("p=1")}));
    }

    // A login address without a trailing "/" gets one; a login request that fails says so, with the reason,
    // and leaves the dialog open.
    void loginAddressGetsSlash()
    {
        OnlineErpTestEnv env;
        QVERIFY(env.ready());
        const QString base = env.onlineUrl(QStringLiteral("acct"));
        env.sim().setReply(AddressPath,
                           jsonReply((R"({"success":true,"root":{"loginUrl":")" + base + R"("}})").toUtf8()));
        OnlineErpAccountDialog dialog(testSession());
        enter(dialog, QStringLiteral("A001"), QStringLiteral("u"), QStringLiteral("p"));
        QVERIFY(connectAndWait(dialog));
        QCOMPARE(testSession().onlineErpUrl(), base + u'/');
        QCOMPARE(env.sim().requests(QStringLiteral("acct/User/qelLoginSubmit.do")).size(), 1); // answered 404
        QCOMPARE(env.boxes.texts().size(), 1);
        QVERIFY(env.boxes.texts().first().startsWith(QStringLiteral("登录失败，请求服务器出错，请稍后重试！\n")));
        QVERIFY(env.boxes.texts().first().contains(QStringLiteral("404")));
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(testSession().onlineErpAccount().isEmpty());
        QCOMPARE(savedAccount(), QStringList(3));
    }

    // The address request fails in transport: with no address known that is "获取登录地址失败！"; with one
    // from an earlier attempt the login goes there.
    void addressRequestFails_data()
    {
        QTest::addColumn<bool>("known");
        QTest::newRow("no address yet") << false;
        QTest::newRow("address from an earlier attempt") << true;
    }
    void addressRequestFails()
    {
        QFETCH(bool, known);
        OnlineErpTestEnv env;
        QVERIFY(env.ready());
        env.sim().setReply(AddressPath, jsonReply("down", 500));
        if (known)
            testSession().setOnlineErpUrl(env.onlineUrl());
        OnlineErpAccountDialog dialog(testSession());
        enter(dialog, QStringLiteral("A001"), QStringLiteral("u"), QStringLiteral("p"));
        QVERIFY(connectAndWait(dialog));
        QCOMPARE(env.boxes.texts(), known ? QStringList() : QStringList{QStringLiteral("获取登录地址失败！")});
        QCOMPARE(env.sim().requests(LoginPath).size(), known ? 1 : 0);
        QCOMPARE(dialog.result(), int(known ? QDialog::Accepted : QDialog::Rejected));
    }

    // While a request runs the dialog takes no input: a second "连接" or Enter sends nothing. The dealer closes
    // it: it goes within a few seconds, its request with it, and nothing of what would have followed the answer
    // happens afterwards (no message, no address or account kept, no login sent, no settings written).
    void closingWhileARequestHangs_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("address request") << AddressPath;
        QTest::newRow("login request") << LoginPath;
    }
    void closingWhileARequestHangs()
    {
        QFETCH(QString, path);
        OnlineErpTestEnv env;
        QVERIFY(env.ready());
        SimReply hang;
        hang.hang = true;
        env.sim().setReply(path, hang);
        SourceChooser chooser(publishingPartsSources(), testSession());
        chooser.show();
        QElapsedTimer closing;
        whenModal(QStringLiteral("OnlineErpAccountDialog"), [&](QWidget *modal) {
            auto &dialog = *static_cast<OnlineErpAccountDialog *>(modal);
            // The dealer closes the dialog, also when a check below fails.
            const auto close = qScopeGuard([&] {
                closing.start();
                dialog.close();
            });
            enter(dialog, QStringLiteral("A001"), QStringLiteral("u"), QStringLiteral("p"));
            press(dialog);
            QVERIFY(QTest::qWaitFor([&] { return !env.sim().requests(path).isEmpty(); }, 10000));
            QVERIFY(!dialog.isEnabled());
            press(dialog);
            QTest::keyClick(child<QLineEdit>(&dialog, "onlineErpPasswordEdit"), Qt::Key_Return);
            QTest::qWait(200);
            QCOMPARE(env.sim().requests().size(), path == LoginPath ? 2 : 1);
        });
        child<QAbstractButton>(&chooser, "onlineErpButton")->click();
        QVERIFY(closing.isValid());
        QVERIFY2(closing.elapsed() < 3000, qPrintable(QString::number(closing.elapsed())));
        QVERIFY(!findWindow<OnlineErpAccountDialog>());
        QVERIFY(chooser.isVisible());

        QTest::qWait(300);
        QVERIFY2(env.boxes.texts().isEmpty(), qPrintable(env.boxes.texts().join(u'|')));
        QCOMPARE(env.sim().requests(LoginPath).size(), path == LoginPath ? 1 : 0);
        // The address is kept as soon as it is read, as ever; the account only after a login.
        QCOMPARE(testSession().onlineErpUrl(), path == LoginPath ? env.onlineUrl() : QString());
        QVERIFY(testSession().onlineErpAccount().isEmpty());
        QCOMPARE(savedAccount(), QStringList(3));
        QVERIFY(!findWindow<OnlineErpSearchForm>());
    }

    void showFillsFromSettings()
    {
        OnlineErpTestEnv env;
        QVERIFY(env.ready());
        OnlineErpAccountSettings{QStringLiteral("A9"), QStringLiteral("李四"), QStringLiteral("pw")}.save();
        OnlineErpAccountDialog dialog(testSession());
        dialog.show();
        QCOMPARE(child<QLineEdit>(&dialog, "onlineErpAccountEdit")->text(), QStringLiteral("A9"));
        QCOMPARE(child<QLineEdit>(&dialog, "onlineErpUserEdit")->text(), QStringLiteral("李四"));
        auto *password = child<QLineEdit>(&dialog, "onlineErpPasswordEdit");
        QCOMPARE(password->text(), QStringLiteral("pw"));
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("连接澄远账号"));
        // Enter in the password field connects.
        QTest::keyClick(password, Qt::Key_Return);
        QVERIFY(waitUntilIdle(&dialog));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(testSession().onlineErpAccount(), QStringLiteral("A9"));
    }
};

VANTREL_TEST_MAIN(TestOnlineAccount)
#include "test_online_account.moc"
