/*
 * Drives the login window's registration link and its sign-in path to the certification page
 * against the platform simulator, checking how each browser page form is shown, closed and
 * reported back. Each test sets the simulator's reply for the page before the window is made,
 * waits for the window's busy state to clear, then makes a PageWatcher before the click so the
 * form's Show event is caught. When the page script does not report, the watcher closes the form
 * once the simulator has seen the page request. The assertions then check the request count, the
 * fields or message boxes, and the session and program state.
 */
#include "LoginFixture.h"
#include "tests/support/TestSupport.h"
#include "tools/platform-sim/SimDefaults.h"

#include "browser/CertificationPage.h"
#include "browser/RegistrationPage.h"
#include "platform/widgets/BusyWindow.h"
#include "shell/LoginWindow.h"
#include "shell/ProgramBody.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

// The registration and certification pages that the login opens, shown in the browser.
namespace
{

// Sign-in path the certification test answers with an account reply that leads the login to ask
// about certification, as the first expected box shows.
const QString LoginPath = QStringLiteral("uploadtool/cust/loginSubmit");

// Page script that raises an alert whose text is the callback prefix followed by JSON account
// fields; the registration test expects the login's user name and password to take these two
// values.
const QString NewAccountReport =
    QStringLiteral(R"(alert("CallBackVeltro:" + JSON.stringify({UserName: "新用户", PassWord: "pw123"}));)");
// Bare callback alert with no payload; the certification test expects it to count as a submitted
// certification, leaving the program running.
const QString CertificationReport = QStringLiteral(R"(alert("CallBackVeltro");)");

// A page that runs script as soon as it loads.
SimReply page(const QString &script)
{
    // Declares UTF-8 so the non-ASCII user name in NewAccountReport is read as such; an empty
    // script gives a page that reports nothing.
    return htmlReply(QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"UTF-8\"></head><body><script>") +
                     script + QStringLiteral("</script></body></html>"));
}

// Notes whether the page form was maximised when it showed and, when asked, closes it with its close button
// once its page has been asked for, as a dealer who gives up would. Waiting for the request keeps the close
// from overtaking a browser that is still starting.
class PageWatcher : public QObject
{
  public:
    // Set on every Show of the watched form, so it holds the window state from the form's last
    // showing.
    bool shownMaximized = false;

    // closeWhen: empty to leave the form open, else true once the form may be closed.
    PageWatcher(std::function<QWidget *()> form, std::function<bool()> closeWhen) : m_form(std::move(form))
    {
        // Filters the events of every object in the application, because the form does not exist
        // yet when the watcher is made.
        qApp->installEventFilter(this);
        connect(&m_timer, &QTimer::timeout, this, [this, closeWhen] {
            QWidget *shown = m_form();
            // m_closed makes the close happen at most once; an empty closeWhen tests false, so the
            // form is left for the page script to close.
            if (closeWhen && closeWhen() && shown && shown->isVisible() && !m_closed) {
                m_closed = true;
                shown->close();
            }
        });
        // Polls every 200 ms; the timer is a member, so it stops when the watcher goes out of
        // scope at the end of the test.
        m_timer.start(200);
    }
    ~PageWatcher() override { qApp->removeEventFilter(this); }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // m_form() looks the form up again on each event, so a form made after the watcher is
        // still recognised.
        if (event->type() == QEvent::Show && watched == m_form())
            shownMaximized = m_form()->windowState().testFlag(Qt::WindowMaximized);
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<QWidget *()> m_form;
    bool m_closed = false;
    QTimer m_timer;
};

// For a watcher that closes the page: true once the simulator has served it.
std::function<bool()> pageRequested(LoginFixture &fx, QStringView path, bool closeIt)
{
    // An empty function tells PageWatcher to leave the form open.
    if (!closeIt)
        return {};
    // The path is copied into the lambda so it holds no view; fx is captured by reference and must
    // outlive the watcher.
    return [&fx, path = path.toString()] { return !fx.sim.requests(path).isEmpty(); };
}

} // namespace

class TestLoginPages : public QObject
{
    Q_OBJECT
  private slots:
    void registration_data();
    void registration();
    void certification_data();
    void certification();
};

void TestLoginPages::registration_data()
{
    QTest::addColumn<bool>("reports");
    QTest::newRow("page reports the new account") << true;
    QTest::newRow("closed without registering") << false;
}

void TestLoginPages::registration()
{
    QFETCH(bool, reports);
    LoginFixture fx;
    QVERIFY(fx.ready());
    // The page the simulator serves decides the row: one that reports the new account, or an empty
    // one that the watcher must close.
    if (reports)
        fx.sim.setReply(QStringLiteral("web/home/logon"), page(NewAccountReport));
    else
        fx.sim.setReply(QStringLiteral("web/home/logon"), page(QString()));
    LoginWindow form(fx.dealerSession, fx.program);
    form.show();
    QTRY_VERIFY(!BusyWindow::isBusy(&form)); // the version checks are over
    form.findChild<QLineEdit *>(QStringLiteral("userNameEdit"))->setText(QStringLiteral("old"));

    // Made before the click so the Show event of the registration form passes through its filter.
    PageWatcher watcher([] { return findWindow<RegistrationPage>(); }, pageRequested(fx, u"web/home/logon", !reports));
    QTest::mouseClick(form.findChild<QLabel *>(QStringLiteral("platformRegisterLabel")), Qt::LeftButton);

    // Checked right after the click without waiting: the form is expected to be gone before the
    // click returns.
    QVERIFY(!findWindow<RegistrationPage>());
    QVERIFY(watcher.shownMaximized);
    QCOMPARE(fx.sim.requests(QStringLiteral("web/home/logon")).size(), 1);
    // With no report, the user name typed earlier stays and the password stays empty.
    QCOMPARE(form.findChild<QLineEdit *>(QStringLiteral("userNameEdit"))->text(),
             reports ? QStringLiteral("新用户") : QStringLiteral("old"));
    QCOMPARE(form.findChild<QLineEdit *>(QStringLiteral("passwordEdit"))->text(),
             reports ? QStringLiteral("pw123") : QString());
    QVERIFY(form.isVisible());
}

void TestLoginPages::certification_data()
{
    QTest::addColumn<bool>("reports");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("terminated");
    QTest::newRow("certification submitted")
        << true << QStringLiteral("您的认证已经提交审核，待审核通过之后方可登录，请稍后重试！") << false;
    QTest::newRow("closed without certifying")
        << false << QStringLiteral("您尚未认证或认证失败，本次不能登录！") << true;
}

void TestLoginPages::certification()
{
    QFETCH(bool, reports);
    QFETCH(QString, message);
    QFETCH(bool, terminated);
    LoginFixture fx;
    QVERIFY(fx.ready());
    fx.sim.setReply(QStringLiteral("web/home/authPage"), page(reports ? CertificationReport : QString()));
    fx.sim.setReply(LoginPath,
                    jsonReply(R"({"success":true,"data":{"custno":"C001","shopno":"","applyshopstate":"0"}})"));
    // Answers Yes to the single question the fixture is asked, the one about certifying now, so
    // the page opens.
    fx.answers = {MessageAnswer::Yes};
    LoginWindow form(fx.dealerSession, fx.program);
    form.show();
    QTRY_VERIFY(!BusyWindow::isBusy(&form)); // the version checks are over
    form.findChild<QLineEdit *>(QStringLiteral("userNameEdit"))->setText(QStringLiteral("dealer"));
    form.findChild<QLineEdit *>(QStringLiteral("passwordEdit"))->setText(QStringLiteral("secret"));

    PageWatcher watcher([] { return findWindow<CertificationPage>(); },
                        pageRequested(fx, u"web/home/authPage", !reports));
    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("loginButton")), Qt::LeftButton);
    QTRY_VERIFY(!BusyWindow::isBusy(&form)); // the sign-in is over

    QVERIFY(!findWindow<CertificationPage>());
    QVERIFY(watcher.shownMaximized);
    QCOMPARE(fx.sim.requests(QStringLiteral("web/home/authPage")).size(), 1);
    // Two boxes: the certification question, then the outcome message chosen by the row.
    QCOMPARE(fx.boxes.size(), 2);
    QCOMPARE(fx.boxes[0].text, QStringLiteral("您尚未认证，您需要现在去认证吗?"));
    QCOMPARE(fx.boxes[1].text, message);
    QCOMPARE(fx.boxes[1].caption, QStringLiteral("提示"));
    QCOMPARE(fx.boxes[1].icon, MessageIcon::Warning);
    // Only a page closed without certifying ends the program; in both rows the login is not
    // accepted and the session stays signed out.
    QCOMPARE(fx.program.terminated(), terminated);
    QVERIFY(form.result() != QDialog::Accepted);
    QVERIFY(fx.dealerSession.shopNo().isEmpty());
    QVERIFY(!fx.dealerSession.isSignedIn());
}

VANTREL_TEST_MAIN(TestLoginPages)
#include "test_login_pages.moc"
