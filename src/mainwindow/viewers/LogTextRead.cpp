#include "LogTextRead.h"

#include "KVWindowThread.h"
#include "LanguageTable.h"
#include "StartupHeap.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace {
constexpr int TextNotText = 5541;

// The bytes a character of decoded GBK stood for: one for ASCII and for each invalid byte,
// two for the rest.
int gbkBytes(QChar c)
{
    return c.unicode() < 0x80 || c == QChar::ReplacementCharacter ? 1 : 2;
}
} // namespace

LogTextRead::LogTextRead(const QString &path, qint64 maxBytes, QObject *parent)
    : FileReadThread(parent), m_path(path), m_maxBytes(maxBytes), m_marker(getText(TextNotText))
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
        if (m_refusal == GuardedFileReader::Refusal::None && !isCancelled()) {
            QString text = decodeGbk(bytes);
            bytes = QByteArray();
            text = std::move(text).toLower();
            // The window lays out what it shows: bytes that are no text would cost it the
            // search of every font for glyphs none has.
            text = markNonText(std::move(text), m_marker);
            m_lines = cut(text);
        }
        bytes = QByteArray();
        // The file's bytes and the decoding's buffers were freed on this thread: their pages go
        // back now rather than stay with the process while the viewer is open.
        StartupHeap::giveBack();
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
    QByteArray out;
    out.resize(bytes.size() * 3 + 16);
    // Read only: iconv's interface just wants it writable.
    char *inPtr = const_cast<char *>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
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

bool LogTextRead::isText(QStringView text, qsizetype at)
{
    const QChar c = text.at(at);
    const char16_t u = c.unicode();
    if (u < 0x20)
        return u == u'\t' || u == u'\n' || u == u'\r';
    if ((u >= 0x7F && u <= 0x9F) || c == QChar::ReplacementCharacter
        || (u >= 0xE000 && u <= 0xF8FF))
        return false;
    if (c.isHighSurrogate())
        return at + 1 < text.size() && text.at(at + 1).isLowSurrogate();
    if (c.isLowSurrogate())
        return at > 0 && text.at(at - 1).isHighSurrogate();
    return true;
}

QString LogTextRead::markNonText(QString text, const QString &marker)
{
    KVWindowThread::offWindowThread("LogTextRead::markNonText");
    const qsizetype size = text.size();
    qsizetype first = 0;
    while (first < size && isText(text, first))
        ++first;
    if (first == size)
        return text;
    QString out;
    out.reserve(size);
    out += QStringView(text).left(first);
    qsizetype at = first;
    while (at < size) {
        if (isText(text, at)) {
            out += text.at(at++);
            continue;
        }
        // The run: up to the last byte that is no text before a line end or a stretch of text.
        qsizetype lastBad = at;
        for (qsizetype k = at + 1; k < size && text.at(k) != QLatin1Char('\n')
                                   && k - lastBad <= RunGapChars;
             ++k) {
            if (!isText(text, k))
                lastBad = k;
        }
        qint64 bytes = 0;
        for (qsizetype k = at; k <= lastBad; ++k)
            bytes += gbkBytes(text.at(k));
        // A marker without its number (a language file that lost it) still stands for the run.
        out += marker.contains(QLatin1String("%1")) ? marker.arg(bytes) : marker;
        at = lastBad + 1;
    }
    out.squeeze();
    return out;
}

int LogTextRead::columns(QStringView row)
{
    int columns = 0;
    for (const QChar c : row) {
        const char32_t u = c.unicode();
        // The low half of a pair adds nothing; the characters drawn two columns wide.
        if (c.isLowSurrogate())
            continue;
        const bool wide = (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF)
                          || (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF)
                          || (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60)
                          || (u >= 0xFFE0 && u <= 0xFFE6) || c.isHighSurrogate();
        columns += wide ? 2 : 1;
    }
    return columns;
}

LogTextRead::Lines LogTextRead::cut(const QString &text, int pieceChars)
{
    KVWindowThread::offWindowThread("LogTextRead::cut");
    pieceChars = qMax(2, pieceChars);
    Lines lines;
    if (text.isEmpty())
        return lines;
    lines.text.reserve(text.size() + text.size() / pieceChars + 1);
    lines.starts.reserve(text.count(QLatin1Char('\n')) + text.size() / pieceChars + 1);
    lines.starts.append(0);
    const auto addRow = [&](QStringView row) {
        lines.text += row;
        lines.widestColumns = qMax(lines.widestColumns, columns(row));
    };
    const auto endRow = [&] {
        lines.text += QLatin1Char('\n');
        lines.starts.append(quint32(lines.text.size()));
    };
    qsizetype at = 0;
    const qsizetype size = text.size();
    while (at < size) {
        qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), at);
        const bool lastLine = lineEnd < 0;
        if (lastLine)
            lineEnd = size;
        qsizetype rowEnd = lineEnd;
        if (rowEnd > at && text.at(rowEnd - 1) == QLatin1Char('\r'))
            --rowEnd;
        while (rowEnd - at > pieceChars) {
            qsizetype take = pieceChars;
            if (text.at(at + take - 1).isHighSurrogate())
                --take;
            addRow(QStringView(text).mid(at, take));
            at += take;
            endRow();
        }
        addRow(QStringView(text).mid(at, rowEnd - at));
        at = lineEnd;
        if (!lastLine) {
            ++at;
            endRow();
        }
    }
    return lines;
}
