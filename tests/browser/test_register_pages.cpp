/*
 * Tests the registration and certification browser forms against the platform simulator. Each test
 * calls startSim, which starts a fresh simulator and exports its base URL as VANTREL_PLATFORM_URL,
 * then sets the reply for the form's path and runs the form with runModal. It then checks the
 * ModalRun and the requests the simulator recorded. A page reports through an alert that begins
 * with a marker, which is matched whatever its case; a registration report also carries a JSON
 * account. init gives every test a new temporary folder as program folder and current directory,
 * and cleanup drops the simulator and the folder override.
 */
#include "tests/browser/BrowserTestSupport.h"

#include "browser/CertificationPage.h"
#include "browser/RegistrationPage.h"
#include "core/ProgramSettings.h"
#include "platform/webengine/BrowserView.h"
#include "tools/platform-sim/PlatformSim.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace
{

// Paths are given without a leading slash, in the form that setReply and requests take them.
const QString RegisterPath = QStringLiteral("web/home/logon");
const QString CertificationPath = QStringLiteral("web/home/authPage");

// A page that raises the given alerts one after the other and then says it is done.
QByteArray alertingPage(const QStringList &alerts)
{
    // Going through a JSON array turns any alert text, with its quotes, line breaks or CJK
    // characters, into a valid script literal; for example {"a'b"} becomes ["a'b"].
    const QString list =
        QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(alerts)).toJson(QJsonDocument::Compact));
    // The alerts are raised one after another in a single script run. The title changes only 200
    // ms later, so runModal closes the form only after every alert has been handled; if no alert
    // was a valid report, that close ends the run as Rejected.
    return pageWithScript(QStringLiteral("var alerts = ") + list +
                          QStringLiteral("; for (var i = 0; i < alerts.length; ++i) alert(alerts[i]);"
                                         " setTimeout(function () { document.title = 'done'; }, 200);"));
}

// Counts only visible top-level BrowserView widgets, since bool adds as 0 or 1; popups compares
// this count before and after the run to show that no window of its own was opened.
int topLevelBrowsers()
{
    int count = 0;
    for (QWidget *widget : QApplication::topLevelWidgets())
        count += qobject_cast<BrowserView *>(widget) && widget->isVisible();
    return count;
}

} // namespace

class TestRegisterPages : public QObject
{
    Q_OBJECT

  private:
    // Lives through the whole modal run so that the page can be served; cleanup resets it, so each
    // test's server ends before the next test starts.
    std::unique_ptr<PlatformSim> m_sim;
    // Replaced by init for every test, so the previous folder is deleted only when the next test
    // begins.
    std::unique_ptr<QTemporaryDir> m_folder;

    // wrongCertificate is passed on to the simulator's start; the environment variable is set
    // after start returns, once baseUrl is known.
    void startSim(bool wrongCertificate = false)
    {
        m_sim = std::make_unique<PlatformSim>();
        QVERIFY(m_sim->start(0, wrongCertificate));
        qputenv("VANTREL_PLATFORM_URL", m_sim->baseUrl().toUtf8());
    }

  private slots:
    // Each test gets its own empty folder as program folder and working directory, so files
    // written by one test are never seen by the next.
    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        overrideProgramFolder(m_folder->path());
        QDir::setCurrent(m_folder->path());
    }

    // The folder itself stays until the next init replaces it; only the override is cleared here,
    // with an empty path.
    void cleanup()
    {
        m_sim.reset();
        overrideProgramFolder({});
    }

    void reports_data()
    {
        QTest::addColumn<bool>("registration");
        QTest::addColumn<QStringList>("alerts");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("password");

        // The password holds a blank and CJK characters, to show the account text is carried
        // through unchanged.
        const QString account = QStringLiteral(R"({"UserName":"dealer01","PassWord":"秘 密1"})");
        // Certification rows: the marker counts in any case, and anything after it is ignored.
        QTest::newRow("certification, marker alone") << false << QStringList{"CallBackVeltro"} << true << ""
                                                     << "";
        QTest::newRow("certification, capitals") << false << QStringList{"CALLBACKVELTRO:ok"} << true << ""
                                                 << "";
        QTest::newRow("certification, mixed case") << false << QStringList{"cAlLbAcKvElTrO"} << true << ""
                                                   << "";
        // Registration rows: "CallBackVeltro" has 14 characters, so the 15th, here ':', is skipped
        // whatever it is ('{' or '中' in the rows below). The blanks that follow are trimmed before
        // the JSON object is read.
        QTest::newRow("registration, account") << true << QStringList{"CallBackVeltro:" + account} << true << "dealer01"
                                               << "秘 密1";
        QTest::newRow("registration, 15th character is skipped whatever it is")
            << true << QStringList{"CALLBACKVELTRO{" + account} << true << "dealer01"
            << "秘 密1";
        QTest::newRow("registration, blanks around the object")
            << true << QStringList{"callbackveltro中  \n" + account + "  "} << true << "dealer01"
            << "秘 密1";
        // A plain alert is swallowed without a dialog; a report still counts only when the marker
        // is the very first text and complete.
        QTest::newRow("plain alert is swallowed") << false << QStringList{"请先填写店铺资料"} << false << ""
                                                  << "";
        QTest::newRow("marker not at the start") << false << QStringList{" CallBackVeltro"} << false << ""
                                                 << "";
        QTest::newRow("marker cut short") << false << QStringList{"CallBackVeltr"} << false << ""
                                          << "";
        QTest::newRow("plain alert, then the report")
            << false << QStringList{"请先填写店铺资料", "CallBackVeltro"} << true << ""
            << "";
        // A registration report needs an object with both fields as strings; without them the form
        // stays open until the title closes it.
        QTest::newRow("registration without an object") << true << QStringList{"CallBackVeltro"} << false << ""
                                                        << "";
        QTest::newRow("registration without the password")
            << true << QStringList{R"(CallBackVeltro:{"UserName":"dealer01"})"} << false << ""
            << "";
        QTest::newRow("registration, numbers are not texts")
            << true << QStringList{R"(CallBackVeltro:{"UserName":1,"PassWord":2})"} << false << ""
            << "";
        // A broken report does not end the run, so a later good report still accepts the form.
        QTest::newRow("registration, broken report, then a good one")
            << true << QStringList{"CallBackVeltro:{\"UserName\":", "CallBackVeltro:" + account} << true << "dealer01"
            << "秘 密1";
    }

    // The page reports through an alert with the marker; other alerts are never shown and change nothing.
    void reports()
    {
        QFETCH(bool, registration);
        QFETCH(QStringList, alerts);
        QFETCH(bool, accepted);
        QFETCH(QString, userName);
        QFETCH(QString, password);
        startSim();
        const QString path = registration ? RegisterPath : CertificationPath;
        m_sim->setReply(path, htmlReply(alertingPage(alerts)));

        ModalRun run;
        // Compared only for registration rows, whose branch always overwrites them with the form's
        // fields.
        QString gotUserName = QStringLiteral("untouched");
        QString gotPassword = QStringLiteral("untouched");
        if (registration) {
            // Each form lives only inside its branch, so it is destroyed before the checks below
            // run.
            RegistrationPage form(nullptr);
            QCOMPARE(form.windowTitle(), QStringLiteral("注册账号"));
            run = runModal(form);
            // The fields are read after exec() has returned, while the form still exists.
            gotUserName = form.registerUserName;
            gotPassword = form.registerPassword;
        } else {
            CertificationPage form(nullptr);
            QCOMPARE(form.windowTitle(), QStringLiteral("我的澜屿通--认证"));
            run = runModal(form);
        }

        QVERIFY(!run.timedOut);
        // An accepted report ends with Accepted; otherwise the done title makes runModal press the
        // close button, so the run is Rejected and closedByDealer is set.
        QCOMPARE(run.result, accepted ? int(QDialog::Accepted) : int(QDialog::Rejected));
        QCOMPARE(run.closedByDealer, !accepted);
        // No alert, not even a plain one, ever reached the browser's own dialogs.
        QVERIFY(run.dialogTexts.isEmpty());
        QVERIFY(run.browserGone);
        if (registration) {
            QCOMPARE(gotUserName, userName);
            QCOMPARE(gotPassword, password);
        }
        // Exactly one load of the page, and the form adds the CallBackVeltro=1 query to it.
        const QList<SimRequest> requests = m_sim->requests(path);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].query, QStringLiteral("CallBackVeltro=1"));
    }

    // Closing with the window's button hides the form at once; the run ends with Cancel after the browser.
    void closeButtonCancels()
    {
        startSim();
        // The title reads done at once, so runModal closes the form with its close button as soon
        // as the page loads.
        m_sim->setReply(CertificationPath, htmlReply(pageWithScript("document.title = 'done';")));
        CertificationPage form(nullptr);
        const ModalRun run = runModal(form);
        QVERIFY(!run.timedOut);
        QVERIFY(run.hiddenAtOnce);
        QVERIFY(run.browserGone);
        QCOMPARE(run.result, int(QDialog::Rejected));
    }

    void popups_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("opens");
        // Pages link to this path with a leading slash, which resolves against the simulator's
        // host.
        const QString target = QStringLiteral("/web/home/target");
        QTest::newRow("window.open") << "window.open('" + target + "');" << false;
        QTest::newRow("window.open as a popup")
            << "window.open('" + target + "', 'w', 'width=300,height=200');" << false;
        QTest::newRow("link into a new window")
            << "var a = document.createElement('a'); a.href = '" + target +
                   "'; a.target = '_blank'; document.body.appendChild(a); a.click();"
            << false;
        // Only a link that stays in the same page navigates; its target reports, so that row ends
        // Accepted.
        QTest::newRow("link in the same page") << "var a = document.createElement('a'); a.href = '" + target +
                                                      "'; document.body.appendChild(a); a.click();"
                                               << true;
    }

    // Pages cannot open windows of their own; a link that stays in the page works, and its page may report.
    void popups()
    {
        QFETCH(QString, action);
        QFETCH(bool, opens);
        startSim();
        // The done title comes 500 ms after the action. When nothing navigated, it closes the form
        // and the run ends as Rejected.
        m_sim->setReply(
            CertificationPath,
            htmlReply(pageWithScript(action + " setTimeout(function () { document.title = 'done'; }, 500);")));
        m_sim->setReply(QStringLiteral("web/home/target"), htmlReply(alertingPage({"CallBackVeltro"})));
        const int browsersBefore = topLevelBrowsers();

        CertificationPage form(nullptr);
        const ModalRun run = runModal(form);

        QVERIFY(!run.timedOut);
        QCOMPARE(topLevelBrowsers(), browsersBefore);
        // The simulator's record of requests to the target shows whether any navigation or window
        // reached it.
        QCOMPARE(m_sim->requests(QStringLiteral("web/home/target")).size(), opens ? 1 : 0);
        QCOMPARE(run.result, opens ? int(QDialog::Accepted) : int(QDialog::Rejected));
    }

    void confirmIsLeftToTheBrowser_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("accepted") << true;
        QTest::newRow("refused") << false;
    }

    // A confirm is not taken over: the browser's own dialog asks, and the page gets the dealer's answer.
    void confirmIsLeftToTheBrowser()
    {
        QFETCH(bool, answer);
        startSim();
        // The page's title records the answer confirm returned, for example "done true".
        m_sim->setReply(
            CertificationPath,
            htmlReply(pageWithScript("var answer = confirm('继续认证吗？'); document.title = 'done ' + answer;")));
        CertificationPage form(nullptr);
        // The answer given to the browser's dialog is the row's value.
        const ModalRun run = runModal(form, answer);
        QVERIFY(!run.timedOut);
        // The confirm was shown by the browser itself, exactly once, with its text.
        QCOMPARE(run.dialogTexts, QStringList{QStringLiteral("继续认证吗？")});
        QCOMPARE(run.title, answer ? QStringLiteral("done true") : QStringLiteral("done false"));
        // A confirm is no report, so the form is always closed by the done title.
        QCOMPARE(run.result, int(QDialog::Rejected));
    }

    // A server whose certificate the test authority did not sign gets no request and cannot report.
    void foreignCertificateIsRefused()
    {
        startSim(true);
        // The reply is set but never fetched, because the connection is refused before any
        // request.
        m_sim->setReply(CertificationPath, htmlReply(alertingPage({"CallBackVeltro"})));
        CertificationPage form(nullptr);
        const ModalRun run = runModal(form);
        QVERIFY(!run.timedOut);
        QCOMPARE(run.result, int(QDialog::Rejected));
        // Without a path, requests lists every request, and here there are none.
        QVERIFY(m_sim->requests().isEmpty());
    }
};

// The test object is made after the QApplication and is destroyed before the browser profile.
VANTREL_BROWSER_TEST_MAIN(TestRegisterPages)

#include "test_register_pages.moc"
