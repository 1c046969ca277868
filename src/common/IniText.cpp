/*
 * Turns a map of settings into ini bytes and back through two mirrored chains. Writing splits a
 * key at its first slash into section and key, valueText gives the value its typed text and
 * appendString escapes it. Reading takes two passes with nextLine: the first cuts the bytes into
 * sections, the second cuts each section into lines, whose names go through keyOf and whose values
 * go through valueOf, which unescapes them for textValue or listValue. A change to the escapes or
 * type markers of one chain needs its counterpart in the other. No call leaves state behind.
 */
#include "IniText.h"

#include <QDataStream>
#include <QIODevice>
#include <QMap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>

// Every rule below is the library's, quirks included (a file of an earlier version must give
// the same keys, and a file this writes must be the one the library would write): the
// differential test reads and writes the same inputs with the library's own ini format.

namespace {

using namespace Qt::StringLiterals;

// ----- Values ---------------------------------------------------------------------------------

QString valueText(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::UnknownType:
        return u"@Invalid()"_s;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return "@ByteArray("_L1 + QLatin1StringView(bytes) + u')';
    }
    // These types are stored as bare text without a marker, so a number or a bool comes back from
    // textValue as a string.
    case QMetaType::QKeySequence:
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Bool:
    case QMetaType::Float:
    case QMetaType::Double: {
        QString text = value.toString();
        // Tested before the at sign: the wrapper already marks the text as a string, so nothing
        // inside it needs doubling.
        if (text.contains(QChar::Null))
            return "@String("_L1 + text + u')';
        // A leading at sign announces a typed value, so a plain text that starts with one gets a
        // second: @home is stored as @@home.
        if (text.startsWith(u'@'))
            text.prepend(u'@');
        return text;
    }
    case QMetaType::QRect: {
        const QRect r = value.toRect();
        return QString::asprintf("@Rect(%d %d %d %d)", r.x(), r.y(), r.width(), r.height());
    }
    case QMetaType::QSize: {
        const QSize s = value.toSize();
        return QString::asprintf("@Size(%d %d)", s.width(), s.height());
    }
    case QMetaType::QPoint: {
        const QPoint p = value.toPoint();
        return QString::asprintf("@Point(%d %d)", p.x(), p.y());
    }
    default:
        break;
    }
    const bool dateTime = value.userType() == QMetaType::QDateTime;
    QByteArray streamed;
    {
        QDataStream stream(&streamed, QIODevice::WriteOnly);
        // The stream version is part of the format: textValue has to read with the same one, which
        // differs for date-times.
        stream.setVersion(dateTime ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
        stream << value;
    }
    // Each streamed byte becomes one Latin-1 character, which appendString can then write as one
    // byte or one escape.
    return (dateTime ? "@DateTime("_L1 : "@Variant("_L1) + QLatin1StringView(streamed) + u')';
}

// The numbers between the parentheses of "@Rect(1 2 3 4)", split at each space.
QStringList arguments(const QString &text, qsizetype open)
{
    QStringList result;
    QString item;
    // Starts behind the parenthesis at `open`. Two spaces in a row yield an empty item, so the
    // count no longer fits and textValue returns the text unconverted.
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u')') {
            result.append(item);
        } else if (c == u' ') {
            result.append(item);
            item.clear();
        } else {
            item.append(c);
        }
    }
    return result;
}

// Undoes valueText for a single item. A type marker counts only if the text also ends in a
// parenthesis; a text that fits no form, or has the wrong number of arguments, is returned as a
// string.
QVariant textValue(const QString &text)
{
    if (!text.startsWith(u'@'))
        return text;
    if (text.endsWith(u')')) {
        // The number sliced off is the length of the marker with its opening parenthesis, here 11;
        // chopped(1) takes the closing one.
        if (text.startsWith("@ByteArray("_L1))
            return QStringView(text).sliced(11).chopped(1).toLatin1();
        if (text.startsWith("@String("_L1))
            return QStringView(text).sliced(8).chopped(1).toString();
        if (text.startsWith("@Variant("_L1) || text.startsWith("@DateTime("_L1)) {
            const bool dateTime = text.at(1) == u'D';
            // The closing parenthesis stays in as a surplus last byte, which the stream leaves
            // unread once the variant is complete.
            QByteArray bytes = QStringView(text).sliced(dateTime ? 10 : 9).toLatin1();
            QDataStream stream(&bytes, QIODevice::ReadOnly);
            stream.setVersion(dateTime ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
            QVariant result;
            stream >> result;
            return result;
        }
        if (text.startsWith("@Rect("_L1)) {
            const QStringList a = arguments(text, 5);
            if (a.size() == 4)
                return QRect(a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt());
        } else if (text.startsWith("@Size("_L1)) {
            const QStringList a = arguments(text, 5);
            if (a.size() == 2)
                return QSize(a[0].toInt(), a[1].toInt());
        } else if (text.startsWith("@Point("_L1)) {
            const QStringList a = arguments(text, 6);
            if (a.size() == 2)
                return QPoint(a[0].toInt(), a[1].toInt());
        } else if (text == "@Invalid()"_L1) {
            return QVariant();
        }
    }
    // Takes off the at sign that valueText added: @@home becomes @home again.
    if (text.startsWith("@@"_L1))
        return text.sliced(1);
    return text;
}

// Items without a type marker give a string list, with doubled at signs reduced to one. An item
// with a single at sign, even one standing alone, turns the result into a variant list.
QVariant listValue(const QStringList &items)
{
    QStringList texts = items;
    for (QString &text : texts) {
        if (!text.startsWith(u'@'))
            continue;
        if (text.size() < 2 || text.at(1) != u'@') {
            // One typed item makes every item typed, each read from the file's own text.
            QVariantList typed;
            typed.reserve(items.size());
            // Reads `items`, because entries of `texts` may have lost an at sign by now: @@Size(1
            // 2), already cut to @Size(1 2), would become a size instead of a text.
            for (const QString &item : items)
                typed.append(textValue(item));
            return typed;
        }
        text.remove(0, 1);
    }
    return texts;
}

// ----- Keys -----------------------------------------------------------------------------------

char hexUpper(uint digit)
{
    // The mask lets appendKey pass shifted values whose higher bits are still set.
    return "0123456789ABCDEF"[digit & 0xF];
}

// Percent codes keep '=', ';', ']' and blanks out of written names, so that nextLine and the
// header search split at the right place. A space becomes %20, U+20AC becomes %U20AC, and a slash
// within the name becomes a backslash.
void appendKey(const QString &key, QByteArray &out)
{
    for (const QChar c : key) {
        uint ch = c.unicode();
        if (ch == '/') {
            out += '\\';
        } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')
                   || ch == '_' || ch == '-' || ch == '.') {
            out += char(ch);
        } else if (ch <= 0xFF) {
            out += '%';
            out += hexUpper(ch / 16);
            out += hexUpper(ch % 16);
        } else {
            out += "%U";
            out += hexUpper(ch >> 12);
            out += hexUpper(ch >> 8);
            out += hexUpper(ch >> 4);
            out += hexUpper(ch);
        }
    }
}

QString keyOf(QByteArrayView bytes)
{
    const QString decoded = QString::fromUtf8(bytes);
    const qsizetype size = decoded.size();
    QString result;
    result.reserve(size);
    qsizetype i = 0;
    while (i < size) {
        const QChar c = decoded.at(i);
        if (c == u'\\') {
            result += u'/';
            ++i;
            continue;
        }
        // A percent sign in last place has no digits to read and is kept.
        if (c != u'%' || i == size - 1) {
            result += c;
            ++i;
            continue;
        }
        qsizetype first = i + 1;
        qsizetype digits = 2;
        if (decoded.at(i + 1) == u'U') {
            ++first;
            digits = 4;
        }
        bool ok = false;
        // With too few characters left, `ok` stays false, the percent sign is kept as text and
        // reading goes on right behind it, so %4 at the end stays %4.
        const ushort code = first + digits > size
            ? 0
            : QStringView(decoded).sliced(first, digits).toUShort(&ok, 16);
        if (!ok) {
            result += u'%';
            ++i;
            continue;
        }
        result += QChar(code);
        // Continues behind the digits: for %U20AC at index 0, `first` is 2 and `digits` 4, so the
        // next index is 6.
        i = first + digits;
    }
    return result;
}

// ----- Value text -----------------------------------------------------------------------------

void appendString(const QString &text, QByteArray &out)
{
    bool needsQuotes = false;
    bool escapeNextIfDigit = false;
    // Typed binary values keep one byte per character, escaped past ASCII.
    const bool utf8 = !text.startsWith("@ByteArray("_L1) && !text.startsWith("@Variant("_L1)
                      && !text.startsWith("@DateTime("_L1);
    QStringEncoder toUtf8(QStringEncoder::Utf8);
    const qsizetype start = out.size();
    for (const QChar c : text) {
        const uint ch = c.unicode();
        if (ch == ';' || ch == ',' || ch == '=')
            needsQuotes = true;
        // Numeric escapes have no end mark, so a hex digit right after one must be escaped too.
        // Character 1 followed by "ab" is written \x1\x61\x62; the flag stays set through such a
        // run.
        if (escapeNextIfDigit
            && ((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F'))) {
            out += "\\x" + QByteArray::number(ch, 16);
            continue;
        }
        escapeNextIfDigit = false;
        switch (ch) {
        case '\0':
            out += "\\0";
            escapeNextIfDigit = true;
            break;
        case '\a':
            out += "\\a";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\v':
            out += "\\v";
            break;
        case '"':
        case '\\':
            out += '\\';
            out += char(ch);
            break;
        default:
            // Control characters without a short form are escaped in either mode; from 0x7F on
            // this is done only for typed binary values, whose characters stand for bytes.
            if (ch <= 0x1F || (ch >= 0x7F && !utf8)) {
                out += "\\x" + QByteArray::number(ch, 16);
                escapeNextIfDigit = true;
            } else if (utf8) {
                // One encoder for the whole text: a surrogate pair comes out as one character.
                out += toUtf8(QStringView(&c, 1));
            } else {
                out += char(ch);
            }
        }
    }
    // Unquoted, a semicolon would end the line, a comma would split the value into a list, and
    // blanks at either end would be trimmed on reading. An empty text gets no quotes.
    if (needsQuotes
        || (start < out.size() && (out.at(start) == ' ' || out.at(out.size() - 1) == ' '))) {
        // Inserted at `start`, since `out` already holds the key and any earlier items.
        out.insert(start, '"');
        out += '"';
    }
}

void appendValue(const QVariant &value, QByteArray &out)
{
    const int type = value.metaType().id();
    // A one-item variant list is written as its item: the library reads a plain value back.
    if (type == QMetaType::QStringList
        || (type == QMetaType::QVariantList && value.toList().size() != 1)) {
        const QVariantList items = value.toList();
        if (items.isEmpty()) {
            // Read back as an invalid value, whose string list is empty.
            out += "@Invalid()";
            return;
        }
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (i != 0)
                out += ", ";
            // Items are escaped and quoted one by one, which tells a comma inside an item from a
            // separator: the items "a,b" and "c" are written as "a,b", c.
            appendString(valueText(items.at(i)), out);
        }
        return;
    }
    appendString(valueText(value), out);
}

// Characters before `limit` stay even if blank. valueOf sets it behind the last escape, so a tab
// written as \t survives while the raw spaces after it go.
void chopTrailingBlanks(QString &text, qsizetype limit)
{
    qsizetype n = text.size() - 1;
    while (n >= limit && (text.at(n) == u' ' || text.at(n) == u'\t'))
        text.truncate(n--);
}

// Expects a valid digit with letters in upper case; valueOf converts lower-case ones first.
char16_t hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return char16_t(c - '0');
    return char16_t(c - 'A' + 10);
}

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The value of one line: a text, or a list when a comma stands outside quotes.
QVariant valueOf(QByteArrayView text)
{
    static const char escapes[][2] = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'},  {'n', '\n'},
                                      {'r', '\r'}, {'t', '\t'}, {'v', '\v'},  {'"', '"'},
                                      {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
    // SkipBlanks leads to Plain. Plain moves to Hex or Octal for a numeric escape, back to
    // SkipBlanks after a closing quote or a separating comma, or stays at End when the text is
    // used up. Hex and Octal append one character and return to Plain if text is left.
    enum class State { SkipBlanks, Plain, Hex, Octal, End };
    const qsizetype n = text.size();
    QString current;
    // Reserved as the library does: an empty value is an empty text, never a null one.
    current.reserve(n);
    QStringList items;
    bool isList = false;
    bool inQuotes = false;
    bool currentQuoted = false;
    char16_t code = 0;
    qsizetype i = 0;
    qsizetype chopLimit = 0;
    // One decoder for the whole value: a character may be split by an escape or a quote.
    QStringDecoder fromUtf8(QStringDecoder::Utf8);
    State state = State::SkipBlanks;
    while (state != State::End) {
        switch (state) {
        case State::SkipBlanks:
            while (i < n && (text.at(i) == ' ' || text.at(i) == '\t'))
                ++i;
            state = State::Plain;
            break;
        case State::Plain: {
            chopLimit = current.size();
            // End is assumed on entry, and the loop runs until a branch chooses another state or
            // the text is used up.
            state = State::End;
            bool ended = true;
            while (i < n && state == State::End) {
                const char ch = text.at(i);
                if (ch == '\\') {
                    ++i;
                    if (i >= n) {
                        // A backslash, or \x, cut off by the end of the text is dropped; the
                        // blanks before it are then left untrimmed.
                        ended = false;
                        break;
                    }
                    const char escaped = text.at(i++);
                    bool known = false;
                    for (const auto &e : escapes) {
                        if (escaped == e[0]) {
                            current += QLatin1Char(e[1]);
                            known = true;
                            break;
                        }
                    }
                    if (known) {
                        chopLimit = current.size();
                        continue;
                    }
                    // Without a hex digit behind it, \x is dropped and the following characters
                    // are read as text.
                    if (escaped == 'x') {
                        code = 0;
                        if (i >= n) {
                            ended = false;
                            break;
                        }
                        if (isHex(text.at(i))) {
                            state = State::Hex;
                            break;
                        }
                    } else if (escaped >= '0' && escaped <= '7') {
                        code = char16_t(escaped - '0');
                        state = State::Octal;
                        break;
                    } else if (escaped == '\n' || escaped == '\r') {
                        // An escaped line break adds nothing, which joins a continued line; a
                        // break of two different characters is taken as one.
                        if (i < n) {
                            const char next = text.at(i);
                            if ((next == '\n' || next == '\r') && next != escaped)
                                ++i;
                        }
                    }
                    // Any other escaped character is dropped.
                    chopLimit = current.size();
                } else if (ch == '"') {
                    ++i;
                    currentQuoted = true;
                    inQuotes = !inQuotes;
                    // After a closing quote, the blanks before the next character are skipped.
                    // `currentQuoted` stays set until the item ends, so blanks from inside the
                    // quotes are not trimmed.
                    if (!inQuotes)
                        state = State::SkipBlanks;
                } else if (ch == ',' && !inQuotes) {
                    if (!currentQuoted)
                        chopTrailingBlanks(current, chopLimit);
                    // The first comma turns the value into a list. What follows the last comma is
                    // added after the loop even when empty, so "a," gives two items.
                    if (!isList) {
                        isList = true;
                        items.clear();
                    }
                    items.append(current);
                    current.clear();
                    currentQuoted = false;
                    ++i;
                    state = State::SkipBlanks;
                } else {
                    // The first character is taken without a test, so a comma inside quotes lands
                    // in the text instead of stopping the scan at once.
                    qsizetype j = i + 1;
                    while (j < n && text.at(j) != '\\' && text.at(j) != '"' && text.at(j) != ',')
                        ++j;
                    current += fromUtf8(text.sliced(i, j - i));
                    i = j;
                }
            }
            if (state == State::End && ended && !currentQuoted)
                chopTrailingBlanks(current, chopLimit);
            break;
        }
        case State::Hex:
        case State::Octal: {
            const bool hex = state == State::Hex;
            state = State::End;
            // Takes as many digits as follow; the cast keeps the low 16 bits, so \x12345 yields
            // 0x2345. The first character that is no digit is left for Plain.
            while (i < n) {
                char ch = text.at(i);
                if (hex && ch >= 'a')
                    ch = char(ch - ('a' - 'A'));
                if (hex ? (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F')
                        : (ch >= '0' && ch <= '7')) {
                    code = char16_t(hex ? (code << 4) + hexDigit(ch) : (code << 3) + (ch - '0'));
                    ++i;
                    continue;
                }
                state = State::Plain;
                break;
            }
            // Appended before Plain notes its trimming limit, so a blank written as \x20 survives
            // at the end of a value.
            current += QChar(code);
            break;
        }
        case State::End:
            break;
        }
    }
    if (isList) {
        items.append(current);
        return listValue(items);
    }
    return textValue(current);
}

// ----- Lines ----------------------------------------------------------------------------------

bool isBlank(char c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

bool isSpecial(char c)
{
    return c == '\n' || c == '\r' || c == '"' || c == ';' || c == '=' || c == '\\';
}

struct Line
{
    qsizetype start = 0;
    qsizetype size = 0;
    // Of the first '=' outside quotes, from the start of the data; -1 for none.
    qsizetype equals = -1;
};

// The next line from `pos` on: a line ends at a line break or a ';' outside quotes, an escaped
// line break continues it, and a comment at its start is skipped with its line.
bool nextLine(QByteArrayView data, qsizetype &pos, Line &line)
{
    const qsizetype n = data.size();
    // Line breaks inside quotes do not end the line, so a quote left open runs on to the next
    // quote or to the end of the data.
    bool inQuotes = false;
    line.equals = -1;
    qsizetype start = pos;
    while (start < n && isBlank(data.at(start)))
        ++start;
    qsizetype i = start;
    while (i < n) {
        const char ch = data.at(i++);
        if (!isSpecial(ch))
            continue;
        if (ch == '=') {
            if (!inQuotes && line.equals == -1)
                line.equals = i - 1;
        } else if (ch == '\n' || ch == '\r') {
            if (i == start + 1) {
                ++start;
            } else if (!inQuotes) {
                // The line break stays unread; the next call skips it as a blank.
                --i;
                break;
            }
        } else if (ch == '\\') {
            if (i < n) {
                // The character behind a backslash is consumed without a test, so an escaped quote
                // does not change `inQuotes` and an escaped line break does not end the line.
                const char escaped = data.at(i++);
                if (i < n) {
                    const char next = data.at(i);
                    if ((escaped == '\n' && next == '\r') || (escaped == '\r' && next == '\n'))
                        ++i;
                }
            }
        } else if (ch == '"') {
            inQuotes = !inQuotes;
        } else if (i == start + 1) { // ';' opening a comment
            while (i < n && data.at(i) != '\n' && data.at(i) != '\r')
                ++i;
            while (i < n && isBlank(data.at(i)))
                ++i;
            // The search goes on in the same call, with the line now starting behind the comment.
            start = i;
        } else if (!inQuotes) {
            // The semicolon stays unread, so the next call finds it at its start and skips the
            // comment: "a=1;note" followed by "b=2" gives the lines a=1 and b=2.
            --i;
            break;
        }
    }
    pos = i;
    line.start = start;
    line.size = i - start;
    // The size is zero only at the end of the data, and `start` then equals that end, which read()
    // relies on for the last section.
    return line.size > 0;
}

// The section a header line names, as the prefix of its keys ("" for the general section).
QString sectionPrefix(QByteArrayView name)
{
    // Keys without a section are kept under [General], so a section really called that is written
    // with a percent sign: %General gives the prefix "General/".
    if (name.compare("general", Qt::CaseInsensitive) == 0)
        return QString();
    QString prefix = name.compare("%general", Qt::CaseInsensitive) == 0
                         ? QString::fromLatin1(name.sliced(1))
                         : keyOf(name);
    return prefix + u'/';
}

} // namespace

namespace IniText {

QByteArray write(const QSettings::SettingsMap &keys)
{
    // Section, then key within it, each in name order.
    QMap<QString, QMap<QString, QVariant>> sections;
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        // Only the first slash separates: "a/b/c" goes to section "a" as "b/c", written b\c. A key
        // without a slash goes to the section with the empty name, which sorts first.
        const qsizetype slash = it.key().indexOf(u'/');
        if (slash < 0)
            sections[QString()].insert(it.key(), it.value());
        else
            sections[it.key().left(slash)].insert(it.key().sliced(slash + 1), it.value());
    }
    QByteArray text;
    bool first = true;
    for (auto section = sections.cbegin(); section != sections.cend(); ++section) {
        QByteArray header;
        appendKey(section.key(), header);
        if (header.isEmpty())
            header = "[General]";
        else if (header.compare("general", Qt::CaseInsensitive) == 0)
            header = "[%General]";
        else
            header = '[' + header + ']';
        if (!first)
            text += '\n';
        first = false;
        text += header + '\n';
        for (auto key = section->cbegin(); key != section->cend(); ++key) {
            appendKey(key.key(), text);
            text += '=';
            appendValue(key.value(), text);
            text += '\n';
        }
    }
    return text;
}

Parsed read(QByteArrayView bytes)
{
    Parsed parsed;
    // The lines of each section, a section named twice read as one, in name order.
    QMap<QString, QByteArray> sections;
    QString current;
    qsizetype currentStart = 0;
    // Files the bytes from `currentStart` to `end` under the section being read. A repeated
    // section is joined with a line break, so its first new line does not run into the last old
    // one.
    const auto close = [&](qsizetype end) {
        QByteArray &lines = sections[current];
        if (!lines.isEmpty())
            lines.append('\n');
        lines += bytes.sliced(currentStart, end - currentStart);
    };
    qsizetype pos = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    Line line;
    while (nextLine(bytes, pos, line)) {
        const QByteArrayView text = bytes.sliced(line.start, line.size);
        // Key lines are passed over here; they are read in the second pass, when the text of their
        // section is complete.
        if (!text.startsWith('['))
            continue;
        // Must come before `current` changes, because the text up to this header belongs to the
        // section before it.
        close(line.start);
        qsizetype end = text.indexOf(']');
        if (end < 0) {
            parsed.whole = false;
            // A header without its closing bracket still opens a section, named by the rest of the
            // line.
            end = text.size();
        }
        current = sectionPrefix(text.first(end).sliced(1).trimmed());
        currentStart = pos;
    }
    // The failed call has set `start` to the end of the data, so the last section takes everything
    // that remains.
    close(line.start);

    for (auto section = sections.cbegin(); section != sections.cend(); ++section) {
        const QByteArrayView lines(section.value());
        qsizetype at = 0;
        while (nextLine(lines, at, line)) {
            const QByteArrayView text = lines.sliced(line.start, line.size);
            if (line.equals < 0) {
                if (!text.startsWith(';'))
                    parsed.whole = false;
                continue;
            }
            // nextLine counts `equals` from the start of the section's text, while `text` begins
            // at the line.
            const qsizetype equals = line.equals - line.start;
            // A key met again replaces the earlier value. This holds across sections too: a\b=1
            // under [General] and b=2 under [a] both name "a/b", and the later section wins with
            // 2.
            parsed.keys.insert(section.key() + keyOf(text.first(equals).trimmed()),
                               valueOf(text.sliced(equals + 1)));
        }
    }
    return parsed;
}

QString storedKey(QAnyStringView key)
{
    const QString text = key.toString();
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Drops a slash at the start or behind another one, so "/a//b/" becomes "a/b/" here.
        if (c == u'/' && (out.isEmpty() || out.endsWith(u'/')))
            continue;
        out.append(c);
    }
    // At most one slash can be left at the end, so a single chop is enough; a key made of slashes
    // alone is already empty.
    if (out.endsWith(u'/'))
        out.chop(1);
    return out;
}

} // namespace IniText
