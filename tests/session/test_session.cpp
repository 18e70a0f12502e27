// The dealer's session: what a sign-in keeps, the password handed over once and then forgotten, the online
// ERP account's addresses, and the signals the windows follow.

#include "core/Session.h"

#include <QSignalSpy>
#include <QTest>

namespace
{
// One complete account reused by the tests. Its password is what takePassword() must return
// exactly once after signIn().
const SessionAccount Dealer{QStringLiteral("C001"), QStringLiteral("青槐汽配"), QStringLiteral("S009"),
                            QStringLiteral("dealer"), QStringLiteral("secret")};
} // namespace

class SessionTest : public QObject
{
    Q_OBJECT

  private slots:
    // A sign-in emits signedInChanged(true) once and accountChanged once. takePassword() yields
    // the password on the first call and an empty string afterwards, while every other field and
    // the signed-in state remain.
    void signInKeepsTheAccountAndHandsThePasswordOverOnce()
    {
        Session session;
        QSignalSpy signedIn(&session, &Session::signedInChanged);
        QSignalSpy account(&session, &Session::accountChanged);
        QVERIFY(!session.isSignedIn());
        // Before any sign-in there is no password to hand over, so takePassword() returns an empty
        // string.
        QVERIFY(session.takePassword().isEmpty());

        session.signIn(Dealer);
        QVERIFY(session.isSignedIn());
        QCOMPARE(signedIn.size(), 1);
        QCOMPARE(signedIn.first().first().toBool(), true);
        QCOMPARE(account.size(), 1);
        QCOMPARE(session.customerNo(), Dealer.customerNo);
        QCOMPARE(session.customerName(), Dealer.customerName);
        QCOMPARE(session.shopNo(), Dealer.shopNo);
        QCOMPARE(session.userName(), Dealer.userName);
        QCOMPARE(session.takePassword(), Dealer.password);
        // The second take is empty because the first take handed the password over and forgot it.
        QVERIFY(session.takePassword().isEmpty());
        // The rest of the account stays for the whole run.
        QCOMPARE(session.userName(), Dealer.userName);
        QVERIFY(session.isSignedIn());
    }

    // setCustomer() records only the customer number and name. The shop and user stay empty, the
    // session is not signed in, and signedInChanged is never emitted.
    void refusedSignInKeepsOnlyTheCustomer()
    {
        Session session;
        QSignalSpy signedIn(&session, &Session::signedInChanged);
        session.setCustomer(QStringLiteral("C001"), QStringLiteral("青槐汽配"));
        QCOMPARE(session.customerNo(), QStringLiteral("C001"));
        QVERIFY(session.shopNo().isEmpty());
        QVERIFY(session.userName().isEmpty());
        QVERIFY(!session.isSignedIn());
        QCOMPARE(signedIn.size(), 0);
    }

    void clearForgetsEverything()
    {
        Session session;
        session.signIn(Dealer);
        session.setOnlineErpUrl(QStringLiteral("http://erp.example/"));
        session.setOnlineErpAccount(QStringLiteral("A001"));
        // The spies are created after setup, so they count only the signals emitted by clear().
        QSignalSpy signedIn(&session, &Session::signedInChanged);
        QSignalSpy online(&session, &Session::onlineErpChanged);
        session.clear();
        QVERIFY(!session.isSignedIn());
        QCOMPARE(signedIn.size(), 1);
        QCOMPARE(online.size(), 1);
        // The password was never taken in this test, so an empty takePassword() here shows that
        // clear() itself dropped it.
        for (const QString &value : {session.customerNo(), session.customerName(), session.shopNo(), session.userName(),
                                     session.takePassword(), session.onlineErpUrl(), session.onlineErpAccount()})
            QVERIFY(value.isEmpty());
        // A second clear() on an already empty session changes nothing and must emit neither
        // signal.
        session.clear();
        QCOMPARE(signedIn.size(), 1); // nothing changed, nothing said
        QCOMPARE(online.size(), 1);
    }

    // The expected address is the base URL, then the given path, then "?wexelno=" and the
    // percent-encoded account.
    void onlineErpDataUrl_data()
    {
        QTest::addColumn<QString>("baseUrl");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("url");
        QTest::newRow("plain") << "http://erp.example/"
                               << "A001"
                               << "http://erp.example/PartsInfo/findPageQelPartsInfo.do?wexelno=A001";
        // An "&" or "#" taken as typed would name another account or cut the address.
        QTest::newRow("reserved characters")
            << "http://erp.example/"
            << "A&1#2"
            << "http://erp.example/PartsInfo/findPageQelPartsInfo.do?wexelno=A%261%232";
        // A blank becomes %20, and each non-ASCII character becomes its UTF-8 bytes written as %XX
        // escapes.
        QTest::newRow("blank and Chinese") << "http://erp.example/"
                                           << "演示 A"
                                           << "http://erp.example/PartsInfo/findPageQelPartsInfo.do?wexelno="
                                              "%E6%BC%94%E7%A4%BA%20A";
    }
    void onlineErpDataUrl()
    {
        QFETCH(QString, baseUrl);
        QFETCH(QString, account);
        Session session;
        QSignalSpy online(&session, &Session::onlineErpChanged);
        session.setOnlineErpUrl(baseUrl);
        session.setOnlineErpAccount(account);
        // Setting the same account a second time must not emit again. The expected count of 2 is
        // one signal for the URL and one for the account.
        session.setOnlineErpAccount(account);
        QCOMPARE(online.size(), 2);
        // QTEST compares the result with the row's "url" column, which needs no QFETCH.
        QTEST(session.onlineErpDataUrl(QStringLiteral("PartsInfo/findPageQelPartsInfo.do")), "url");
        // clearOnlineErp() empties both values with a single onlineErpChanged, which brings the
        // count from 2 to 3.
        session.clearOnlineErp();
        QVERIFY(session.onlineErpUrl().isEmpty());
        QVERIFY(session.onlineErpAccount().isEmpty());
        QCOMPARE(online.size(), 3);
    }
};

// A core-application main, because Session needs no widgets.
QTEST_GUILESS_MAIN(SessionTest)
#include "test_session.moc"
