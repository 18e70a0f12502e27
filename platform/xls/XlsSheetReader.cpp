#include "platform/xls/XlsSheetReader.h"

#include "platform/base/Abort.h"
#include "platform/xls/reader/XlsAnswer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>

#include <freexl.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

namespace
{

// Far more than a dealer's sheet gives; a reader that goes on talking is stopped before it fills the memory.
constexpr qsizetype MaxAnswerBytes = qsizetype(128) << 20;
constexpr int MaxRow = 65535;
constexpr int MaxCol = 255;

QString UnreadableText(const QString &fileName, std::optional<int> code = std::nullopt)
{
    QString text = QStringLiteral("无法读取Excel文件“%1”：它不是Excel 97-2003工作簿（.xls），或文件已损坏")
                       .arg(QFileInfo(fileName).fileName());
    if (code)
        text += QStringLiteral("（错误代码 %1）").arg(*code);
    return text + QStringLiteral("。");
}

QString OpenErrorText(int code, const QString &fileName)
{
    // Out of memory is the reader's own limit running out on the file, not the computer's memory.
    switch (code) {
    case FREEXL_FILE_NOT_FOUND: return QStringLiteral("找不到Excel文件：") + fileName;
    case XlsAnswer::BrokenFile:
    case XlsAnswer::UnreadableFile:
    case FREEXL_INSUFFICIENT_MEMORY: return UnreadableText(fileName);
    case XlsAnswer::TooOldFile:
        return QStringLiteral("无法读取Excel文件“%1”：这是Excel 4.0或更早版本的文件，请在Excel中另存为Excel "
                              "97-2003工作簿（.xls）后再加载。")
            .arg(QFileInfo(fileName).fileName());
    default: return UnreadableText(fileName, code);
    }
}

QString ProtectedText(const QString &fileName)
{
    return QStringLiteral("Excel文件“%1”设置了密码保护，无法读取。").arg(QFileInfo(fileName).fileName());
}

QString DefaultReaderProgram()
{
    const QString folder = QCoreApplication::instance()
                               ? QCoreApplication::applicationDirPath()
                               : QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
    return folder + QStringLiteral("/VantrelXlsReader");
}

// Runs the reader program on the file and returns its whole answer; none when it crashed, failed, said
// too much or took too long (it is killed then).
std::optional<QByteArray> RunReaderProgram(const QString &program, const QString &fileName, int timeLimitMs)
{
    QProcess reader;
    reader.setProgram(program);
    reader.setArguments({fileName});
    reader.setStandardInputFile(QProcess::nullDevice());
    reader.setStandardErrorFile(QProcess::nullDevice());
    const QDeadlineTimer deadline(timeLimitMs);
    reader.start();
    if (!reader.waitForStarted(int(deadline.remainingTime())))
        throw Exception(QStringLiteral("无法启动读取Excel文件的程序：") + program);
    const auto stop = [&reader] {
        reader.kill();
        reader.waitForFinished(5000);
        return std::nullopt;
    };
    QByteArray answer;
    for (;;) {
        answer += reader.readAllStandardOutput();
        if (answer.size() > MaxAnswerBytes)
            return stop();
        if (reader.state() == QProcess::NotRunning)
            break;
        if (deadline.hasExpired())
            return stop();
        // False also when the reader closed its output but goes on running: then wait for its end.
        if (!reader.waitForReadyRead(int(deadline.remainingTime())) && reader.state() != QProcess::NotRunning &&
            !deadline.hasExpired())
            reader.waitForFinished(int(deadline.remainingTime()));
    }
    answer += reader.readAllStandardOutput();
    if (reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0 || answer.size() > MaxAnswerBytes)
        return std::nullopt;
    return answer;
}

// The reader's answer (platform/xls/reader/XlsAnswer.h), taken apart with every length checked.
class AnswerParser
{
  public:
    AnswerParser(const QByteArray &answer, const QString &fileName) : m_answer(answer), m_fileName(fileName) {}

    char Byte() { return *Take(1); }
    template <typename T> T Value()
    {
        T value;
        std::memcpy(&value, Take(sizeof value), sizeof value);
        return value;
    }
    QString Text()
    {
        const quint32 length = Value<quint32>();
        return QString::fromUtf8(Take(length), qsizetype(length));
    }
    bool AtEnd() const { return m_pos == m_answer.size(); }
    [[noreturn]] void Unreadable() const { throw Exception(UnreadableText(m_fileName)); }

  private:
    const char *Take(quint64 count)
    {
        if (count > quint64(m_answer.size() - m_pos))
            Unreadable();
        const char *at = m_answer.constData() + m_pos;
        m_pos += qsizetype(count);
        return at;
    }
    const QByteArray &m_answer;
    const QString &m_fileName;
    qsizetype m_pos = 0;
};

} // namespace

QString XlsNumberText(double value, QChar decimalSeparator)
{
    if (!std::isfinite(value))
        return {};
    // Whole numbers and fractions are written with std::to_chars, the text of QString::number (the
    // fractions: with 'f' and QLocale::FloatingPointShortest) at a fraction of the cost: a large sheet has
    // hundreds of thousands of them. The two differ on whole numbers beyond 2^53, which Qt writes.
    char digits[400]; // the longest is the smallest fraction: "0." and 324 digits
    std::to_chars_result written{digits, std::errc::value_too_large};
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        written = std::to_chars(digits, digits + sizeof digits, qint64(value)); // -0 reads 0
    else if (value != std::floor(value))
        written = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed);
    QString text = written.ec == std::errc() ? QString::fromLatin1(digits, written.ptr - digits)
                                             : QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    if (decimalSeparator != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), decimalSeparator);
    return text;
}

const XlsSheet &XlsSheetReader::Sheet(int index) const
{
    if (index < 0 || index >= m_sheets.size())
        throw Exception(QStringLiteral("Excel文件中没有第%1个工作表。").arg(index + 1));
    return m_sheets.at(index);
}

void XlsSheetReader::Read()
{
    m_sheets.clear();
    if (FileName.isEmpty())
        throw Exception(QStringLiteral("没有指定要读取的Excel文件。"));
    // A folder would only give a confusing error.
    const QFileInfo info(FileName);
    if (!info.exists())
        throw Exception(OpenErrorText(FREEXL_FILE_NOT_FOUND, FileName));
    if (!info.isFile())
        throw Exception(OpenErrorText(FREEXL_INVALID_CFBF_HEADER, FileName));

    const std::optional<QByteArray> answer =
        RunReaderProgram(ReaderProgram.isEmpty() ? DefaultReaderProgram() : ReaderProgram, FileName, TimeLimitMs);
    if (!answer)
        throw Exception(UnreadableText(FileName));

    AnswerParser parser(*answer, FileName);
    QList<XlsSheet> sheets;
    for (;;) {
        const char kind = parser.Byte();
        if (kind == XlsAnswer::End && parser.AtEnd())
            break;
        if (kind == XlsAnswer::Failed)
            throw Exception(OpenErrorText(parser.Value<qint32>(), FileName));
        if (kind == XlsAnswer::Protected)
            throw Exception(ProtectedText(FileName));
        if (kind == XlsAnswer::Sheet) {
            sheets << XlsSheet();
            sheets.last().Name = parser.Text();
            continue;
        }
        if ((kind != XlsAnswer::Number && kind != XlsAnswer::Text) || sheets.isEmpty())
            parser.Unreadable();
        const quint32 row = parser.Value<quint32>();
        const quint16 col = parser.Value<quint16>();
        const QString text =
            kind == XlsAnswer::Number ? XlsNumberText(parser.Value<double>(), DecimalSeparator) : parser.Text();
        if (row > quint32(MaxRow) || col > MaxCol)
            parser.Unreadable();
        sheets.last().SetCell(int(row), col, text);
    }
    for (XlsSheet &sheet : sheets)
        sheet.Finish();
    m_sheets = sheets;
}
