/*
 * Qt Test suite for the login window, driven against a platform simulator. Each test builds a
 * LoginFixture, sets the simulator's reply for the sign-in path and shows a form through
 * showLogin, which waits out the form's version checks. It then drives the form through child
 * widgets found by object name. The outcome is checked through the boxes the fixture's hook
 * recorded, the requests the simulator received, the session, Config.ini and the autostart file.
 * settled() is the common synchronisation point: every request the form makes keeps it busy until
 * what follows the answer has run.
 */
#include "LoginFixture.h"
#include "tests/support/TestSupport.h"
#include "tools/platform-sim/SimDefaults.h"

#include "core/ProgramSettings.h"
#include "core/StoredSettings.h"
#include "platform/widgets/BusyWindow.h"
#include "platform/widgets/Regional.h"
#include "shell/LoginWindow.h"
#include "shell/ProgramBody.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <memory>

namespace
{

// Every box the login shows is expected under this caption.
const QString Caption = QStringLiteral("提示");
// The simulator path that sign-in replies are set on and sign-in requests are counted under.
const QString LoginPath = QStringLiteral("uploadtool/cust/loginSubmit");
// A complete accepted reply with a non-empty custno and shopno. The replies test expects custname
// and shopno to reach the session from it.
const QByteArray Success =
    R"({"success":true,"msg":"","data":{"custno":"C001","custname":"青槐汽配","shopno":"S009","applyshopstate":"2"}})";

template <typename T> T *child(QWidget *form, const char *name)
{
    // A renamed or missing widget aborts the whole run with its name, rather than letting a null
    // pointer reach a QCOMPARE.
    T *child = form->findChild<T *>(QString::fromLatin1(name));
    if (!child)
        qFatal("no child %s", name);
    return child;
}

// Waits until the form's request (the version checks when it is shown, a sign-in) has been answered and
// what follows it has run: until then the form takes no input.
bool settled(QWidget *form)
{
    // Gives up after 20 s and returns false. Callers only warn, so the assertion that follows
    // reports what went wrong.
    return QTest::qWaitFor([form] { return !BusyWindow::isBusy(form); }, 20000);
}

// A login form as the program body shows it, but modeless so the test can drive it; its checks are over.
std::unique_ptr<LoginWindow> showLogin(Session &session, ProgramBody &program)
{
    // Returned as a unique_ptr so one test can open a second form after the first has closed.
    auto form = std::make_unique<LoginWindow>(session, program);
    form->show();
    if (!settled(form.get()))
        qWarning("the login's version checks did not end");
    return form;
}

void fillLogin(QWidget *form, const QString &userName, const QString &password)
{
    child<QLineEdit>(form, "userNameEdit")->setText(userName);
    child<QLineEdit>(form, "passwordEdit")->setText(password);
}

void clickLoginOnly(QWidget *form)
{
    // Does not wait, so a caller can inspect the form while it is still busy.
    QTest::mouseClick(child<QPushButton>(form, "loginButton"), Qt::LeftButton);
}

// Clicks "登录" and waits for the sign-in to be over.
void clickLogin(QWidget *form)
{
    clickLoginOnly(form);
    if (!settled(form))
        qWarning("the sign-in did not end");
}

// A tick of the automatic login's countdown, then the wait for a sign-in it started.
void tick(QWidget *form)
{
    // Calls the countdown slot by name instead of waiting for the 1000 ms timer. A false return
    // (no such invokable method) also warns.
    if (!QMetaObject::invokeMethod(form, "countDownAutoLogin") || !settled(form))
        qWarning("the countdown's tick did not end");
}

// Keeps the login's choices as a sign-in does; one without a user name leaves no Config.ini at all.
void store(const LoginSettings &kept)
{
    // The fields are, in order: user name, password, automatic login, remember password,
    // autostart.
    if (!kept.userName.isEmpty())
        kept.save();
}

// The dealer's automatic login with the password kept.
void storeAutoLogin()
{
    // Automatic login ticked, "remember" left unticked, autostart off.
    store({QStringLiteral("dealer"), QStringLiteral("secret"), true, false, false});
}

QString autostartFile(const LoginFixture &fx)
{
    return fx.configHome() + QStringLiteral("/autostart/VantrelTool.desktop");
}

// The value of one field of a multipart body, and the headers of its part.
QByteArray partOf(const QByteArray &body, const QByteArray &name)
{
    // The result runs from the name="…" marker up to the next boundary, so it holds the part's
    // remaining headers, the blank line and the value. When no boundary follows, the negative
    // length makes mid return the rest of the body.
    const qsizetype at = body.indexOf(QByteArray("name=\"" + name + "\""));
    if (at < 0)
        return {};
    const qsizetype end = body.indexOf("\r\n--", at);
    return body.mid(at, end - at);
}

// Counts the events of one type that reach one object (the application object unless another is given).
class EventCounter : public QObject
{
  public:
    // With no target the filter sits on the application object.
    explicit EventCounter(QEvent::Type type, QObject *target = nullptr) : m_type(type), m_target(target ? target : qApp)
    {
        m_target->installEventFilter(this);
    }
    // The QPointer turns to null if the target is destroyed first, so the filter is then not
    // removed from a dead object.
    ~EventCounter() override
    {
        if (m_target)
            m_target->removeEventFilter(this);
    }
    int count = 0;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A filter on qApp sees events for every object, so the watched check keeps only those
        // sent to the target itself.
        if (watched == m_target && event->type() == m_type)
            ++count;
        // Only counts: returning false lets every event through.
        return false;
    }

  private:
    QEvent::Type m_type;
    QPointer<QObject> m_target;
};

} // namespace

// Needed so LoginSettings can be a QTest data column.
Q_DECLARE_METATYPE(LoginSettings)

class TestLogin : public QObject
{
    Q_OBJECT
  private slots:
    void userNameEncoding_data();
    void userNameEncoding();
    void formCreateReadsSettings_data();
    void formCreateReadsSettings();
    void emptyFields_data();
    void emptyFields();
    void replies_data();
    void replies();
    void failedRequestTellsWhy_data();
    void failedRequestTellsWhy();
    void slowAnswerKeepsTheWindowAlive();
    void successWritesSettingsInOrder_data();
    void successWritesSettingsInOrder();
    void requestFields();
    void regionalFormats_data();
    void regionalFormats();
    void countdownLogsInAtTheFifthTick();
    void countdownStops_data();
    void countdownStops();
    void focusWhenShown_data();
    void focusWhenShown();
    void enterKeys();
    void updateEndsTheLogin_data();
    void updateEndsTheLogin();
};

void TestLogin::userNameEncoding_data()
{
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("encoded");
    // Letters and the marks in the second row pass unchanged, and a space becomes '+'. Each UTF-8
    // byte of a non-ASCII character becomes %XX. '+', '&', '=', '/', '%', '~' and control
    // characters are escaped.
    QTest::newRow("plain") << QStringLiteral("dealer01") << QStringLiteral("dealer01");
    QTest::newRow("kept marks") << QStringLiteral("a@b!$'()*-._") << QStringLiteral("a@b!$'()*-._");
    QTest::newRow("space and Chinese") << QStringLiteral("张 san") << QStringLiteral("%E5%BC%A0+san");
    QTest::newRow("reserved") << QStringLiteral("a+b&c=d/e%~") << QStringLiteral("a%2Bb%26c%3Dd%2Fe%25%7E");
    QTest::newRow("control") << QStringLiteral("a\tb") << QStringLiteral("a%09b");
}

void TestLogin::userNameEncoding()
{
    QFETCH(QString, userName);
    QFETCH(QString, encoded);
    QCOMPARE(urlEncodeUserName(userName), encoded);
}

void TestLogin::formCreateReadsSettings_data()
{
    QTest::addColumn<LoginSettings>("kept");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("autoLogin");
    QTest::addColumn<bool>("remember");
    QTest::addColumn<bool>("rememberEnabled");
    QTest::addColumn<bool>("autoRun");

    const QString dealer = QStringLiteral("dealer");
    const QString secret = QStringLiteral("secret");
    // "Remember" is disabled only in the automatic-login row. That row also shows the kept
    // "remember" flag false while the box comes up ticked.
    QTest::newRow("no Config.ini") << LoginSettings{} << QString() << false << false << true << false;
    QTest::newRow("password not kept") << LoginSettings{dealer, secret, false, false, true} << QString() << false
                                       << false << true << true;
    QTest::newRow("remember password") << LoginSettings{dealer, secret, false, true, false} << secret << false << true
                                       << true << false;
    QTest::newRow("automatic login loads the password too")
        << LoginSettings{dealer, secret, true, false, false} << secret << true << true << false << false;
}

void TestLogin::formCreateReadsSettings()
{
    QFETCH(LoginSettings, kept);
    QFETCH(QString, password);
    QFETCH(bool, autoLogin);
    QFETCH(bool, remember);
    QFETCH(bool, rememberEnabled);
    QFETCH(bool, autoRun);

    LoginFixture fx;
    store(kept);
    // Constructed and never shown, so only what the constructor reads from Config.ini is checked.
    LoginWindow form(fx.dealerSession, fx.program);
    QCOMPARE(child<QLineEdit>(&form, "userNameEdit")->text(), kept.userName);
    QCOMPARE(child<QLineEdit>(&form, "passwordEdit")->text(), password);
    QCOMPARE(child<QCheckBox>(&form, "autoLoginCheck")->isChecked(), autoLogin);
    QCOMPARE(child<QCheckBox>(&form, "rememberPasswordCheck")->isChecked(), remember);
    QCOMPARE(child<QCheckBox>(&form, "rememberPasswordCheck")->isEnabled(), rememberEnabled);
    QCOMPARE(child<QCheckBox>(&form, "autoRunCheck")->isChecked(), autoRun);

    // Unticking the automatic login frees "记住密码" and leaves its tick alone.
    child<QCheckBox>(&form, "autoLoginCheck")->setChecked(false);
    QVERIFY(child<QCheckBox>(&form, "rememberPasswordCheck")->isEnabled());
    QCOMPARE(child<QCheckBox>(&form, "rememberPasswordCheck")->isChecked(), remember);
    // Ticking the automatic login forces "remember" on and locks it.
    child<QCheckBox>(&form, "autoLoginCheck")->setChecked(true);
    QVERIFY(child<QCheckBox>(&form, "rememberPasswordCheck")->isChecked());
    QVERIFY(!child<QCheckBox>(&form, "rememberPasswordCheck")->isEnabled());
}

void TestLogin::emptyFields_data()
{
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    // Whitespace-only fields count as empty, so the check trims before testing.
    QTest::newRow("no user name") << QStringLiteral("  ") << QStringLiteral("secret")
                                  << QStringLiteral("用户名不能为空！");
    QTest::newRow("no password") << QStringLiteral("dealer") << QStringLiteral(" ") << QStringLiteral("密码不能为空！");
}

void TestLogin::emptyFields()
{
    QFETCH(QString, userName);
    QFETCH(QString, password);
    QFETCH(QString, message);
    LoginFixture fx;
    QVERIFY(fx.ready());
    auto form = showLogin(fx.dealerSession, fx.program);
    fillLogin(form.get(), userName, password);
    clickLogin(form.get());
    // One plain box and no request: the empty-field check runs before anything is sent.
    QCOMPARE(fx.boxes.size(), 1);
    QCOMPARE(fx.boxes[0].text, message);
    QVERIFY(fx.boxes[0].plain);
    QCOMPARE(fx.sim.requests(LoginPath).size(), 0);
    QVERIFY(form->isVisible());
}

void TestLogin::replies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<MessageAnswer>("answer"); // to the certification question
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("outcome"); // "open", "terminated" or "accepted"
    QTest::addColumn<QString>("custNo");  // the session's customer afterwards

    const QString warning = QStringLiteral("warning");
    const QString inReview = QStringLiteral("您的认证已经提交审核，待审核通过之后方可登录，请稍后重试！");
    const QString noInfo = QStringLiteral("获取登录信息失败！");
    const QString checkEntries = QStringLiteral("请检查用户名或者密码是否正确！");
    const QString open = QStringLiteral("open");
    const QString terminated = QStringLiteral("terminated");

    // Replies that are not JSON objects, or that lack "success", all give the same generic
    // failure.
    QTest::newRow("not JSON") << QByteArray("<html>") << MessageAnswer::No << QStringList{QStringLiteral("登录失败！")}
                              << open << QString();
    QTest::newRow("JSON array") << QByteArray("[true]") << MessageAnswer::No
                                << QStringList{QStringLiteral("登录失败！")} << open << QString();
    QTest::newRow("no success") << QByteArray(R"({"msg":"x"})") << MessageAnswer::No
                                << QStringList{QStringLiteral("登录失败！")} << open << QString();
    QTest::newRow("refused with msg") << QByteArray(R"({"success":false,"msg":"用户名或密码错误"})")
                                      << MessageAnswer::No << QStringList{QStringLiteral("用户名或密码错误")} << open
                                      << QString();
    QTest::newRow("refused without msg") << QByteArray(R"({"success":false})") << MessageAnswer::No
                                         << QStringList{checkEntries} << open << QString();
    // "success" must be a JSON boolean, so the string "true" is refused like false.
    QTest::newRow("success as text is refused")
        << QByteArray(R"({"success":"true","data":{"custno":"C001","shopno":"S009"}})") << MessageAnswer::No
        << QStringList{checkEntries} << open << QString();
    QTest::newRow("no data") << QByteArray(R"({"success":true})") << MessageAnswer::No << QStringList{noInfo} << open
                             << QString();
    QTest::newRow("data not an object") << QByteArray(R"({"success":true,"data":"C001"})") << MessageAnswer::No
                                        << QStringList{noInfo} << open << QString();
    QTest::newRow("no custno") << QByteArray(R"({"success":true,"data":{"shopno":"S009"}})") << MessageAnswer::No
                               << QStringList{noInfo} << open << QString();
    QTest::newRow("no shopno") << QByteArray(R"({"success":true,"data":{"custno":"C001"}})") << MessageAnswer::No
                               << QStringList{noInfo} << open << QString();
    QTest::newRow("empty custno") << QByteArray(R"({"success":true,"data":{"custno":"","shopno":"S009"}})")
                                  << MessageAnswer::No
                                  << QStringList{QStringLiteral("客户信息为空，您的注册信息有误，请于软件供应商联系！")}
                                  << open << QString();
    // With a custno but an empty shopno the outcome follows applyshopstate. "1" leaves the form
    // open. "3" ends the program. "0" or a missing state asks the question, and the answer No ends
    // the program. In all of these custNo is already set to C001.
    QTest::newRow("certification in review")
        << QByteArray(R"({"success":true,"data":{"custno":"C001","shopno":"","applyshopstate":"1"}})")
        << MessageAnswer::No << QStringList{inReview} << open << QStringLiteral("C001");
    QTest::newRow("certification refused")
        << QByteArray(R"({"success":true,"data":{"custno":"C001","shopno":"","applyshopstate":"3"}})")
        << MessageAnswer::No << QStringList{QStringLiteral("您的认证未通过审核，您本次不能登录！")} << terminated
        << QStringLiteral("C001");
    QTest::newRow("not certified, no")
        << QByteArray(R"({"success":true,"data":{"custno":"C001","shopno":"","applyshopstate":"0"}})")
        << MessageAnswer::No << QStringList{QStringLiteral("您尚未认证，您需要现在去认证吗?")} << terminated
        << QStringLiteral("C001");
    QTest::newRow("not certified, no state")
        << QByteArray(R"({"success":true,"data":{"custno":"C001","shopno":""}})") << MessageAnswer::No
        << QStringList{QStringLiteral("您尚未认证，您需要现在去认证吗?")} << terminated << QStringLiteral("C001");
    QTest::newRow("success") << Success << MessageAnswer::No << QStringList{} << QStringLiteral("accepted")
                             << QStringLiteral("C001");
}

void TestLogin::replies()
{
    QFETCH(QByteArray, body);
    QFETCH(MessageAnswer, answer);
    QFETCH(QStringList, messages);
    QFETCH(QString, outcome);
    QFETCH(QString, custNo);

    LoginFixture fx;
    QVERIFY(fx.ready());
    fx.sim.setReply(LoginPath, jsonReply(body));
    // Only the certification question takes from the queue; Ok boxes leave it alone.
    fx.answers = {answer};
    auto form = showLogin(fx.dealerSession, fx.program);
    // Padded with spaces: the accepted row expects the session to hold the trimmed "dealer" and
    // "secret".
    fillLogin(form.get(), QStringLiteral(" dealer "), QStringLiteral(" secret "));
    // The runtime exists before the click so the test can see whether ending the program freed it.
    // It is freed in every row afterwards.
    fx.program.makeBrowserRuntime();
    clickLogin(form.get());
    const bool runtimeKept = fx.program.browserRuntime() != nullptr;
    fx.program.freeBrowserRuntime();

    QCOMPARE(fx.sim.requests(LoginPath).size(), 1);
    // Ending the program from the login shuts the browser runtime down first.
    QCOMPARE(runtimeKept, outcome != QStringLiteral("terminated"));
    QStringList shown;
    for (const MessageBoxCall &box : fx.boxes) {
        shown << box.text;
        QCOMPARE(box.caption, Caption);
        // The certification question is the only text ending in '?', and only it may carry Yes/No
        // buttons.
        const bool question = box.text.endsWith(u'?');
        QCOMPARE(box.icon, MessageIcon::Warning);
        QCOMPARE(box.buttons, question ? MessageButtons::YesNo : MessageButtons::Ok);
    }
    QCOMPARE(shown, messages);
    QCOMPARE(fx.dealerSession.customerNo(), custNo);
    QCOMPARE(fx.program.terminated(), outcome == QStringLiteral("terminated"));
    QCOMPARE(form->result() == QDialog::Accepted, outcome == QStringLiteral("accepted"));
    if (outcome == QStringLiteral("terminated"))
        QTRY_VERIFY(!form->isVisible()); // the login closes once it gets control back
    else
        QCOMPARE(form->isVisible(), outcome == QStringLiteral("open"));

    if (outcome == QStringLiteral("accepted")) {
        QVERIFY(fx.dealerSession.isSignedIn());
        QCOMPARE(fx.dealerSession.customerName(), QStringLiteral("青槐汽配"));
        QCOMPARE(fx.dealerSession.shopNo(), QStringLiteral("S009"));
        QCOMPARE(fx.dealerSession.userName(), QStringLiteral("dealer"));
        // The password is handed over once, to the home page's sign-in, and then gone.
        QCOMPARE(fx.dealerSession.takePassword(), QStringLiteral("secret"));
        QVERIFY(fx.dealerSession.takePassword().isEmpty());
    } else {
        // Nothing of a refused login is kept.
        QVERIFY(!fx.dealerSession.isSignedIn());
        QVERIFY(fx.dealerSession.shopNo().isEmpty());
        QVERIFY(fx.dealerSession.userName().isEmpty());
        QVERIFY(fx.dealerSession.takePassword().isEmpty());
        // A refused login writes no Config.ini and no autostart entry: settings are written only
        // on acceptance.
        QVERIFY(fx.configText().isEmpty());
        QVERIFY(!QFileInfo::exists(autostartFile(fx)));
    }
}

void TestLogin::failedRequestTellsWhy_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("server error") << QStringLiteral("500");
    QTest::newRow("no answer in time") << QStringLiteral("hang");
    QTest::newRow("connection refused") << QStringLiteral("refused");
}

// The request itself fails: the dealer is told so and why, under the login's caption, with the normal cursor;
// the hourglass showed while the request ran, and the window stays as it was for another try.
void TestLogin::failedRequestTellsWhy()
{
    QFETCH(QString, failure);
    LoginFixture fx;
    QVERIFY(fx.ready());
    ShortHttpTimeouts shortTimeouts(1);
    const QByteArray oldUrl = qgetenv("VANTREL_PLATFORM_URL");
    // Restores the platform URL variable on every exit, including an early return from a failed
    // QVERIFY.
    const auto restoreUrl = qScopeGuard([&] { qputenv("VANTREL_PLATFORM_URL", oldUrl); });
    // Written inside the handler and read after the sign-in. It is atomic so the read is well
    // defined if the handler runs on another thread.
    std::atomic<bool> waitCursorDuringRequest = false;
    fx.sim.setHandler(LoginPath, [&](const SimRequest &) {
        const QCursor *cursor = QApplication::overrideCursor();
        waitCursorDuringRequest = cursor && cursor->shape() == Qt::WaitCursor;
        SimReply reply = jsonReply("internal error", 500);
        // The "hang" row keeps the 500 reply but never sends it, so the timeout is what fails.
        reply.hang = failure == QStringLiteral("hang");
        return reply;
    });
    bool cursorAtMessage = true;
    // Replaces the fixture's hook for this test only to see whether the override cursor is still
    // set when the box shows.
    setMessageBoxHook([&](const MessageBoxCall &call) {
        fx.boxes.append(call);
        cursorAtMessage = QApplication::overrideCursor() != nullptr;
        return MessageAnswer::Ok;
    });

    auto form = showLogin(fx.dealerSession, fx.program);
    // Refused only for the login: the version check at showing found the platform.
    if (failure == QStringLiteral("refused"))
        qputenv("VANTREL_PLATFORM_URL", "https://127.0.0.1:" + QByteArray::number(closedLocalPort()));
    fillLogin(form.get(), QStringLiteral("dealer"), QStringLiteral("secret"));
    clickLogin(form.get());

    QCOMPARE(fx.boxes.size(), 1);
    const QString reason = QStringLiteral("登录失败，请求服务器出错，请稍后重试！\n");
    // The text must be the fixed reason plus some detail after its newline.
    QVERIFY2(fx.boxes[0].text.startsWith(reason) && fx.boxes[0].text.size() > reason.size(),
             qPrintable(fx.boxes[0].text));
    QCOMPARE(fx.boxes[0].caption, Caption);
    QCOMPARE(fx.boxes[0].icon, MessageIcon::Warning);
    QVERIFY(!cursorAtMessage);
    QVERIFY(!QApplication::overrideCursor());
    // A refused connection never reaches the simulator, so there is no request and no cursor
    // observation to check.
    if (failure != QStringLiteral("refused")) {
        QCOMPARE(fx.sim.requests(LoginPath).size(), 1);
        QVERIFY(waitCursorDuringRequest);
    }
    QVERIFY(form->isVisible());
    QVERIFY(form->result() != QDialog::Accepted);
    QCOMPARE(child<QLineEdit>(form.get(), "userNameEdit")->text(), QStringLiteral("dealer"));
    QCOMPARE(child<QLineEdit>(form.get(), "passwordEdit")->text(), QStringLiteral("secret"));
    QVERIFY(fx.dealerSession.userName().isEmpty());
}

// An answer that trickles in for about 20 s: meanwhile the login repaints, moves and keeps its timers
// turning, but a click or a key starts nothing; once the answer is in, the sign-in ends as it always does.
void TestLogin::slowAnswerKeepsTheWindowAlive()
{
    LoginFixture fx;
    QVERIFY(fx.ready());
    SimReply slow = jsonReply(Success);
    // A delay per byte, so size × trickleMs ≈ 20000 ms; the integer division rounds down, putting
    // the total just under 20 s.
    slow.trickleMs = int(20000 / Success.size());
    fx.sim.setReply(LoginPath, slow);
    auto form = showLogin(fx.dealerSession, fx.program);
    fillLogin(form.get(), QStringLiteral("dealer"), QStringLiteral("secret"));
    QLineEdit *userName = child<QLineEdit>(form.get(), "userNameEdit");
    EventCounter paints(QEvent::Paint, form.get());
    EventCounter moves(QEvent::Move, form.get());
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
    ticker.start(100);

    QElapsedTimer elapsed;
    elapsed.start();
    clickLoginOnly(form.get());
    // Busy and disabled straight after the click, before the event loop runs again.
    QVERIFY(BusyWindow::isBusy(form.get()));
    QVERIFY(!form->isEnabled());
    QTRY_COMPARE(fx.sim.requests(LoginPath).size(), 1);

    const int paintsBefore = paints.count;
    form->update();
    QTRY_VERIFY(paints.count > paintsBefore);
    const QPoint from = form->pos();
    form->move(from + QPoint(40, 30));
    QTRY_COMPARE(form->pos(), from + QPoint(40, 30));
    QTRY_VERIFY(moves.count > 0);
    // A second click, typing and Return while busy must start nothing. The request count stays 1
    // and the user name keeps its text.
    clickLoginOnly(form.get());
    QTest::keyClicks(userName, QStringLiteral("x"));
    QTest::keyClick(child<QLineEdit>(form.get(), "passwordEdit"), Qt::Key_Return);
    // Twenty ticks of the 100 ms timer show the event loop kept running for at least about 2 s.
    QTRY_VERIFY(ticks >= 20);
    // All of it while the answer was still on its way.
    QVERIFY(BusyWindow::isBusy(form.get()));
    QVERIFY(form->result() != QDialog::Accepted);
    // Everything so far took under 12 s, so it happened while the answer was still in flight. The
    // later check of at least 15 s shows the reply really was slow.
    QVERIFY2(elapsed.elapsed() < 12000, qPrintable(QString::number(elapsed.elapsed())));
    QCOMPARE(userName->text(), QStringLiteral("dealer"));

    QTRY_VERIFY_WITH_TIMEOUT(!BusyWindow::isBusy(form.get()), 40000);
    QVERIFY2(elapsed.elapsed() >= 15000, qPrintable(QString::number(elapsed.elapsed())));
    QCOMPARE(fx.sim.requests(LoginPath).size(), 1);
    QVERIFY2(fx.boxes.isEmpty(), qPrintable(fx.boxes.value(0).text));
    QCOMPARE(form->result(), int(QDialog::Accepted));
    QVERIFY(fx.dealerSession.isSignedIn());
    QCOMPARE(fx.dealerSession.userName(), QStringLiteral("dealer"));
}

void TestLogin::successWritesSettingsInOrder_data()
{
    QTest::addColumn<bool>("autoLogin");
    QTest::addColumn<bool>("remember");
    QTest::addColumn<bool>("autoRun");
    QTest::addColumn<QString>("config");
    // The expected Config.ini in its exact key order. The password is written only when "remember"
    // is ticked.
    QTest::newRow("password not kept")
        << false << false << false
        << QStringLiteral("[UserConfig]\nUserName=dealer\nAutoLogin=0\nSavePassWord=0\nAutoRun=0\nPassWord=\n");
    QTest::newRow("remembered, starts with the session")
        << false << true << true
        << QStringLiteral("[UserConfig]\nUserName=dealer\nAutoLogin=0\nSavePassWord=1\nAutoRun=1\nPassWord=secret\n");
    QTest::newRow("automatic login")
        << true << true << false
        << QStringLiteral("[UserConfig]\nUserName=dealer\nAutoLogin=1\nSavePassWord=1\nAutoRun=0\nPassWord=secret\n");
}

void TestLogin::successWritesSettingsInOrder()
{
    QFETCH(bool, autoLogin);
    QFETCH(bool, remember);
    QFETCH(bool, autoRun);
    QFETCH(QString, config);

    LoginFixture fx;
    QVERIFY(fx.ready());
    fx.sim.setReply(LoginPath, jsonReply(Success));
    auto form = showLogin(fx.dealerSession, fx.program);
    fillLogin(form.get(), QStringLiteral("dealer "), QStringLiteral(" secret"));
    child<QCheckBox>(form.get(), "autoLoginCheck")->setChecked(autoLogin);
    child<QCheckBox>(form.get(), "rememberPasswordCheck")->setChecked(remember);
    child<QCheckBox>(form.get(), "autoRunCheck")->setChecked(autoRun);
    QVERIFY(fx.configText().isEmpty());
    clickLogin(form.get());

    QCOMPARE(form->result(), int(QDialog::Accepted));
    // Carriage returns are removed so the comparison holds whatever line endings the file uses.
    QCOMPARE(fx.configText().remove(u'\r'), config);
    // The autostart entry exists exactly when autostart was ticked.
    QCOMPARE(QFileInfo::exists(autostartFile(fx)), autoRun);
}

void TestLogin::requestFields()
{
    LoginFixture fx;
    QVERIFY(fx.ready());
    fx.sim.setReply(LoginPath, jsonReply(Success));
    auto form = showLogin(fx.dealerSession, fx.program);
    // Trimmed to "张 san" and "pass word". The user name is URL-encoded, so its inner space becomes
    // '+', while the password keeps its space as is.
    fillLogin(form.get(), QStringLiteral(" 张 san "), QStringLiteral(" pass word "));
    clickLogin(form.get());

    const QList<SimRequest> requests = fx.sim.requests(LoginPath);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].method, QByteArray("POST"));
    QVERIFY(requests[0].header("Content-Type").startsWith("multipart/form-data"));
    // The value follows the blank line that ends the part's headers.
    const QByteArray userName = partOf(requests[0].body, "username");
    const QByteArray password = partOf(requests[0].body, "password");
    QVERIFY2(userName.endsWith("\r\n\r\n%E5%BC%A0+san"), userName.constData());
    QVERIFY2(password.endsWith("\r\n\r\npass word"), password.constData());
    // Both parts carry text/plain with no charset and quoted-printable transfer encoding.
    for (const QByteArray &part : {userName, password}) {
        QVERIFY(part.contains("Content-Type: text/plain\r\n"));
        QVERIFY(!part.contains("charset"));
        QVERIFY(part.contains("Content-Transfer-Encoding: quoted-printable"));
    }
}

void TestLogin::regionalFormats_data()
{
    QTest::addColumn<QString>("shortDate");
    QTest::addColumn<QString>("longDate");
    QTest::addColumn<QString>("time");
    QTest::addColumn<bool>("broadcast");
    const QString shortDate = QStringLiteral("yyyy-MM-dd");
    const QString longDate = QStringLiteral("yyyy'年'M'月'd'日'");
    const QString time = QStringLiteral("HH:mm:ss");
    // Whenever any of the three formats differs from the wanted one, the sign-in must broadcast a
    // locale change. The "all as wanted" row must not.
    QTest::newRow("all differ") << QStringLiteral("dd/MM/yyyy") << QStringLiteral("dddd, d MMMM yyyy")
                                << QStringLiteral("h:mm:ss tt") << true;
    QTest::newRow("short date differs") << QStringLiteral("d/M/yy") << longDate << time << true;
    QTest::newRow("time differs") << shortDate << longDate << QStringLiteral("H:mm") << true;
    QTest::newRow("all as wanted") << shortDate << longDate << time << false;
}

void TestLogin::regionalFormats()
{
    QFETCH(QString, shortDate);
    QFETCH(QString, longDate);
    QFETCH(QString, time);
    QFETCH(bool, broadcast);

    LoginFixture fx;
    QVERIFY(fx.ready());
    // Puts the formats in the row's starting state before the form exists.
    QVERIFY(setRegionalFormat(RegionalFormat::ShortDate, shortDate));
    QVERIFY(setRegionalFormat(RegionalFormat::LongDate, longDate));
    QVERIFY(setRegionalFormat(RegionalFormat::Time, time));
    // A refused reply, to show the formats are set before the answer matters.
    fx.sim.setReply(LoginPath, jsonReply(R"({"success":false})"));
    auto form = showLogin(fx.dealerSession, fx.program);
    fillLogin(form.get(), QStringLiteral("dealer"), QStringLiteral("secret"));
    // Delivers events already posted by the setup, so they are not counted as the sign-in's
    // broadcast.
    QCoreApplication::sendPostedEvents();

    bool broadcastSeen = false;
    {
        // Scoped so the filter is removed before the assertions.
        EventCounter localeChanges(QEvent::LocaleChange);
        clickLogin(form.get());
        // A LocaleChange posted during the sign-in is delivered before the count is read.
        QCoreApplication::sendPostedEvents();
        broadcastSeen = localeChanges.count > 0;
    }

    // Set before the request, so they stay set when the login is refused.
    QCOMPARE(fx.sim.requests(LoginPath).size(), 1);
    QCOMPARE(regionalFormat(RegionalFormat::ShortDate), QStringLiteral("yyyy-MM-dd"));
    QCOMPARE(regionalFormat(RegionalFormat::LongDate), QStringLiteral("yyyy'年'M'月'd'日'"));
    QCOMPARE(regionalFormat(RegionalFormat::Time), QStringLiteral("HH:mm:ss"));
    QCOMPARE(broadcastSeen, broadcast);
}

void TestLogin::countdownLogsInAtTheFifthTick()
{
    LoginFixture fx;
    QVERIFY(fx.ready());
    storeAutoLogin();
    fx.sim.setReply(LoginPath, jsonReply(Success));
    auto form = showLogin(fx.dealerSession, fx.program);
    QLabel *countDown = child<QLabel>(form.get(), "autoLoginCountDownLabel");
    QVERIFY(countDown->isVisible());
    QVERIFY(child<QLabel>(form.get(), "cancelAutoLoginLabel")->isVisible());
    // The countdown starts at 5 with the login button focused and a 1000 ms timer running.
    QCOMPARE(countDown->text(), QStringLiteral("5秒后自动登录..."));
    QCOMPARE(form->focusWidget(), child<QPushButton>(form.get(), "loginButton"));
    QTimer *timer = form->findChild<QTimer *>(QStringLiteral("timerAutoLoginCountDown"));
    QVERIFY(timer && timer->isActive());
    QCOMPARE(timer->interval(), 1000);

    // Ticks four through one only update the label. The fifth sends the one request, accepts the
    // form and stops the timer.
    for (const int left : {4, 3, 2, 1}) {
        tick(form.get());
        QCOMPARE(countDown->text(), QString::number(left) + QStringLiteral("秒后自动登录..."));
        QCOMPARE(fx.sim.requests(LoginPath).size(), 0);
    }
    tick(form.get());
    QCOMPARE(fx.sim.requests(LoginPath).size(), 1);
    QCOMPARE(form->result(), int(QDialog::Accepted));
    QVERIFY(!timer->isActive());
}

void TestLogin::countdownStops_data()
{
    QTest::addColumn<QString>("widget");
    QTest::newRow("cancel") << QStringLiteral("cancelAutoLoginLabel");
    QTest::newRow("login button") << QStringLiteral("loginButton");
}

void TestLogin::countdownStops()
{
    QFETCH(QString, widget);
    LoginFixture fx;
    QVERIFY(fx.ready());
    storeAutoLogin();
    // A refused reply, so clicking the login button leaves the form open. Its box is answered Ok
    // by the fixture's hook.
    fx.sim.setReply(LoginPath, jsonReply(R"({"success":false,"msg":"稍后再试"})"));
    auto form = showLogin(fx.dealerSession, fx.program);
    QTimer *timer = form->findChild<QTimer *>(QStringLiteral("timerAutoLoginCountDown"));
    QVERIFY(timer->isActive());
    QTest::mouseClick(form->findChild<QWidget *>(widget), Qt::LeftButton);
    QVERIFY(settled(form.get()));
    QVERIFY(!timer->isActive());
    QVERIFY(!child<QLabel>(form.get(), "autoLoginCountDownLabel")->isVisible());
    QVERIFY(!child<QLabel>(form.get(), "cancelAutoLoginLabel")->isVisible());
    // Both widgets stop and hide the countdown, but only the login button sends a request.
    QCOMPARE(fx.sim.requests(LoginPath).size(), widget == QStringLiteral("loginButton") ? 1 : 0);
}

void TestLogin::focusWhenShown_data()
{
    QTest::addColumn<LoginSettings>("kept");
    QTest::addColumn<QString>("focus");
    const QString dealer = QStringLiteral("dealer");
    QTest::newRow("nothing kept") << LoginSettings{} << QStringLiteral("userNameEdit");
    // Automatic login without a kept password focuses the password field and starts no countdown.
    QTest::newRow("automatic login without a password")
        << LoginSettings{dealer, QString(), true, false, false} << QStringLiteral("passwordEdit");
    QTest::newRow("password remembered") << LoginSettings{dealer, QStringLiteral("secret"), false, true, false}
                                         << QStringLiteral("loginButton");
}

void TestLogin::focusWhenShown()
{
    QFETCH(LoginSettings, kept);
    QFETCH(QString, focus);
    LoginFixture fx;
    QVERIFY(fx.ready());
    store(kept);
    auto form = showLogin(fx.dealerSession, fx.program);
    QCOMPARE(form->focusWidget()->objectName(), focus);
    // Only a ticked automatic login with both fields filled counts down.
    QVERIFY(!form->findChild<QTimer *>(QStringLiteral("timerAutoLoginCountDown"))->isActive());
    QVERIFY(!child<QLabel>(form.get(), "autoLoginCountDownLabel")->isVisible());
}

void TestLogin::enterKeys()
{
    LoginFixture fx;
    QVERIFY(fx.ready());
    fx.sim.setReply(LoginPath, jsonReply(Success));
    auto form = showLogin(fx.dealerSession, fx.program);
    // Made active so key events reach the focused widget.
    QApplication::setActiveWindow(form.get());
    QLineEdit *userName = child<QLineEdit>(form.get(), "userNameEdit");
    QLineEdit *password = child<QLineEdit>(form.get(), "passwordEdit");

    userName->setFocus();
    // Return in an empty user name stays put. Once the field is filled, Return moves on to the
    // password. Return in an empty password sends nothing and shows no box.
    QTest::keyClick(userName, Qt::Key_Return); // empty: stays
    QCOMPARE(form->focusWidget(), userName);
    QTest::keyClicks(userName, QStringLiteral("dealer"));
    QTest::keyClick(userName, Qt::Key_Return);
    QCOMPARE(form->focusWidget(), password);
    QTest::keyClick(password, Qt::Key_Return); // empty: no login
    QCOMPARE(fx.sim.requests(LoginPath).size(), 0);
    QCOMPARE(fx.boxes.size(), 0);
    QTest::keyClicks(password, QStringLiteral("secret"));
    QTest::keyClick(password, Qt::Key_Return);
    QVERIFY(settled(form.get()));
    QCOMPARE(fx.sim.requests(LoginPath).size(), 1);
    QCOMPARE(form->result(), int(QDialog::Accepted));

    // Enter on the focused "登录" button logs in as well.
    auto again = showLogin(fx.dealerSession, fx.program);
    fillLogin(again.get(), QStringLiteral("dealer"), QStringLiteral("secret"));
    QApplication::setActiveWindow(again.get());
    QPushButton *login = child<QPushButton>(again.get(), "loginButton");
    login->setFocus();
    QTest::keyClick(login, Qt::Key_Return);
    QVERIFY(settled(again.get()));
    QCOMPARE(fx.sim.requests(LoginPath).size(), 2);
    QCOMPARE(again->result(), int(QDialog::Accepted));
}

void TestLogin::updateEndsTheLogin_data()
{
    QTest::addColumn<bool>("newerProgram"); // else a newer updater whose download fails
    QTest::addColumn<QString>("message");
    QTest::newRow("newer program, not now") << true << QStringLiteral("当前程序需要更新，您是否现在更新？");
    QTest::newRow("updater download fails") << false << QStringLiteral("版本更新检测程序更新失败！");
}

// Both end the program before anyone signs in, even with the automatic login ticked.
void TestLogin::updateEndsTheLogin()
{
    QFETCH(bool, newerProgram);
    QFETCH(QString, message);
    LoginFixture fx;
    QVERIFY(fx.ready());
    fx.writeLocalExe(QStringLiteral("VantrelToolUpdate"), QStringLiteral("1.0.0.1"), "#!/bin/sh\nexit 0\n");
    fx.writeLocalExe(QStringLiteral("VantrelTool"), QStringLiteral("1.0.0.1"));
    if (newerProgram) {
        fx.setVersionReply(QStringLiteral("toolVersion"), LoginFixture::publishedVersion("1.0.0.2"));
    } else {
        fx.setVersionReply(QStringLiteral("updateToolVersion"), LoginFixture::publishedVersion("1.0.0.2"));
        // The updater's download answers 404, which makes the updater update fail.
        fx.sim.setReply(QStringLiteral("updateserver/ToolUpdateFile/") + QStringLiteral("VantrelToolUpdate"),
                        jsonReply("missing", 404));
    }
    fx.sim.setReply(LoginPath, jsonReply(Success));
    // Automatic login is ticked to show that the update check ends the program before any
    // countdown or sign-in.
    storeAutoLogin();
    // One No, for the "update now?" question; the download-failure box is an Ok box and takes
    // nothing from the queue.
    fx.answers = {MessageAnswer::No};

    LoginWindow form(fx.dealerSession, fx.program);
    // Accepting after 10 s would make the Rejected comparison fail, so a form that never closes
    // shows up as a failure instead of a hang.
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, &form, &QDialog::accept); // only if the login failed to close itself
    guard.start(10000);
    // exec shows the form modally, and the version checks run from there.
    QCOMPARE(form.exec(), int(QDialog::Rejected));
    QVERIFY(fx.program.terminated());
    QCOMPARE(fx.boxes.size(), 1);
    QCOMPARE(fx.boxes[0].text, message);
    if (newerProgram) // the form went no further: no countdown started
        QVERIFY(!form.findChild<QTimer *>(QStringLiteral("timerAutoLoginCountDown"))->isActive());
    // No sign-in request was ever sent.
    QCOMPARE(fx.sim.requests(LoginPath).size(), 0);
}

VANTREL_TEST_MAIN(TestLogin)
#include "test_login.moc"
