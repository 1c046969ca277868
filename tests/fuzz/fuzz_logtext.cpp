#include "FuzzSupport.h"
#include "LogTextRead.h"

// A log file the operator opens in the log viewer, made ready as its reading does: decoded from
// GBK, in lower case, each run of what is no text shown as one marker, cut into rows. What the
// window lays out is text only, no row is wider than a piece, and the rows hold every
// character of every line.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::scratch();
    static const QString marker = QStringLiteral("[%1 bytes]");
    constexpr int pieceChars = 16;
    QString text = LogTextRead::decodeGbk(fuzz::bytes(data, size)).toLower();
    text = LogTextRead::markNonText(std::move(text), marker);
    for (qsizetype k = 0; k < text.size(); ++k) {
        if (!LogTextRead::isText(text, k))
            std::abort();
    }
    const LogTextRead::Lines lines = LogTextRead::cut(text, pieceChars);
    QString joined;
    for (qsizetype r = 0; r < lines.starts.size(); ++r) {
        const qsizetype from = lines.starts.at(r);
        const qsizetype to = r + 1 < lines.starts.size() ? lines.starts.at(r + 1) - 1
                                                         : lines.text.size();
        if (from > to || to > lines.text.size())
            std::abort();
        const QStringView row = QStringView(lines.text).mid(from, to - from);
        if (row.size() > pieceChars || row.contains(QLatin1Char('\n')))
            std::abort();
        if (!row.isEmpty() && row.back().isHighSurrogate() && to + 1 < lines.text.size()
            && lines.text.at(to + 1).isLowSurrogate())
            std::abort();
        joined += row;
    }
    // The oracle: each line without the carriage return of its end, all of them in a row.
    QString expected;
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        expected += line;
    }
    if (joined != expected)
        std::abort();
    return 0;
}
