/*
 * Checks the pieces that build and read part uploads, each against fixed expected text: JSON
 * string escaping and the compact JSON writer, the two number formatters, number reading with a
 * locale format taken once, one part's upload item, the stop on price or stock text that is no
 * number, the platform's batch and poll replies, the failed-part lookup, the summary text, the
 * rate key filter and the price choice check. Most tests are data-driven: a `_data` slot adds
 * named rows to columns, and the slot of the same name reads each row with QFETCH and compares.
 */
#include "core/JsonWriter.h"
#include "core/PartUpload.h"
#include "core/PriceOptions.h"
#include "core/RateInput.h"
#include "tests/support/CoreTestSupport.h"

#include <QJsonDocument>
#include <QtTest>

using JsonItem = JsonStringItem;

namespace
{
// The upload item of a part row as it is written, with the decimal point; none when the writer stopped.
JsonItem uploadItem(const PartRowValues &row, const PriceOptions &options, const QString &shopNo)
{
    // A fresh writer per call, so the returned members hold this one item only.
    JsonWriter out;
    // The point as decimal separator makes numbers come out as "12" or "11.55". When writeItem
    // stops, the test gets an empty item, with no partial members.
    if (!PartUploadWriter(options, shopNo, partRowFieldNames(), u'.').writeItem(out, row).goesOn())
        return {};
    // The members come back in the order they were written, which uploadItemKeysAndValues relies
    // on when it reads values by position (18 is "price").
    return jsonObjectMembers(out.take());
}
} // namespace

// Each private slot runs as one test case, and a slot with a `_data` partner runs once per row
// that the partner adds.
class TestUploadLogic : public QObject
{
    Q_OBJECT

  private slots:
    void jsonString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("json");
        QTest::newRow("plain ascii") << "AB-12 x"
                                     << R"("AB-12 x")";
        // The C++ literal escapes hide the JSON: the text is a"b\c/d, and the expected JSON is
        // "a\"b\\c\/d".
        QTest::newRow("quote backslash slash") << "a\"b\\c/d"
                                               << "\"a\\\"b\\\\c\\/d\"";
        QTest::newRow("short escapes") << QStringLiteral("\b\t\n\f\r") << R"("\b\t\n\f\r")";
        QTest::newRow("other controls") << QString(QChar(1)) + QChar(0x1F) << R"("\u0001\u001F")";
        QTest::newRow("delete stays") << QString(QChar(0x7F)) << QString(u'"') + QChar(0x7F) + u'"';
        QTest::newRow("latin and chinese upper hex") << QStringLiteral("é刹车片") << R"("\u00E9\u5239\u8F66\u7247")";
        // U+1F600 is held as the UTF-16 pair D83D DE00, and each half is escaped on its own.
        QTest::newRow("beyond the basic plane") << QString::fromUcs4(U"\U0001F600") << R"("\uD83D\uDE00")";
        // A null QString is written as the two quotes of an empty string.
        QTest::newRow("empty") << QString() << R"("")";
        QTest::newRow("escapes between plain runs")
            << QStringLiteral("ab\"cd/e\\f\u00E9g\n") << "\"ab\\\"cd\\/e\\\\f\\u00E9g\\n\"";
    }
    // Besides the exact text, every written character is checked to be below 128, so the output is
    // pure ASCII for every row.
    void jsonString()
    {
        QFETCH(QString, text);
        QFETCH(QString, json);
        const QString written = jsonStringText(text);
        QCOMPARE(written, json);
        for (QChar ch : written)
            QVERIFY(ch.unicode() < 128);
    }

    // Members keep the order they were given ("z" before "a", not sorted), no blanks are written,
    // an empty item becomes {}, and an empty list becomes [].
    void jsonArrayIsCompactAndKeepsOrder()
    {
        const QList<JsonItem> items{{{"z", "1"}, {"a", "é"}}, {}};
        const QString text = jsonArrayOfItems(items);
        QCOMPARE(text, QStringLiteral(R"([{"z":"1","a":"\u00E9"},{}])"));
        QCOMPARE(jsonArrayOfItems({}), QStringLiteral("[]"));
        // Values written one by one give the same text, the commas between them set by the writer.
        JsonWriter out;
        // member writes a key and its value in one call. key followed by string writes the same
        // text, so the two forms can be mixed inside one object.
        out.beginArray();
        out.beginObject();
        out.member(QLatin1StringView("z"), u"1");
        out.key(QStringView(u"a"));
        out.string(QStringLiteral("é"));
        out.endObject();
        out.beginObject();
        out.endObject();
        out.string(u"/");
        out.endArray();
        // The bare "/" after the objects shows the slash escape outside objects too.
        QCOMPARE(out.take(), QByteArray(R"([{"z":"1","a":"\u00E9"},{},"\/"])"));
        // take hands over the bytes written so far and empties the writer, so a second take gives
        // nothing.
        QCOMPARE(out.take(), QByteArray());
        // Any JSON reader gets the texts back.
        QCOMPARE(QJsonDocument::fromJson(text.toLatin1()).array().at(0).toObject().value("a").toString(), "é");
    }

    // The rows pin formatFloat's rules. Values are rounded to 15 significant digits and trailing
    // zeros dropped. Fixed notation is used from 1E-5 up to 15 integer digits, and scientific
    // notation otherwise, with "E", no plus sign and no leading exponent zeros. The given
    // separator replaces the point, thousands are never grouped, and negative zero prints as "0".
    void floatToText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "."
                              << "0";
        QTest::newRow("negative zero") << -0.0 << "."
                                       << "0";
        QTest::newRow("integer") << 100.0 << "."
                                 << "100";
        QTest::newRow("product 1.2 x 10") << 1.2 * 10 << "."
                                          << "12";
        QTest::newRow("product 12 x 3") << 12.0 * 3 << "."
                                        << "36";
        // The product's binary error lies beyond the fifteenth significant digit, so rounding to
        // 15 digits gives 11.55.
        QTest::newRow("15 digits hide the error") << 10.5 * 1.1 << "."
                                                  << "11.55";
        QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << "."
                                   << "0.3";
        QTest::newRow("user's separator") << 12.5 << ","
                                          << "12,5";
        QTest::newRow("negative") << -2.25 << "."
                                  << "-2.25";
        QTest::newRow("small fixed") << 0.00001 << "."
                                     << "0.00001";
        // 1E-5 (the row above) still prints fixed, but 1E-6 switches to scientific notation.
        QTest::newRow("smaller is scientific") << 0.000001 << "."
                                               << "1E-6";
        QTest::newRow("15 integer digits fixed") << 123456789012345.0 << "."
                                                 << "123456789012345";
        // 1234567890123456 has 16 digits. Rounding to 15 gives 1.23456789012346, and the exponent
        // is 15.
        QTest::newRow("16 integer digits scientific") << 1234567890123456.0 << "."
                                                      << "1.23456789012346E15";
        QTest::newRow("rounding carries") << 9.9999999999999999 << "."
                                          << "10";
        // Digits 999999999999999|7 round up and carry all the way, which gives 1000000000000000
        // and so "100", one digit longer.
        QTest::newRow("rounding carries into one more digit") << 99.99999999999997 << "."
                                                              << "100";
        QTest::newRow("rounding carries below one") << 0.99999999999999989 << "."
                                                    << "1";
        // The 16th significant digit is 4, so the 15 kept digits stay as they are.
        QTest::newRow("sixteenth digit rounds down") << 0.12345678901234544 << "."
                                                     << "0.123456789012345";
        QTest::newRow("no thousands separator") << 1234567.5 << ","
                                                << "1234567,5";
        // The digits 1234567890123|125 are cut after 15 digits; the dropped 5 is an exact half and
        // rounds up to ...13.
        QTest::newRow("exact half at the sixteenth digit rounds up") << 1234567890123.125 << "."
                                                                     << "1234567890123.13";
        QTest::newRow("negative small scientific") << -0.0000012345 << ","
                                                   << "-1,2345E-6";
        QTest::newRow("large scientific") << 1.5e20 << ","
                                          << "1,5E20";
        QTest::newRow("negative whole") << -36.0 << "."
                                        << "-36";
    }
    void floatToText()
    {
        QFETCH(double, value);
        QFETCH(QString, separator);
        QFETCH(QString, text);
        QCOMPARE(formatFloat(value, separator.at(0)), text);
    }

    // Each text is read under both the C and de_DE locales, so the point, comma, sign, blank,
    // exponent and overflow cases are tried with both decimal separators.
    void userNumberWithFormatTakenOnce_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("localeName");
        const QStringList texts{"12",   "-12.5",   "0.125", "007", "1.",    ".5",  "1,5",
                                "1e3",  "",        "-",     "--1", "1.2.3", " 12", "12345678901234567890.5",
                                "12,5", "1.234,5", "-0"};
        for (const char *localeName : {"C", "de_DE"})
            for (const QString &text : texts)
                QTest::addRow("%s \"%s\"", localeName, qPrintable(text)) << text << QString::fromLatin1(localeName);
    }
    // The reading with a stored UserNumberFormat must match the reading with a QLocale, for
    // accepted values and for refusals.
    void userNumberWithFormatTakenOnce()
    {
        // A sheet's numbers are read with the format taken once; they must read as they do one by one.
        QFETCH(QString, text);
        QFETCH(QString, localeName);
        QLocale locale(localeName);
        // Both readings share this locale, so group separators such as the comma in "1,5" under C
        // are refused by both alike.
        locale.setNumberOptions(QLocale::RejectGroupSeparator);
        // decimalPoint returns a string here; its first character is stored as the separator.
        const UserNumberFormat format{locale, locale.decimalPoint().at(0)};
        const auto read = [](const Result<double> &number) {
            // 17 significant digits show any difference between the two doubles. For a refusal,
            // the message texts are compared instead.
            return number.goesOn() ? QString::number(*number, 'g', 17) : number.outcome().text();
        };
        QCOMPARE(read(userNumberFromText(text, format)), read(userNumberFromText(text, locale)));
    }

    // formatDecimalField takes text in the "12.000000" form or a number. It writes at most six
    // decimals with the given separator, drops trailing zeros and a bare separator, adds a missing
    // leading 0, and turns null into empty text and negative zero into "0".
    void decimalFieldText_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("null") << QVariant() << "";
        QTest::newRow("text with six decimals") << QVariant("12.000000") << "12";
        QTest::newRow("double") << QVariant(12.5) << "12,5";
        QTest::newRow("no integer digit") << QVariant(".500000") << "0,5";
        QTest::newRow("negative") << QVariant("-3.250000") << "-3,25";
        QTest::newRow("zero") << QVariant("0.000000") << "0";
        QTest::newRow("integer") << QVariant(7) << "7";
        QTest::newRow("whole double") << QVariant(-12.0) << "-12";
        QTest::newRow("zero double") << QVariant(-0.0) << "0";
        // 0.0078125 is 2^-7, held exactly, so its seventh decimal is an exact half: 0.007812|5
        // becomes 0,007813.
        QTest::newRow("double rounded to six decimals") << QVariant(0.0078125) << "0,007813";
        // Six decimals of the double's exact value, an exact half rounded up.
        QTest::newRow("below the sixth decimal") << QVariant(1e-7) << "0";
        // Rounding -0.0000001 to six decimals gives negative zero, which prints as "0" with no
        // sign.
        QTest::newRow("negative below the sixth decimal") << QVariant(-1e-7) << "0";
        QTest::newRow("sum with a binary error") << QVariant(0.1 + 0.2) << "0,3";
        QTest::newRow("seventh decimal above a half") << QVariant(2.0000005) << "2,000001";
        // The double nearest 12.3456785 lies just under the half, so the sixth decimal stays 8.
        QTest::newRow("seventh decimal just below a half") << QVariant(12.3456785) << "12,345678";
        // The double's exact value is 99999999999999.90625. It has only five decimals, so all of
        // them are kept: there is no 15-digit cut here, unlike formatFloat.
        QTest::newRow("large with a binary fraction") << QVariant(99999999999999.9) << "99999999999999,90625";
        QTest::newRow("beyond fifteen digits") << QVariant(1e15 + 0.5) << "1000000000000000,5";
    }
    void decimalFieldText()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QCOMPARE(formatDecimalField(value, u','), text);
    }

    // The item has 22 keys in a fixed order, whatever the options. The worked prices are: price =
    // 10 × 1.2 = 12, money = price × amount = 12 × 3 = 36, circleprice = 10.5 × 1.1 = 11.55.
    void uploadItemKeysAndValues()
    {
        const PartRowValues row = partRowOf({{"PartNo", "P/1"},
                                             {"PartName", "刹车片"},
                                             {"PartNum", QVariant()},
                                             {"OENo", "OE1"},
                                             {"StockAmount", "3.000000"},
                                             {"SalePrice1", "10.000000"},
                                             {"SalePrice2", QVariant()},
                                             {"SalePrice3", "10.5"}});
        PriceOptions options;
        options.isOnSale = 1;
        options.platformPriceField = "SalePrice1";
        options.platformPriceRate = 1.2;
        options.circlePriceField = "SalePrice3";
        options.circlePriceRate = 1.1;
        const JsonItem item = uploadItem(row, options, "S0001");
        QStringList keys;
        for (const auto &pair : item)
            keys << pair.first;
        QCOMPARE(keys, QStringList({"shopno",
                                    "partno",
                                    "partname",
                                    "partnum",
                                    "partuniversalnum",
                                    "oeno",
                                    "partspec",
                                    "modename",
                                    "partuniversalmode",
                                    "brand",
                                    "area",
                                    "make",
                                    "standard",
                                    "unit",
                                    "stockshowtype",
                                    "amount",
                                    "issaling",
                                    "platpriceshowtype",
                                    "price",
                                    "money",
                                    "circlepriceshowtype",
                                    "circleprice"}));
        const auto value = [&item](const char *key) {
            for (const auto &pair : item)
                if (pair.first == QLatin1String(key))
                    return pair.second;
            return QStringLiteral("<missing>");
        };
        QCOMPARE(value("shopno"), "S0001");
        QCOMPARE(value("partno"), "P/1");
        // A null field is sent as an empty string, not left out and not written as 0.
        QCOMPARE(value("partnum"), "");
        // Stock text "3.000000" loses its zero decimals.
        QCOMPARE(value("amount"), "3");
        QCOMPARE(value("issaling"), "1");
        QCOMPARE(value("price"), "12");
        QCOMPARE(value("money"), "36");
        QCOMPARE(value("circleprice"), "11.55");

        // A null price field counts as 0; a hidden price sends "0" whatever the columns hold.
        options.platformPriceField = "SalePrice2";
        // Position 18 is "price" in the key list above.
        QCOMPARE(uploadItem(row, options, "S").at(18).second, "0");
        options.platformPriceField.clear();
        options.platformPriceShowType = 1;
        options.circlePriceField.clear();
        // Only the platform price is hidden here. The circle price's show type stays 0, yet with
        // its field cleared, circleprice (position 21) is still "0".
        const JsonItem hidden = uploadItem(row, options, "S");
        // Positions 17, 18 and 19 are platpriceshowtype, price and money; money follows the hidden
        // price to "0".
        QCOMPARE(hidden.at(17).second, "1");
        QCOMPARE(hidden.at(18).second, "0");
        QCOMPARE(hidden.at(19).second, "0");
        QCOMPARE(hidden.at(21).second, "0");
    }

    // A number the item calculates with that is text but no number stops the item with its default error,
    // whichever item it is; one that the item does not calculate with is sent as it is.
    void itemStopsAtTextThatIsNoNumber_data()
    {
        QTest::addColumn<bool>("sheetItem");
        QTest::addColumn<QString>("stock");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("circlePrice");
        QTest::addColumn<bool>("priceShown");
        QTest::addColumn<Outcome>("written");
        // The expected stop is a default error whose message quotes the text exactly as it stands
        // in the row.
        const auto notANumber = [](const char *text) {
            return Outcome::defaultError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
        };
        for (const bool sheetItem : {false, true}) {
            const char *kind = sheetItem ? "sheet item, " : "item, ";
            QTest::addRow("%sprice", kind) << sheetItem << "1"
                                           << "x"
                                           << "2" << true << notANumber("x");
            // Stock is only read as a number for money, which needs a shown platform price; so
            // "很多" stops the item here but not in the last row.
            QTest::addRow("%sstock, for the money", kind) << sheetItem << "很多"
                                                          << "5"
                                                          << "2" << true << notANumber("很多");
            // A lone "-" counts as no number.
            QTest::addRow("%scircle price", kind) << sheetItem << "1"
                                                  << "5"
                                                  << "-" << true << notANumber("-");
            QTest::addRow("%sprice hidden, stock not calculated", kind) << sheetItem << "很多"
                                                                        << "x"
                                                                        << "2" << false << Outcome::goOn();
        }
    }
    void itemStopsAtTextThatIsNoNumber()
    {
        QFETCH(bool, sheetItem);
        QFETCH(QString, stock);
        QFETCH(QString, price);
        QFETCH(QString, circlePrice);
        QFETCH(bool, priceShown);
        QFETCH(Outcome, written);
        const PartRowValues row =
            partRowOf({{"PartNo", "P1"}, {"StockAmount", stock}, {"SalePrice1", price}, {"SalePrice3", circlePrice}});
        PriceOptions options;
        // The platform price is hidden by an empty field, not by a show type.
        options.platformPriceField = priceShown ? QStringLiteral("SalePrice1") : QString();
        options.circlePriceField = QStringLiteral("SalePrice3");
        const PartUploadWriter writer(options, QStringLiteral("S"), partRowFieldNames(), u'.');
        JsonWriter out;
        // Both writers share one PartUploadWriter and are held to the same outcome, so the sheet
        // item must stop exactly where the plain item does.
        QCOMPARE(sheetItem ? writer.writeSheetItem(out, row) : writer.writeItem(out, row), written);
    }

    // The batch reply rules are as follows. The body must be a JSON object whose "success" is
    // boolean true, and "data" must be an object holding "keyno" and a "result" of 0, as text or
    // as a number. A refused reply carries its non-empty "msg", or else the fixed error text. With
    // an empty keyno, "resultPartsInfoList" must be an array, which gives the failed parts, or "",
    // which gives none.
    void batchReply_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("keyNo");
        QTest::addColumn<int>("failed");
        const QString error = QStringLiteral("同步配件出错！");
        QTest::newRow("not json") << QByteArray("<html>") << false << error << "" << -1;
        QTest::newRow("no success") << QByteArray(R"({"msg":"x"})") << false << error << "" << -1;
        // "success" is the text "true", not a boolean, so the reply is refused; its non-empty msg
        // still becomes the message.
        QTest::newRow("success as string, msg")
            << QByteArray(R"({"success":"true","msg":"店铺未认证"})") << false << "店铺未认证"
            << "" << -1;
        QTest::newRow("success false, empty msg")
            << QByteArray(R"({"success":false,"msg":""})") << false << error << "" << -1;
        QTest::newRow("no data") << QByteArray(R"({"success":true})") << false << error << "" << -1;
        QTest::newRow("data lacks keyno")
            << QByteArray(R"({"success":true,"data":{"result":"0","resultPartsInfoList":""}})") << false << error << ""
            << -1;
        QTest::newRow("result 1")
            << QByteArray(R"({"success":true,"data":{"result":"1","keyno":"","resultPartsInfoList":""}})") << false
            << error << "" << -1;
        // Blanks around the body are accepted, and so is a numeric result 0. With a non-empty
        // keyno, the list value 5 is not checked.
        QTest::newRow("job") << QByteArray(
                                    R"( {"success":TRUE_,"data":{"result":0,"keyno":"K9","resultPartsInfoList":5}} )")
                                    .replace("TRUE_", "true")
                             << true << ""
                             << "K9" << -1;
        QTest::newRow("immediate, empty text")
            << QByteArray(R"({"success":true,"data":{"result":"0","keyno":"","resultPartsInfoList":""}})") << true << ""
            << "" << -1;
        // A reply of another kind than the objects expected is refused like any broken reply.
        QTest::newRow("array body") << QByteArray("[1]") << false << error << "" << -1;
        QTest::newRow("data an empty array")
            << QByteArray(R"({"success":true,"data":[]})") << false << error << "" << -1;
        QTest::newRow("list neither array nor empty")
            << QByteArray(R"({"success":true,"data":{"result":"0","keyno":"","resultPartsInfoList":"x"}})") << false
            << error << "" << -1;
        QTest::newRow("immediate, one failed")
            << QByteArray(
                   R"({"success":true,"data":{"result":"0","keyno":"","resultPartsInfoList":[{"partno":"P1"}]}})")
            << true << ""
            << "" << 1;
    }
    void batchReply()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, accepted);
        QFETCH(QString, message);
        QFETCH(QString, keyNo);
        QFETCH(int, failed);
        const Result<BatchUploadResult> read = parseBatchUploadReply(body);
        QCOMPARE(read.goesOn(), accepted);
        QCOMPARE(read.outcome().text(), message);
        // A refused reply is checked against a default result: an empty keyNo and no failed-part
        // list.
        const BatchUploadResult result = accepted ? *read : BatchUploadResult{};
        QCOMPARE(result.keyNo, keyNo);
        // -1 stands for "no list", which keeps it apart from an empty list.
        QCOMPARE(result.failedParts ? int(result.failedParts->size()) : -1, failed);
    }

    // Poll replies need a boolean "success" and an object "data" holding "resultcode". Counts may
    // be numbers or integer text that fits a qint64, and empty or missing counts read as 0. Only
    // result code 2 looks at "strlist": an array is the failed parts, "" means none, and anything
    // else is refused by the second step.
    void pollReply_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("outcome"); // the message of a refused reply, or code/ok/fail/listed
        const QString error = QStringLiteral("同步配件出错！");
        QTest::newRow("not json") << QByteArray("oops") << error;
        QTest::newRow("success string") << QByteArray(R"({"success":"true","data":{"resultcode":"0"}})") << error;
        QTest::newRow("success false with msg")
            << QByteArray(R"({"success":false,"msg":"任务不存在"})") << QStringLiteral("任务不存在");
        QTest::newRow("no data") << QByteArray(R"({"success":true})") << error;
        QTest::newRow("no resultcode") << QByteArray(R"({"success":true,"data":{}})") << error;
        QTest::newRow("data not object") << QByteArray(R"({"success":true,"data":"x"})") << error;
        QTest::newRow("data an empty array") << QByteArray(R"({"success":true,"data":[]})") << error;
        QTest::newRow("count not integer")
            << QByteArray(R"({"success":true,"data":{"resultcode":"0","execcountok":"a"}})") << error;
        QTest::newRow("count past qint64")
            << QByteArray(R"({"success":true,"data":{"resultcode":"0","execcountok":"99999999999999999999"}})")
            << error;
        QTest::newRow("counts past int")
            << QByteArray(R"({"success":true,"data":{"resultcode":"0","execcountok":"2147483647","execcountfail":1}})")
            << "0/2147483647/1/-1";
        QTest::newRow("running")
            << QByteArray(R"({"success":true,"data":{"resultcode":"0","execcountok":"3","execcountfail":1}})")
            << "0/3/1/-1";
        // A numeric resultcode is accepted like text, and the missing execcountfail reads as 0.
        QTest::newRow("counts missing") << QByteArray(R"({"success":true,"data":{"resultcode":1,"execcountok":""}})")
                                        << "1/0/0/-1";
        QTest::newRow("ended with list")
            << QByteArray(R"({"success":true,"data":{"resultcode":"2","strlist":[{"partno":"A"},{"partno":"B"}]}})")
            << "2/0/0/2";
        QTest::newRow("code 2, empty list")
            << QByteArray(R"({"success":true,"data":{"resultcode":"2","strlist":""}})") << "2/0/0/-1";
        QTest::newRow("code 2, list neither array nor empty")
            << QByteArray(R"({"success":true,"data":{"resultcode":"2","strlist":"x"}})") << "2/0/0/refused";
        // With code 3, the list is not read even though it is a valid array, so the parts count
        // shows -1.
        QTest::newRow("code 3 ignores list")
            << QByteArray(R"({"success":true,"data":{"resultcode":"3","strlist":[{"partno":"A"}]}})") << "3/0/0/-1";
    }
    // The reply is read in two steps: parseUploadPollReply, then uploadPollFailedParts on the
    // accepted poll. The second step's refusal must carry the fixed error text and is shown as
    // "refused".
    void pollReply()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, outcome);
        const Result<UploadPoll> read = parseUploadPollReply(body);
        QString got;
        if (read.goesOn()) {
            // An accepted reply carries no message text.
            QVERIFY(read.outcome().text().isEmpty());
            const UploadPoll &poll = *read;
            const Result<std::optional<QJsonArray>> listed = uploadPollFailedParts(poll);
            QString list = QStringLiteral("refused");
            if (listed.goesOn())
                list = QString::number(*listed ? int((*listed)->size()) : -1);
            else
                QCOMPARE(listed.outcome().text(), QStringLiteral("同步配件出错！"));
            got = QStringLiteral("%1/%2/%3/%4").arg(poll.resultCode).arg(poll.countOk).arg(poll.countFail).arg(list);
        } else {
            got = read.outcome().text();
        }
        QCOMPARE(got, outcome);
    }

    // A part counts as listed only if its text equals an object's "partno" exactly, with case and
    // blanks kept. A numeric partno matches its digits, and a bare string entry such as "P3" never
    // matches.
    void listedByExactPartNo_data()
    {
        QTest::addColumn<QString>("partNo");
        QTest::addColumn<bool>("listed");
        QTest::newRow("exact") << "P1" << true;
        QTest::newRow("other case") << "p1" << false;
        QTest::newRow("blank kept") << "P2 " << true;
        QTest::newRow("not trimmed") << "P2" << false;
        QTest::newRow("number entry") << "7" << true;
        QTest::newRow("absent") << "P3" << false;
    }
    void listedByExactPartNo()
    {
        QFETCH(QString, partNo);
        QFETCH(bool, listed);
        const QJsonArray list =
            QJsonDocument::fromJson(R"([{"partno":"P1"},{"partno":"P2 "},"P3",{"partno":7}])").array();
        QCOMPARE(isPartListed(list, partNo), listed);
        // Without a list, no part is listed.
        QVERIFY(!isPartListed(std::nullopt, partNo));
    }

    void summaryText()
    {
        // Each count is followed by \r; the last line too.
        QCOMPARE(uploadSummaryText(3, 2, 1), QStringLiteral("本次上传总数：3条，\r成功：2条，\r失败：1条\r"));
    }

    // The rate box takes digits, a single point and at most two decimals. It refuses minus, comma,
    // letters and Ctrl+V (character 22), while backspace (character 8) gets through even after two
    // decimals.
    void rateKeyFilter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("letter") << "1"
                                << "a" << false;
        QTest::newRow("minus") << "1"
                               << "-" << false;
        QTest::newRow("comma") << "1"
                               << "," << false;
        QTest::newRow("paste (ctrl+v)") << "1" << QString(QChar(22)) << false;
        QTest::newRow("digit") << "1"
                               << "5" << true;
        QTest::newRow("first point") << "1"
                                     << "." << true;
        QTest::newRow("second point") << "1.5"
                                      << "." << false;
        QTest::newRow("third decimal") << "1.25"
                                       << "9" << false;
        QTest::newRow("backspace after two decimals") << "1.25" << QString(QChar(8)) << true;
        QTest::newRow("one decimal") << "1.2"
                                     << "5" << true;
    }
    void rateKeyFilter()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(bool, accepted);
        QCOMPARE(rateKeyAccepted(text, key.at(0)), accepted);
    }

    // The price rows of both dialogs, checked and read in one place: the platform row first, a hidden price
    // neither checked nor sent, a multiplier that is no number the default error box with the text as typed.
    void priceChoice_data()
    {
        QTest::addColumn<bool>("platformShown");
        QTest::addColumn<QString>("platformRate");
        QTest::addColumn<bool>("circleShown");
        QTest::addColumn<QString>("circleRate");
        QTest::addColumn<Outcome>("stop");
        QTest::addColumn<int>("refusedRow");
        QTest::addColumn<double>("platformFactor");
        QTest::addColumn<double>("circleFactor");
        const Outcome goOn = Outcome::goOn();
        const Outcome platformTooLow =
            Outcome::message(QStringLiteral("平台价格倍率必须大于0！"), QStringLiteral("警告"), MessageIcon::Warning);
        const Outcome circleTooLow =
            Outcome::message(QStringLiteral("圈内价格倍率必须大于0！"), QStringLiteral("警告"), MessageIcon::Warning);
        const int none = int(RateRefused::None);
        // A rate is refused when it is not above 0. The platform row is checked first, so when
        // both are 0, only the platform row is reported.
        QTest::newRow("both shown") << true << "1.5" << true << "1.25" << goOn << none << 1.5 << 1.25;
        // Blanks around the rate text are trimmed before it is read.
        QTest::newRow("blanks around") << true << " 2 " << true << "1" << goOn << none << 2.0 << 1.0;
        // Hidden rows are not read at all: "x" and "0" raise nothing, and both factors stay 0.
        QTest::newRow("both hidden, texts not read") << false << "x" << false << "0" << goOn << none << 0.0 << 0.0;
        QTest::newRow("platform 0") << true << "0.00" << true << "1" << platformTooLow << int(RateRefused::Platform)
                                    << 0.0 << 0.0;
        QTest::newRow("negative circle") << true << "1" << true << "-1" << circleTooLow << int(RateRefused::Circle)
                                         << 0.0 << 0.0;
        QTest::newRow("both 0: platform first")
            << true << "0" << true << "0" << platformTooLow << int(RateRefused::Platform) << 0.0 << 0.0;
        // Reading the platform rate fails before the circle's zero check is reached. A text that
        // is no number sets no refused row; only the "too low" checks do.
        QTest::newRow("platform not a number, before circle 0")
            << true << " ." << true << "0"
            << Outcome::defaultError(QStringLiteral("' .' is not a valid floating point value")) << none << 0.0 << 0.0;
        // An empty circle rate is no number either; the platform text is skipped because that row
        // is hidden.
        QTest::newRow("circle empty") << false << "" << true << ""
                                      << Outcome::defaultError(QStringLiteral("'' is not a valid floating point value"))
                                      << none << 0.0 << 0.0;
    }
    // checkPriceChoice reports the refused row through the pointer, and the outcome must match the
    // row's exactly. Only an accepted choice has its options checked.
    void priceChoice()
    {
        QFETCH(bool, platformShown);
        QFETCH(QString, platformRate);
        QFETCH(bool, circleShown);
        QFETCH(QString, circleRate);
        QFETCH(Outcome, stop);
        QFETCH(int, refusedRow);
        QFETCH(double, platformFactor);
        QFETCH(double, circleFactor);
        PriceChoice choice;
        choice.onSale = true;
        choice.platformPriceShown = platformShown;
        choice.platformRateText = platformRate;
        choice.platformPriceField = QStringLiteral("SalePrice2");
        choice.circlePriceShown = circleShown;
        choice.circleRateText = circleRate;
        choice.circlePriceField = QStringLiteral("SalePrice5");
        choice.realStock = false;
        RateRefused refused = RateRefused::None;
        const Result<PriceOptions> options = checkPriceChoice(choice, &refused);
        QCOMPARE(options.outcome(), stop);
        QCOMPARE(int(refused), refusedRow);
        if (!options.goesOn())
            return;
        QCOMPARE(options->isOnSale, 1);
        // Show type 0 means shown and 1 means hidden. A hidden price also loses its field, so
        // nothing is priced from a column.
        QCOMPARE(options->platformPriceShowType, platformShown ? 0 : 1);
        QCOMPARE(options->platformPriceRate, platformFactor);
        QCOMPARE(options->platformPriceField, platformShown ? QStringLiteral("SalePrice2") : QString());
        QCOMPARE(options->circlePriceShowType, circleShown ? 0 : 1);
        QCOMPARE(options->circlePriceRate, circleFactor);
        QCOMPARE(options->circlePriceField, circleShown ? QStringLiteral("SalePrice5") : QString());
        // realStock false gives stockShowType 1.
        QCOMPARE(options->stockShowType, 1);
    }
};

// The tests need no windows, so a GUI-less application runs them.
QTEST_GUILESS_MAIN(TestUploadLogic)
#include "test_upload_logic.moc"
