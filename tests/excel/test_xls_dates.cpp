// How the reader program shows dates, times and errors: which number formats are dates, and the dates of
// Excel's calendar, as Excel shows them.

#include "platform/xls/reader/BiffWorkbook.h"

#include <QTest>

// The metatype declaration lets `XlsDateKind` be used as a data column and be compared by
// `QFETCH`.
Q_DECLARE_METATYPE(XlsDateKind)

class TestXlsDates : public QObject
{
    Q_OBJECT

  private slots:
    void formatKind_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<XlsDateKind>("kind");

        // Each row is named after its format string.
        const auto row = [](const char *format, XlsDateKind kind) { QTest::newRow(format) << format << kind; };
        // Upper case, locale and colour prefixes, and quoted literal text are all expected to
        // leave a day-and-month or year-and-month format a date. The quoted literal followed by
        // `0` and the `[DBNum1]0` format are also expected to read as dates.
        for (const char *format : {"yyyy-mm-dd", "m/d/yy", "d-mmm", "mmm-yy", "D/M", "YYYY-MM", "[$-409]mmmm d, yyyy",
                                   "yyyy\"年\"m\"月\"d\"日\"", "\"dm\"0", "[DBNum1]0"})
            row(format, XlsDateKind::Date);
        // `mm` next to an hour or a second is read as minutes, so each of these formats is a time.
        for (const char *format : {"hh:mm:ss", "h:mm AM/PM", "HH:MM", "mm:ss", "[h]:mm", "ms"})
            row(format, XlsDateKind::Time);
        for (const char *format : {"yyyy-mm-dd hh:mm:ss", "dd.mm.yyyy hh:mm", "m/d/yy h:mm"})
            row(format, XlsDateKind::DateTime);
        // A month alone, days and years without a month, hours and seconds without minutes: numbers.
        for (const char *format : {"General", "0.00", "#,##0;[Red]-#,##0", "mm", "[Blue]mm", "dddd", "y-d", "h:s",
                                   "[h]", "ss.00", "am/pm", "@"})
            row(format, XlsDateKind::None);
    }
    void formatKind()
    {
        QFETCH(QString, format);
        QFETCH(XlsDateKind, kind);
        QCOMPARE(xlsFormatDateKind(format.toStdString()), kind);
    }

    void builtInKind()
    {
        // Every index from 0 to 199 is checked. Indices 14–17 are dates, 18–21 and 45–47 are
        // times, 22 is a date with a time, and every other index is none.
        for (int index = 0; index < 200; ++index) {
            const XlsDateKind expected = index >= 14 && index <= 17 ? XlsDateKind::Date
                                         : (index >= 18 && index <= 21) || (index >= 45 && index <= 47)
                                             ? XlsDateKind::Time
                                         : index == 22 ? XlsDateKind::DateTime
                                                       : XlsDateKind::None;
            QCOMPARE(xlsBuiltInDateKind(std::uint16_t(index)), expected);
        }
    }

    void dateText_data()
    {
        QTest::addColumn<double>("days");
        QTest::addColumn<XlsDateKind>("kind");
        QTest::addColumn<bool>("from1904");
        QTest::addColumn<QString>("text");

        const auto date = XlsDateKind::Date;
        const auto time = XlsDateKind::Time;
        const auto both = XlsDateKind::DateTime;
        // In the 1900 system, day 45356 is 2024-03-05. Its fraction .75 is 18 hours.
        QTest::newRow("a day") << 45356.0 << date << false << "2024-03-05";
        QTest::newRow("a day and its hour") << 45356.75 << both << false << "2024-03-05 18:00:00";
        QTest::newRow("the hour alone") << 45356.75 << time << false << "18:00:00";
        // The date kind drops the fraction, so 1.9999999 still reads as day 1.
        QTest::newRow("no carry into the next day") << 1.9999999 << date << false << "1900-01-01";
        QTest::newRow("day 1") << 1.0 << date << false << "1900-01-01";
        // Excel shows day 0 as the 0th of January 1900, and no date before it.
        QTest::newRow("day 0") << 0.0 << date << false << "1900-01-00";
        QTest::newRow("day 0 and its hour") << 0.5 << both << false << "1900-01-00 12:00:00";
        QTest::newRow("a time below a day") << 0.3 << time << false << "07:12:00";
        QTest::newRow("below day 0") << -0.5 << time << false << "";
        QTest::newRow("a day below day 0") << -1.0 << date << false << "";
        // Day 60 is shown as 29 February 1900, so day 61 is 1 March.
        QTest::newRow("Excel's 29 February 1900") << 60.0 << date << false << "1900-02-29";
        QTest::newRow("after it") << 61.0 << date << false << "1900-03-01";
        // In the 1904 system, day 0 is 1904-01-01. The same number therefore reads 1462 days later
        // than in the 1900 system: 45356 gives 2028-03-06 instead of 2024-03-05.
        QTest::newRow("1904: day 1") << 1.0 << date << true << "1904-01-02";
        QTest::newRow("1904: day 0") << 0.0 << date << true << "1904-01-01";
        QTest::newRow("1904: below day 0") << -1.0 << date << true << "";
        QTest::newRow("1904: a day") << 45356.0 << date << true << "2028-03-06";
        QTest::newRow("1904: 29 February 1904") << 59.0 << date << true << "1904-02-29";
        // Half a second rounds up to one second, and 1.5 seconds rounds up to 2.
        QTest::newRow("half a second up") << 0.5 / 86400 << time << false << "00:00:01";
        QTest::newRow("a second and a half up") << 1.5 / 86400 << time << false << "00:00:02";
        // The last half second of a day rounds to 24:00:00 rather than carrying over into the next
        // day.
        QTest::newRow("the day's last half second") << 86399.5 / 86400 << time << false << "24:00:00";
        // The fraction 0.123456 of a day is 10666.6 seconds, which rounds to 10667 seconds, or
        // 02:57:47.
        QTest::newRow("seconds rounded") << 45356.123456 << both << false << "2024-03-05 02:57:47";
        // 2100 is no leap year.
        QTest::newRow("the last day of February 2100") << 73109.0 << date << false << "2100-02-28";
        QTest::newRow("the day after it") << 73110.0 << date << false << "2100-03-01";
        QTest::newRow("beyond 2100") << 100000.2 << both << false << "2173-10-14 04:48:00";
        // Excel shows no day past 9999-12-31.
        QTest::newRow("the last day") << 2958465.5 << both << false << "9999-12-31 12:00:00";
        QTest::newRow("past the last day") << 2958466.0 << date << false << "";
        QTest::newRow("past the last day, a time") << 2958466.0 << time << false << "";
        // Subtracting the 1462-day offset from 2958465 gives 2957003, the last 1904 day.
        QTest::newRow("1904: the last day") << 2957003.0 << date << true << "9999-12-31";
        QTest::newRow("1904: past the last day") << 2957004.0 << date << true << "";
        // A NaN value gives an empty text.
        QTest::newRow("not a number") << std::nan("") << date << false << "";
    }
    void dateText()
    {
        QFETCH(double, days);
        QFETCH(XlsDateKind, kind);
        QFETCH(bool, from1904);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(xlsDateText(days, kind, from1904)), text);
    }

    void errorText()
    {
        // These are the only error codes with a text.
        const QList<std::pair<int, const char *>> errors{{0x00, "#NULL!"}, {0x07, "#DIV/0!"},      {0x0F, "#VALUE!"},
                                                         {0x17, "#REF!"},  {0x1D, "#NAME?"},       {0x24, "#NUM!"},
                                                         {0x2A, "#N/A"},   {0x2B, "#GETTING_DATA"}};
        // All 256 byte values are checked. Every code not in the list must give an empty text.
        for (int code = 0; code < 256; ++code) {
            const char *expected = "";
            for (const auto &[known, text] : errors)
                if (known == code)
                    expected = text;
            QCOMPARE(std::string(xlsErrorText(std::uint8_t(code))), std::string(expected));
        }
    }
};

// No `QApplication` is created, because the functions under test need no widgets.
QTEST_APPLESS_MAIN(TestXlsDates)
#include "test_xls_dates.moc"
