#include "platform/xls/XlsSheetReader.h"

#include "platform/xls/reader/XlsAnswer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>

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
// The smallest cell of the answer: a text cell of no text.
constexpr qsizetype MinCellBytes = 1 + 4 + 2 + 4;

QString unreadableText(const QString &fileName, std::optional<int> code = std::nullopt)
{
    QString text = QStringLiteral("无法读取Excel文件“%1”：它不是Excel 97-2003工作簿（.xls），或文件已损坏")
                       .arg(QFileInfo(fileName).fileName());
    if (code)
        text += QStringLiteral("（错误代码 %1）").arg(*code);
    return text + QStringLiteral("。");
}

QString openErrorText(int code, const QString &fileName)
{
    // Out of memory is the reader's own limit running out on the file, not the computer's memory.
    switch (code) {
    case XlsAnswer::FileNotFound: return QStringLiteral("找不到Excel文件：") + fileName;
    case XlsAnswer::BrokenFile:
    case XlsAnswer::UnreadableFile:
    case XlsAnswer::OutOfMemory: return unreadableText(fileName);
    case XlsAnswer::TooOldFile:
        return QStringLiteral("无法读取Excel文件“%1”：这是Excel 4.0或更早版本的文件，请在Excel中另存为Excel "
                              "97-2003工作簿（.xls）后再加载。")
            .arg(QFileInfo(fileName).fileName());
    default: return unreadableText(fileName, code);
    }
}

QString protectedText(const QString &fileName)
{
    return QStringLiteral("Excel文件“%1”设置了密码保护，无法读取。").arg(QFileInfo(fileName).fileName());
}

QString defaultReaderProgram()
{
    const QString folder = QCoreApplication::instance()
                               ? QCoreApplication::applicationDirPath()
                               : QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
    return folder + QStringLiteral("/VantrelXlsReader");
}

// Runs the reader program on the file and returns its whole answer: an empty one when it crashed, failed,
// said too much or took too long (it is killed then); the default error when it does not start.
Result<QByteArray> runReaderProgram(const QString &program, const QString &fileName, int timeLimitMs)
{
    QProcess reader;
    reader.setProgram(program);
    reader.setArguments({fileName});
    reader.setStandardInputFile(QProcess::nullDevice());
    reader.setStandardErrorFile(QProcess::nullDevice());
    const QDeadlineTimer deadline(timeLimitMs);
    reader.start();
    if (!reader.waitForStarted(int(deadline.remainingTime())))
        return Outcome::defaultError(QStringLiteral("无法启动读取Excel文件的程序：") + program);
    const auto stop = [&reader] {
        reader.kill();
        reader.waitForFinished(5000);
        return QByteArray();
    };
    // The answer is read into one buffer that doubles when full: a large sheet's answer of several megabytes
    // is not gathered piece by piece.
    QByteArray answer(qsizetype(1) << 16, Qt::Uninitialized);
    qsizetype size = 0;
    const auto take = [&reader, &answer, &size] {
        for (qint64 available = reader.bytesAvailable(); available > 0; available = reader.bytesAvailable()) {
            if (size + available > MaxAnswerBytes)
                return false;
            if (answer.size() - size < available)
                answer.resize(qMax(answer.size() * 2, size + qsizetype(available)));
            const qint64 read = reader.read(answer.data() + size, available);
            if (read <= 0)
                break;
            size += qsizetype(read);
        }
        return true;
    };
    for (;;) {
        if (!take())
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
    if (!take() || reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0)
        return QByteArray();
    answer.truncate(size);
    return answer;
}

// The reader's answer (platform/xls/reader/XlsAnswer.h), taken apart with every length checked. A read past
// the answer's end gives zeros and an empty text, and marks the answer as broken: the reader asks broken()
// before it uses what it read.
class AnswerParser
{
  public:
    explicit AnswerParser(const QByteArray &answer) : m_answer(answer) {}

    char byte()
    {
        const char *at = take(1);
        return at ? *at : char(0);
    }
    template <typename T> T value()
    {
        T value{};
        if (const char *at = take(sizeof value))
            std::memcpy(&value, at, sizeof value);
        return value;
    }
    QString text()
    {
        const quint32 length = value<quint32>();
        const char *at = take(length);
        return at ? QString::fromUtf8(at, qsizetype(length)) : QString();
    }
    // A text left where it lies: its length, and its place in the answer.
    quint32 textInPlace(qsizetype &offset)
    {
        const quint32 length = value<quint32>();
        const char *at = take(length);
        offset = at ? qsizetype(at - m_answer.constData()) : 0;
        return at ? length : 0;
    }
    bool atEnd() const { return m_pos == m_answer.size(); }
    qsizetype remaining() const { return m_answer.size() - m_pos; }
    bool broken() const { return m_broken; }

  private:
    const char *take(quint64 count)
    {
        if (m_broken || count > quint64(m_answer.size() - m_pos)) {
            m_broken = true;
            return nullptr;
        }
        const char *at = m_answer.constData() + m_pos;
        m_pos += qsizetype(count);
        return at;
    }
    const QByteArray &m_answer;
    qsizetype m_pos = 0;
    bool m_broken = false;
};

} // namespace

QString xlsNumberText(double value, QChar decimalSeparator)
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

Result<const XlsSheet *> XlsSheetReader::sheet(int index) const
{
    if (index < 0 || index >= m_sheets.size())
        return Outcome::defaultError(QStringLiteral("Excel文件中没有第%1个工作表。").arg(index + 1));
    return &m_sheets.at(index);
}

Outcome XlsSheetReader::read()
{
    m_sheets.clear();
    if (fileName.isEmpty())
        return Outcome::defaultError(QStringLiteral("没有指定要读取的Excel文件。"));
    // A folder would only give a confusing error.
    const QFileInfo info(fileName);
    if (!info.exists())
        return Outcome::defaultError(openErrorText(XlsAnswer::FileNotFound, fileName));
    if (!info.isFile())
        return Outcome::defaultError(openErrorText(XlsAnswer::NotAFile, fileName));

    const Result<QByteArray> answer =
        runReaderProgram(readerProgram.isEmpty() ? defaultReaderProgram() : readerProgram, fileName, timeLimitMs);
    if (!answer.goesOn())
        return answer.outcome();
    const Outcome unreadable = Outcome::defaultError(unreadableText(fileName));
    // An answer is never empty: it ends with its end mark at the least.
    if (answer->isEmpty())
        return unreadable;

    AnswerParser parser(*answer);
    QList<XlsSheet> sheets;
    for (;;) {
        const char kind = parser.byte();
        if (parser.broken())
            return unreadable;
        if (kind == XlsAnswer::End && parser.atEnd())
            break;
        if (kind == XlsAnswer::Failed) {
            const qint32 code = parser.value<qint32>();
            return parser.broken() ? unreadable : Outcome::defaultError(openErrorText(code, fileName));
        }
        if (kind == XlsAnswer::Protected)
            return Outcome::defaultError(protectedText(fileName));
        if (kind == XlsAnswer::Sheet) {
            sheets << XlsSheet();
            XlsSheet &sheet = sheets.last();
            sheet.name = parser.text();
            if (parser.broken())
                return unreadable;
            sheet.m_answer = *answer;
            sheet.m_decimalSeparator = decimalSeparator;
            // Room for as many cells as the rest of the answer can hold (a cell takes 11 bytes at the least):
            // the cells are not moved as they come, and room no cell takes up costs no memory.
            sheet.reserve(parser.remaining() / MinCellBytes + 1);
            continue;
        }
        if ((kind != XlsAnswer::Number && kind != XlsAnswer::Text) || sheets.isEmpty())
            return unreadable;
        const quint32 row = parser.value<quint32>();
        const quint16 col = parser.value<quint16>();
        double number = 0;
        qsizetype textOffset = 0;
        quint32 textSize = 0;
        if (kind == XlsAnswer::Number)
            number = parser.value<double>();
        else
            textSize = parser.textInPlace(textOffset);
        if (parser.broken() || row > quint32(MaxRow) || col > MaxCol)
            return unreadable;
        if (kind == XlsAnswer::Number)
            sheets.last().setNumber(int(row), col, number);
        else
            sheets.last().setText(int(row), col, textOffset, textSize);
    }
    for (XlsSheet &sheet : sheets)
        sheet.finish();
    m_sheets = sheets;
    return Outcome::goOn();
}
