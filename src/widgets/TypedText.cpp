#include "TypedText.h"

#include "FieldHint.h"
#include "LanguageTable.h"

#include <QLineEdit>
#include <QList>
#include <QTextBoundaryFinder>

namespace {

// "The text may hold at most" ... "bytes.": the limit of a field's bytes.
constexpr int BytesBeforeTextId = 221;
constexpr int BytesAfterTextId = 222;
// "The text may hold at most %1 characters."
constexpr int CharsTextId = 5371;
// "Only ASCII letters, digits and signs can be entered here; other characters were left out."
constexpr int AsciiOnlyTextId = 5120;
// "Characters that could not be read were left out."
constexpr int StandInsTextId = 5372;

constexpr QChar Replacement(0xFFFD);

// Where whole characters begin and end in the text: 0, each boundary, its length.
QList<int> boundariesOf(const QString &text)
{
    QList<int> list{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() > 0)
        list.append(int(finder.position()));
    if (list.last() != text.size())
        list.append(int(text.size()));
    return list;
}

int utf8Size(QStringView text)
{
    return int(text.toUtf8().size());
}

// The longest beginning of `text` in whole characters within both limits (-1: none).
QString wholePrefix(const QString &text, int maxBytes, int maxChars = -1)
{
    const QList<int> bounds = boundariesOf(text);
    int kept = 0;
    int bytes = 0;
    for (int k = 1; k < bounds.size(); ++k) {
        const int next = bytes + utf8Size(QStringView(text).mid(bounds[k - 1],
                                                                  bounds[k] - bounds[k - 1]));
        if ((maxBytes >= 0 && next > maxBytes) || (maxChars >= 0 && bounds[k] > maxChars))
            break;
        bytes = next;
        kept = bounds[k];
    }
    return text.left(kept);
}

QString bytesTip(int bytes)
{
    return getText(BytesBeforeTextId) + QLatin1Char(' ') + QString::number(bytes)
         + QLatin1Char(' ') + getText(BytesAfterTextId);
}

QString charsTip(int chars)
{
    const QString words = getText(CharsTextId);
    return words.contains(QLatin1String("%1")) ? words.arg(chars)
                                               : words + QLatin1Char(' ') + QString::number(chars);
}

} // namespace

TypedText::TypedText(QLineEdit *line)
    : QObject(line)
    , m_line(line)
    , m_last(line->text())
    , m_before(line->text())
    , m_pageText(line->text())
{
    setObjectName(QStringLiteral("TypedText"));
    // Each keystroke and paste, before the page counts the edit; a text the page puts in is
    // what the next edit is measured against.
    connect(line, &QLineEdit::textEdited, this, &TypedText::edited, Qt::DirectConnection);
    // The line's own text, not the signal's: the toolkit tells the text an edit made after
    // this rule has already cut it.
    connect(line, &QLineEdit::textChanged, this, [this] {
        const QString text = m_line ? m_line->text() : QString();
        if (m_editing || text == m_last)
            return;
        // A text put in by the page is no longer what an edit cut.
        m_cut = false;
        m_pageText = text;
        m_before = m_last;
        m_last = text;
    });
}

const TypedText *TypedText::findHold(const QLineEdit *line)
{
    return line ? line->findChild<TypedText *>(QStringLiteral("TypedText"),
                                               Qt::FindDirectChildrenOnly)
                : nullptr;
}

TypedText *TypedText::holdOf(QLineEdit *line)
{
    if (!line)
        return nullptr;
    if (const TypedText *held = findHold(line))
        return const_cast<TypedText *>(held);
    return new TypedText(line);
}

void TypedText::setCharLimit(QLineEdit *line, int chars)
{
    if (TypedText *hold = holdOf(line))
        hold->m_chars = chars;
}

void TypedText::take(QLineEdit *line)
{
    holdOf(line);
}

bool TypedText::holds(const QLineEdit *line)
{
    return findHold(line) != nullptr;
}

void TypedText::setAsciiOnly(QLineEdit *line)
{
    if (TypedText *hold = holdOf(line))
        hold->m_ascii = true;
}

void TypedText::setByteLimit(QLineEdit *line, int bytes)
{
    if (TypedText *hold = holdOf(line))
        hold->m_bytes = bytes;
}

int TypedText::charLimit(const QLineEdit *line)
{
    const TypedText *hold = findHold(line);
    return hold ? hold->m_chars : -1;
}

int TypedText::byteLimit(const QLineEdit *line)
{
    const TypedText *hold = findHold(line);
    return hold ? hold->m_bytes : -1;
}

bool TypedText::wasCut(const QLineEdit *line)
{
    const TypedText *hold = findHold(line);
    return hold && hold->m_cut;
}

QString TypedText::cutReason(const QLineEdit *line)
{
    const TypedText *hold = findHold(line);
    return hold && hold->m_cut ? hold->m_cutReason : QString();
}

void TypedText::forgetCut(QLineEdit *line)
{
    if (TypedText *hold = const_cast<TypedText *>(findHold(line)))
        hold->m_cut = false;
}

QString TypedText::withoutStandIns(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (int k = 0; k < text.size(); ++k) {
        const QChar c = text.at(k);
        if (c.isHighSurrogate() && k + 1 < text.size() && text.at(k + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++k);
        } else if (!c.isSurrogate() && c != Replacement) {
            out += c;
        }
    }
    return out;
}

QByteArray TypedText::encode(const QString &text, int maxBytes)
{
    return wholePrefix(withoutStandIns(text), qMax(maxBytes, 0)).toUtf8();
}

bool TypedText::fits(const QString &text, int bytes, int chars) const
{
    return (chars < 0 || text.size() <= chars) && (bytes < 0 || utf8Size(text) <= bytes);
}

void TypedText::edited()
{
    QLineEdit *line = m_line;
    if (!line)
        return;
    const QString shown = line->text();
    // The text before the edit: where the change was already told (a text set, then told as
    // typed), the one before that.
    const QString before = shown == m_last ? m_before : m_last;
    int cursor = line->cursorPosition();
    QString tip;
    // Stand-ins for bytes that were no text are not written back as if typed; the text the
    // page put in, typed back whole, goes out as it came. They go before any cut, which is
    // made between the characters that are written.
    QString now = shown;
    if (shown != m_pageText) {
        now = withoutStandIns(shown);
        if (now != shown) {
            cursor = int(withoutStandIns(shown.left(cursor)).size());
            tip = getText(StandInsTextId);
        }
    }
    // A field of ASCII loses the rest before anything is cut for its length: the limit is
    // measured on what it can hold ("\u202Eאבab" keeps "ab"), and the tip names the rule.
    if (m_ascii) {
        QString ascii;
        int asciiCursor = cursor;
        for (int k = 0; k < now.size(); ++k) {
            // Control characters stay for the rule that refuses them with its own reason.
            const char16_t u = now.at(k).unicode();
            if (u < 0x80)
                ascii += now.at(k);
            else if (k < cursor)
                --asciiCursor;
        }
        if (ascii != now) {
            now = ascii;
            cursor = asciiCursor;
            tip = getText(AsciiOnlyTextId);
        }
    }
    // A text the page put in longer than the limits may be typed back to its length.
    const int chars = m_chars < 0 ? -1 : qMax(m_chars, int(before.size()));
    const int bytes = m_bytes < 0 ? -1 : qMax(m_bytes, utf8Size(before));
    QString kept = now;
    m_cut = false;
    if (!fits(now, bytes, chars)) {
        // What the edit put in: it ends at the cursor, where what followed it before follows
        // it still (a paste, a keystroke); else (an edit told after its text was set) between
        // what it left of the text before and after it. What follows it stays as it was.
        int tail = int(now.size()) - cursor;
        const bool atCursor = tail >= 0 && tail <= before.size()
            && QStringView(now).mid(cursor) == QStringView(before).mid(before.size() - tail);
        if (!atCursor) {
            tail = 0;
            const int most = int(qMin(before.size(), now.size()));
            while (tail < most
                   && before.at(before.size() - 1 - tail) == now.at(now.size() - 1 - tail))
                ++tail;
        }
        const int to = int(now.size()) - tail;
        int from = 0;
        const int most = qMin(to, int(before.size()) - tail);
        while (from < most && before.at(from) == now.at(from))
            ++from;
        // The most of it, in whole characters of the new text, that fits with the rest. A
        // mark or a joiner that does not fit takes the character it joined with it: a letter
        // is never written without the marks typed on it. None of it: the text stays as it was.
        const QList<int> bounds = boundariesOf(now);
        int start = 0;
        for (int b : bounds) {
            if (b <= from)
                start = b;
        }
        kept = before;
        cursor = from;
        for (int k = int(bounds.size()) - 1; k >= 0; --k) {
            const int cut = bounds[k];
            if (cut >= to || cut < start || (cut == start && start == from))
                continue;
            const QString candidate = now.left(cut) + now.mid(to);
            if (fits(candidate, bytes, chars)) {
                kept = candidate;
                cursor = cut;
                break;
            }
        }
        // Past the limits still (the limits fell below the text before): whole characters
        // from its end.
        if (!fits(kept, bytes, chars))
            kept = wholePrefix(kept, bytes, chars);
        m_cut = true;
        // Stand-ins left out say so first, as before any cut; characters a field of ASCII
        // cannot hold are said beside the limit.
        if (m_ascii && !tip.isEmpty() && tip == getText(AsciiOnlyTextId))
            tip += QLatin1Char(' ') + (m_bytes >= 0 && bytes >= 0 && utf8Size(now) > bytes
                                           ? bytesTip(bytes)
                                           : charsTip(chars));
        else if (tip.isEmpty())
            tip = m_bytes >= 0 && bytes >= 0 && utf8Size(now) > bytes ? bytesTip(bytes)
                                                                       : charsTip(chars);
        m_cutReason = tip;
    }
    // Where nothing of the edit fitted the text before stays: without its stand-ins too,
    // unless it is the page's own.
    const QString clean = withoutStandIns(kept);
    if (clean != kept && kept != m_pageText) {
        cursor -= int(kept.left(cursor).size() - withoutStandIns(kept.left(cursor)).size());
        kept = clean;
        tip = getText(StandInsTextId);
    }
    if (kept != shown) {
        m_editing = true;
        line->setText(kept);
        m_editing = false;
        line->setCursorPosition(qBound(0, cursor, int(kept.size())));
    }
    m_last = kept;
    m_before = kept;
    // Once the text is set: a change of the text takes a hint away. The tip tells, it does
    // not refuse: a password stays as it is, not selected for the next key to replace.
    if (!tip.isEmpty()) {
        const int at = line->cursorPosition();
        FieldHint::show(line, tip);
        line->setCursorPosition(at);
    }
}
