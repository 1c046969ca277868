#include "LogTextRead.h"

#include "KVWindowThread.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

LogTextRead::LogTextRead(const QString &path, qint64 maxBytes, QObject *parent)
    : FileReadThread(parent), m_path(path), m_maxBytes(maxBytes)
{
}

LogTextRead::~LogTextRead()
{
    stopAndWait();
}

void LogTextRead::start()
{
    run([this] {
        KVWindowThread::offWindowThread("LogTextRead::start");
        QByteArray bytes;
        m_refusal = GuardedFileReader::read(m_path, m_maxBytes, &bytes,
                                            [this](qint64 done, qint64 total) {
                                                return tell(done, total);
                                            });
        if (m_refusal != GuardedFileReader::Refusal::None || isCancelled())
            return;
        m_parts = cut(decodeGbk(bytes).toLower());
    });
}

QString LogTextRead::why() const
{
    return GuardedFileReader::refusalText(
        isCancelled() ? GuardedFileReader::Refusal::Cancelled : m_refusal, m_maxBytes);
}

QString LogTextRead::decodeGbk(const QByteArray &bytes)
{
    KVWindowThread::offWindowThread("LogTextRead::decodeGbk");
    iconv_t cd = iconv_open("UTF-8", "GBK");
    if (cd == iconv_t(-1))
        return QString::fromLatin1(bytes);
    QByteArray in = bytes;
    QByteArray out;
    out.resize(in.size() * 3 + 16);
    char *inPtr = in.data();
    size_t inLeft = size_t(in.size());
    char *outPtr = out.data();
    size_t outLeft = size_t(out.size());
    while (inLeft > 0) {
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != size_t(-1))
            break;
        if (errno == E2BIG)
            break; // cannot happen: three bytes of UTF-8 per GBK byte at most
        // An invalid or cut sequence: one replacement character, then go on after the byte.
        static const char replacement[] = "\xEF\xBF\xBD";
        if (outLeft < 3)
            break;
        memcpy(outPtr, replacement, 3);
        outPtr += 3;
        outLeft -= 3;
        ++inPtr;
        --inLeft;
    }
    iconv_close(cd);
    out.resize(int(outPtr - out.data()));
    return QString::fromUtf8(out);
}

QStringList LogTextRead::cut(const QString &text, int pieceChars, int partChars)
{
    KVWindowThread::offWindowThread("LogTextRead::cut");
    pieceChars = qMax(2, pieceChars);
    QStringList parts;
    QString part;
    part.reserve(qMin<qsizetype>(text.size() + text.size() / pieceChars + 1, partChars + 1));
    const auto endLine = [&](bool inLine) {
        if (inLine)
            part += QLatin1Char('\n');
        if (part.size() >= partChars) {
            parts.append(part);
            part.clear();
        }
    };
    qsizetype at = 0;
    const qsizetype size = text.size();
    while (at < size) {
        qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), at);
        const bool lastLine = lineEnd < 0;
        if (lastLine)
            lineEnd = size;
        while (lineEnd - at > pieceChars) {
            qsizetype take = pieceChars;
            if (text.at(at + take - 1).isHighSurrogate())
                --take;
            part += QStringView(text).mid(at, take);
            at += take;
            endLine(true);
        }
        part += QStringView(text).mid(at, lineEnd - at);
        at = lineEnd;
        if (!lastLine) {
            ++at;
            endLine(true);
        }
    }
    if (!part.isEmpty())
        parts.append(part);
    return parts;
}
