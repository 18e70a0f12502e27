// The file version of an executable, the comparison of dotted versions, and the empty post both programs
// send to the version endpoint.

#include "core/VersionRoutines.h"
#include "platform/net/Http.h"

#include <QByteArrayView>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <functional>

// Linux executables carry no version resource, so each program carries its version as text that
// getExeFileVersion finds in the file: the prefix followed by four dotted numbers. No code reads it, so
// it is marked used, and the link options of vantrel_core ask for it by name so that every program linked
// with the library carries it.
extern "C" [[gnu::used]] const char VantrelFileVersionMarker[] = "VantrelFileVersion=" VANTREL_FILE_VERSION;

namespace
{

// The prefix put together at run time: a literal copy would sit in the executable, and although it is not
// followed by numbers, it keeps the search from ever meeting a second whole copy of the marker's prefix.
QByteArray markerPrefix()
{
    return QByteArray("VantrelFile") + QByteArray("Version=");
}

// Reads "n.n.n.n" at the start of text; each number loses its leading zeros, as a version resource's would.
bool readFourNumbers(QByteArrayView text, QString &version)
{
    QStringList numbers;
    qsizetype pos = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (pos >= text.size() || text[pos] != '.')
                return false;
            ++pos;
        }
        const qsizetype start = pos;
        while (pos < text.size() && pos - start < 9 && text[pos] >= '0' && text[pos] <= '9')
            ++pos;
        if (pos == start)
            return false;
        numbers << QString::number(text.sliced(start, pos - start).toInt());
    }
    version = numbers.join(u'.');
    return true;
}

} // namespace

QString getExeFileVersion(const QString &fileName)
{
    QFile file(fileName);
    if (!file.exists() || !file.open(QIODevice::ReadOnly) || file.size() == 0)
        return QString();
    // Mapped rather than read where possible: the executables run to many megabytes.
    QByteArray contents;
    QByteArrayView bytes;
    if (const uchar *mapped = file.map(0, file.size())) {
        bytes = QByteArrayView(mapped, file.size());
    } else {
        contents = file.readAll();
        bytes = contents;
    }
    const QByteArray prefix = markerPrefix();
    const std::boyer_moore_horspool_searcher searcher(prefix.cbegin(), prefix.cend());
    auto from = bytes.cbegin();
    while (true) {
        const auto found = std::search(from, bytes.cend(), searcher);
        if (found == bytes.cend())
            return QString();
        const auto after = found + prefix.size();
        QString version;
        if (readFourNumbers(QByteArrayView(after, bytes.cend()), version))
            return version;
        from = found + 1;
    }
}

int compareVersion(const QString &a, const QString &b)
{
    // Every "." splits, so an empty part counts as a part; a part that is no integer counts as 0.
    const QStringList partsA = a.split(u'.');
    const QStringList partsB = b.split(u'.');
    const qsizetype common = std::min(partsA.size(), partsB.size());
    for (qsizetype i = 0; i < common; ++i) {
        const int numberA = partsA.at(i).toInt();
        const int numberB = partsB.at(i).toInt();
        if (numberA != numberB)
            return numberA > numberB ? 1 : -1;
    }
    if (partsA.size() != partsB.size())
        return partsA.size() > partsB.size() ? 1 : -1;
    return 0;
}

// Both programs link this one routine, so they post the same way.
Result<QByteArray> postRequest(const QString &url, const std::function<bool()> &cancelled)
{
    HttpResult reply = httpPostEmptyForm(url, cancelled);
    if (!reply.goesOn())
        return reply.outcome();
    return std::move(reply->body);
}
