/*
 * Checks, without a GUI, the pure text rules behind the home page. They cover the JavaScript
 * string literal, the sign-in script lines, the popup start address built from a JSON parameter
 * object, the window options parsed from JSON, and the callback call text. Each data function
 * pairs an input with its exact expected output, so the rows spell out edge cases such as invalid
 * JSON, empty text and numbers past qint64.
 */
#include "browser/HomePageRules.h"
#include "gui/JsLiteral.h"

#include <QTest>

class HomePageRulesTest : public QObject
{
    Q_OBJECT
  private slots:
    void literalKeepsAnyTextInsideItsString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("literal");
        QTest::newRow("plain") << QStringLiteral("dealer01") << QStringLiteral("\"dealer01\"");
        QTest::newRow("empty") << QString() << QStringLiteral("\"\"");
        QTest::newRow("quotes") << QStringLiteral("a\"b'c") << QStringLiteral("\"a\\\"b'c\"");
        QTest::newRow("backslash at the end") << QStringLiteral("p\\") << QStringLiteral("\"p\\\\\"");
        QTest::newRow("line breaks and tab") << QStringLiteral("a\r\nb\tc") << QStringLiteral("\"a\\r\\nb\\tc\"");
        QTest::newRow("end of a script element")
            << QStringLiteral("</script><b>") << QStringLiteral("\"\\u003c/script\\u003e\\u003cb\\u003e\"");
        QTest::newRow("Chinese") << QStringLiteral("青槐") << QStringLiteral("\"\\u9752\\u69d0\"");
        QTest::newRow("line separator") << QString(QChar(0x2028)) << QStringLiteral("\"\\u2028\"");
        QTest::newRow("control character") << QString(QChar(0x01)) << QStringLiteral("\"\\u0001\"");
    }

    void literalKeepsAnyTextInsideItsString()
    {
        QFETCH(QString, text);
        QFETCH(QString, literal);
        QCOMPARE(jsStringLiteral(text), literal);
    }

    // Exactly three statements, in order: username, password, then a click on the submit button;
    // both values go through the same literal escaping.
    void signInScriptsFillBothFieldsThenSubmit()
    {
        QCOMPARE(signInScripts(QStringLiteral("dealer"), QStringLiteral("x\"y\\z")),
                 QStringList({QStringLiteral("document.getElementById(\"username\").value = \"dealer\";"),
                              QStringLiteral("document.getElementById(\"password\").value = \"x\\\"y\\\\z\";"),
                              QStringLiteral("document.getElementById(\"loginsubmit\").click();")}));
    }

    // Values are not percent-encoded. Members come out sorted by key (flag before id). Integral
    // numbers lose their fraction, and numbers beyond qint64 print in exponent form. An empty key
    // yields "?=". Text that is not a JSON object leaves the address unchanged, and an empty
    // address stays empty.
    void popupAddressCarriesTheRequestParameters_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("paramJson");
        QTest::addColumn<QString>("address");
        const QString url = QStringLiteral("https://p.example/web/order");
        QTest::newRow("one string member") << url << QStringLiteral("{\"id\":\"7\"}") << url + QStringLiteral("?id=7");
        QTest::newRow("empty object") << url << QStringLiteral("{}") << url;
        QTest::newRow("empty text") << url << QString() << url;
        QTest::newRow("space and ampersand unencoded")
            << url << QStringLiteral("{\"q\":\"a b&c\"}") << url + QStringLiteral("?q=a b&c");
        QTest::newRow("number as number text") << url << QStringLiteral("{\"n\":5}") << url + QStringLiteral("?n=5");
        QTest::newRow("fraction") << url << QStringLiteral("{\"r\":0.5}") << url + QStringLiteral("?r=0.5");
        // Numbers past qint64 stay number text; the sanitizer build catches a cast made before the range test.
        QTest::newRow("number past qint64")
            << url << QStringLiteral("{\"\":12345678012345678945}") << url + QStringLiteral("?=1.234567801234568e+19");
        QTest::newRow("negative number past qint64")
            << url << QStringLiteral("{\"n\":-1e19}") << url + QStringLiteral("?n=-1e+19");
        QTest::newRow("several members") << url << QStringLiteral("{\"id\":\"7\",\"flag\":true}")
                                         << url + QStringLiteral("?flag=true&id=7");
        // An address that already has a query gets a second '?' rather than '&'.
        QTest::newRow("address with a query kept as it is")
            << url + QStringLiteral("?a=1") << QStringLiteral("{\"b\":2}") << url + QStringLiteral("?a=1?b=2");
        QTest::newRow("not JSON") << url << QStringLiteral("id=7") << url;
        QTest::newRow("array") << url << QStringLiteral("[1,2]") << url;
        QTest::newRow("no address") << QString() << QStringLiteral("{\"id\":\"7\"}") << QString();
    }

    void popupAddressCarriesTheRequestParameters()
    {
        QFETCH(QString, url);
        QFETCH(QString, paramJson);
        QFETCH(QString, address);
        QCOMPARE(browserStartAddress(url, paramJson), address);
    }

    // Only empty text or a non-object makes options invalid. Texts such as "true" and "700" are
    // read as a flag and a size, a numeric title becomes its text, and missing sizes read as 0.
    // The parsed width survives winmax; the home page test shows the popup then ignores it.
    void windowOptions_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("maximized");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("all") << QStringLiteral("{\"title\":\"订单\",\"width\":640,\"height\":480}") << true
                             << QStringLiteral("订单") << false << 640 << 480;
        QTest::newRow("winmax with width")
            << QStringLiteral("{\"winmax\":true,\"width\":500}") << true << QString() << true << 500 << 0;
        QTest::newRow("zero width") << QStringLiteral("{\"width\":0,\"height\":300}") << true << QString() << false << 0
                                    << 300;
        QTest::newRow("title a number past qint64")
            << QStringLiteral("{\"title\":1e19}") << true << QStringLiteral("1e+19") << false << 0 << 0;
        QTest::newRow("empty title") << QStringLiteral("{\"title\":\"\"}") << true << QString() << false << 0 << 0;
        QTest::newRow("texts for flag and sizes")
            << QStringLiteral("{\"winmax\":\"true\",\"width\":\"700\"}") << true << QString() << true << 700 << 0;
        QTest::newRow("empty text") << QString() << false << QString() << false << 0 << 0;
        QTest::newRow("not an object") << QStringLiteral("[1]") << false << QString() << false << 0 << 0;
    }

    void windowOptions()
    {
        QFETCH(QString, json);
        const PopupWindowOptions options = parsePopupWindowOptions(json);
        QTEST(options.valid, "valid");
        QTEST(options.title, "title");
        QTEST(options.maximized, "maximized");
        QTEST(options.width, "width");
        QTEST(options.height, "height");
    }

    // The call text is the name followed by the parameter text in parentheses, unchanged, so an
    // empty parameter text gives "name()".
    void callbackTextIsACall()
    {
        QCOMPARE(browserCallbackText(QStringLiteral("refresh"), QString()), QStringLiteral("refresh()"));
        QCOMPARE(browserCallbackText(QStringLiteral("done"), QStringLiteral("1,'a'")), QStringLiteral("done(1,'a')"));
    }
};

// QTEST_GUILESS_MAIN runs under a QCoreApplication, so these rules need no widgets or browser.
QTEST_GUILESS_MAIN(HomePageRulesTest)
#include "tst_homepagerules.moc"
