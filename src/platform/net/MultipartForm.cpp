#include "platform/net/MultipartForm.h"

#include <QDateTime>
#include <QRandomGenerator>

// Layout of the body (every line ends in CR LF), one block per field in the order added:
//
//   --<boundary>
//   Content-Disposition: form-data; name="<name>"
//   Content-Type: text/plain; charset=UTF-8          (UTF-8 kind)  |  Content-Type: text/plain
//   Content-Transfer-Encoding: 8bit                  (UTF-8 kind)  |  Content-Transfer-Encoding: quoted-printable
//   <empty line>
//   <value: UTF-8 bytes unchanged | one byte per character, quoted-printable>
//
// and after the last field the closing line "--<boundary>--". A field whose charset is set writes that charset
// on its Content-Type; a field whose transfer encoding is set (other than quoted-printable) writes its value as
// UTF-8 bytes unchanged.
//
// Quoted-printable: printable ASCII (33..126 except "=") stays as it is; a space or tab stays when a byte other
// than a blank follows it on the same encoded line; every other byte is "=" and two upper-case hexadecimal
// digits. Lines are broken with a soft break "=" CR LF so that no encoded line is longer than 76 characters;
// an escape is never split.
//
// The boundary is "--------" followed by a timestamp-like text of hexadecimal digits (milliseconds since the
// epoch, then a random number), so two forms made in the same millisecond still differ.

namespace
{

const QByteArray CrLf = QByteArrayLiteral("\r\n");
constexpr int MaxEncodedLine = 76;

bool isQuotedPrintable(const MultipartForm::FormPart &field)
{
    return field.transferEncoding.isEmpty() ||
           field.transferEncoding.compare(QLatin1String("quoted-printable"), Qt::CaseInsensitive) == 0;
}

// One byte per character: characters beyond Latin-1 cannot be written and become '?'.
QByteArray oneBytePerCharacter(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar ch : text)
        bytes.append(ch.unicode() > 255 ? '?' : char(ch.unicode()));
    return bytes;
}

bool isSafeLiteral(unsigned char byte)
{
    return byte >= 33 && byte <= 126 && byte != '=';
}

bool isBlank(unsigned char byte)
{
    return byte == ' ' || byte == '\t';
}

QByteArray encodeQuotedPrintable(const QByteArray &bytes)
{
    static const char Hex[] = "0123456789ABCDEF";
    QByteArray out;
    int lineLength = 0;
    const qsizetype count = bytes.size();
    // A line that a soft break ends holds at most 75 characters plus the "="; the last line may hold 76.
    const auto roomAt = [count](qsizetype i) { return i + 1 == count ? MaxEncodedLine : MaxEncodedLine - 1; };
    for (qsizetype i = 0; i < count; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        bool escape = !isSafeLiteral(byte) && !isBlank(byte);
        if (isBlank(byte)) {
            // A decoder drops a blank that ends a line, so a blank stays literal only when a printable or escaped
            // byte follows it on the same line: the line is broken before the blank when the two would not fit.
            const bool last = i + 1 == count;
            escape = last || isBlank(static_cast<unsigned char>(bytes[i + 1]));
            if (!escape) {
                const int nextWidth = isSafeLiteral(static_cast<unsigned char>(bytes[i + 1])) ? 1 : 3;
                if (lineLength + 1 + nextWidth > roomAt(i + 1)) {
                    out.append('=').append(CrLf);
                    lineLength = 0;
                }
            }
        }
        const int width = escape ? 3 : 1;
        if (lineLength + width > roomAt(i)) {
            out.append('=').append(CrLf);
            lineLength = 0;
        }
        if (escape)
            out.append('=').append(Hex[byte >> 4]).append(Hex[byte & 0x0F]);
        else
            out.append(char(byte));
        lineLength += width;
    }
    return out;
}

} // namespace

void MultipartForm::addFormField(const QString &name, const QString &value, const QString &charset,
                                 const QString &transferEncoding)
{
    m_fields.append({name, value, charset, transferEncoding, QByteArray()});
}

void MultipartForm::addUtf8FormField(const QString &name, QByteArray utf8Value)
{
    m_fields.append({name, QString(), QStringLiteral("UTF-8"), QStringLiteral("8bit"), std::move(utf8Value)});
}

QByteArray MultipartForm::contentType() const
{
    return QByteArrayLiteral("multipart/form-data; boundary=") + m_boundary;
}

QByteArray MultipartForm::body() const
{
    // Room for the whole body at once: a large field is not moved as the body grows.
    qsizetype room = 0;
    for (const FormPart &field : m_fields)
        room +=
            256 + field.name.size() * 3 + (field.utf8Value.isNull() ? field.value.size() * 3 : field.utf8Value.size());
    QByteArray body;
    body.reserve(room);
    for (const FormPart &field : m_fields) {
        body += "--" + m_boundary + CrLf;
        body += "Content-Disposition: form-data; name=\"" + field.name.toUtf8() + "\"" + CrLf;
        body += QByteArrayLiteral("Content-Type: text/plain");
        if (!field.charset.isEmpty())
            body += "; charset=" + field.charset.toLatin1();
        body += CrLf;
        if (isQuotedPrintable(field)) {
            body += "Content-Transfer-Encoding: quoted-printable" + CrLf + CrLf;
            body += encodeQuotedPrintable(oneBytePerCharacter(field.value));
        } else {
            body += "Content-Transfer-Encoding: " + field.transferEncoding.toLatin1() + CrLf + CrLf;
            body += field.utf8Value.isNull() ? field.value.toUtf8() : field.utf8Value;
        }
        body += CrLf;
    }
    body += "--" + m_boundary + "--" + CrLf;
    return body;
}

QByteArray MultipartForm::newBoundary()
{
    const quint64 stamp = quint64(QDateTime::currentMSecsSinceEpoch());
    const quint32 salt = QRandomGenerator::global()->generate();
    return QByteArrayLiteral("--------") + QByteArray::number(stamp, 16).toUpper() +
           QByteArray::number(salt, 16).toUpper().rightJustified(8, '0');
}
