#include "RecordEdits.h"

#include "FieldLabel.h"
#include "ByteRecord.h"
#include "LanguageTable.h"
#include "LineEdit.h"

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QSignalBlocker>

namespace {

// "%1 to %2": the range a number input takes.
constexpr int NumberRangeTextId = 4571;

bool overlaps(const RecordEdits::Field &a, const RecordEdits::Field &b)
{
    return a.offset < b.offset + b.width && b.offset < a.offset + a.width;
}

qint64 widthMaximum(int width)
{
    return width >= 8 ? std::numeric_limits<qint64>::max()
                      : (qint64(1) << (8 * qMax(width, 0))) - 1;
}

} // namespace

void RecordEdits::bind(QWidget *input, quint32 paramId, int item, Field field, Kind kind)
{
    bind(input, paramId, item, QList<Field>{field}, kind);
}

void RecordEdits::bind(QWidget *input, quint32 paramId, int item, const QList<Field> &fields,
                       Kind kind)
{
    Binding b;
    b.input = input;
    b.paramId = paramId;
    b.item = item;
    b.fields = fields;
    b.kind = kind;
    b.maximum = fields.isEmpty() ? 0 : widthMaximum(fields.first().width);
    for (Binding &existing : m_bindings) {
        if (existing.input == input) {
            b.textLimit = existing.textLimit;
            b.lengthLimit = existing.lengthLimit;
            existing = b;
            return;
        }
    }
    m_bindings.append(b);
}

void RecordEdits::setRange(QWidget *input, qint64 minimum, qint64 maximum)
{
    for (Binding &b : m_bindings) {
        if (b.input == input) {
            b.minimum = minimum;
            b.maximum = maximum;
        }
    }
}

void RecordEdits::addSelector(QWidget *input)
{
    if (input && !m_selectors.contains(input))
        m_selectors.append(input);
}

bool RecordEdits::isSelector(const QWidget *input) const
{
    for (const QPointer<QWidget> &s : m_selectors) {
        if (s == input)
            return true;
    }
    return false;
}

void RecordEdits::setTwin(QWidget *input, QWidget *twin)
{
    m_twins.append(qMakePair(QPointer<QWidget>(input), QPointer<QWidget>(twin)));
}

QWidget *RecordEdits::twinOf(const QWidget *input) const
{
    for (const auto &pair : m_twins) {
        if (pair.first == input)
            return pair.second;
        if (pair.second == input)
            return pair.first;
    }
    return nullptr;
}

const RecordEdits::Binding *RecordEdits::bindingOf(const QWidget *input) const
{
    for (const Binding &b : m_bindings) {
        if (b.input == input)
            return &b;
    }
    return nullptr;
}

void RecordEdits::setRead(quint32 paramId, int item, const QByteArray &bytes)
{
    RecordState &r = m_records[Key(paramId, item)];
    r.read = bytes;
    r.hasRead = true;
    r.marks.clear();
    fitTextLimits(paramId);
}

QByteArray RecordEdits::readBytes(quint32 paramId, int item) const
{
    return m_records.value(Key(paramId, item)).read;
}

void RecordEdits::showItem(quint32 paramId, int item)
{
    m_shownItems.insert(paramId, item);
    fitTextLimits(paramId);
}

void RecordEdits::fitTextLimits(quint32 paramId)
{
    for (Binding &b : m_bindings) {
        auto *line = qobject_cast<QLineEdit *>(b.input.data());
        if (!line || b.paramId != paramId || b.kind != Kind::Text || b.fields.size() != 1)
            continue;
        auto *kit = qobject_cast<LineEdit *>(line);
        if (b.lengthLimit < 0) {
            b.lengthLimit = line->maxLength();
            b.textLimit = kit ? kit->byteLimit() : -1;
        }
        const Field f = b.fields.first();
        // Only an input held to the field less its terminator: a shorter limit is the page's.
        if (b.lengthLimit != f.width - 1 && b.textLimit != f.width - 1)
            continue;
        const QByteArray read = readBytes(paramId, resolvedItem(b));
        const bool full = f.offset >= 0 && f.offset + f.width <= read.size()
            && !read.mid(f.offset, f.width).contains('\0');
        const auto limit = [&f, full](int own) { return own == f.width - 1 && full ? f.width
                                                                                 : own; };
        line->setMaxLength(limit(b.lengthLimit));
        if (kit)
            kit->setByteLimit(limit(b.textLimit));
        // A page that filled the input before the read was handed over showed it cut.
        const QString whole = ByteRecord::fromBytes(read).text(f.offset, f.width);
        if (full && line->text() != whole && whole.startsWith(line->text())) {
            const QSignalBlocker blocker(line);
            line->setText(whole);
        }
    }
}

int RecordEdits::shownItem(quint32 paramId) const
{
    return m_shownItems.value(paramId, 0);
}

int RecordEdits::resolvedItem(const Binding &b) const
{
    return b.item == ShownItem ? shownItem(b.paramId) : b.item;
}

void RecordEdits::inputEdited(const QWidget *input)
{
    const Binding *b = bindingOf(input);
    // A part of a drawn input (a button of a strip, a cell of a board) edits the whole's field.
    for (const QWidget *w = input ? input->parentWidget() : nullptr; !b && w;
         w = w->parentWidget()) {
        const Binding *outer = bindingOf(w);
        if (outer && outer->kind == Kind::Area)
            b = outer;
    }
    if (!b)
        return;
    for (const Field &f : b->fields)
        markEdited(b->paramId, resolvedItem(*b), f);
}

void RecordEdits::markEdited(quint32 paramId, int item, Field field)
{
    if (field.width <= 0)
        return;
    QList<Field> &marks = m_records[Key(paramId, item)].marks;
    for (const Field &m : std::as_const(marks)) {
        if (m.offset == field.offset && m.width == field.width)
            return;
    }
    marks.append(field);
}

void RecordEdits::markAllEdited(quint32 paramId, int item)
{
    for (const Binding &b : std::as_const(m_bindings)) {
        if (b.paramId != paramId || (b.item != item && b.item != ShownItem))
            continue;
        for (const Field &f : b.fields)
            markEdited(paramId, item, f);
    }
}

bool RecordEdits::isEdited(quint32 paramId, int item, Field field) const
{
    for (const Field &m : m_records.value(Key(paramId, item)).marks) {
        if (overlaps(m, field))
            return true;
    }
    return false;
}

QByteArray RecordEdits::compose(quint32 paramId, int item, const QByteArray &working) const
{
    const auto it = m_records.constFind(Key(paramId, item));
    if (it == m_records.cend() || !it->hasRead || it->read.size() != working.size())
        return working;
    QByteArray out = it->read;
    for (const Field &m : it->marks) {
        const int from = qMax(m.offset, 0);
        const int to = qMin(m.offset + m.width, int(out.size()));
        for (int k = from; k < to; ++k)
            out[k] = working[k];
    }
    // A changed input that shows again what was read changes nothing.
    for (const Binding &b : m_bindings) {
        if (b.paramId != paramId || (b.item != item && b.item != ShownItem))
            continue;
        for (const Field &f : b.fields) {
            if (f.offset >= 0 && f.width > 0 && f.offset + f.width <= out.size()
                && showsAsRead(b, item, f, it->read, out))
                out.replace(f.offset, f.width, it->read.mid(f.offset, f.width));
        }
    }
    return out;
}

bool RecordEdits::showsAsRead(const Binding &b, int item, const Field &f,
                              const QByteArray &read, const QByteArray &working) const
{
    if (b.kind == Kind::Text) {
        const QString wasText = ByteRecord::fromBytes(read).text(f.offset, f.width);
        // The input itself, where it shows this record: a text the device sent that no
        // encoding gives back (bytes that are no UTF-8) still shows as it was read.
        const auto *line = qobject_cast<const QLineEdit *>(b.input.data());
        if (line && b.fields.size() == 1 && resolvedItem(b) == item && line->text() == wasText)
            return true;
        return wasText == ByteRecord::fromBytes(working).text(f.offset, f.width);
    }
    if (b.kind != Kind::Flag || f.width != 1 || b.fields.size() != 1)
        return false;
    // A byte a tick box shows alone: ticked is any value but 0, and the page writes 1. A byte
    // several boxes share holds bits, which must match exactly.
    for (const Binding &other : m_bindings) {
        if (&other != &b && other.paramId == b.paramId && other.kind == Kind::Flag) {
            for (const Field &g : other.fields) {
                if (overlaps(g, f))
                    return false;
            }
        }
    }
    const quint8 was = quint8(read.at(f.offset));
    const quint8 now = quint8(working.at(f.offset));
    return now <= 1 && (was != 0) == (now != 0);
}

void RecordEdits::saved(quint32 paramId, int item, const QByteArray &sent)
{
    setRead(paramId, item, sent);
}

void RecordEdits::setReadItems(quint32 paramId, const QByteArray &items, int itemSize)
{
    if (itemSize <= 0)
        return;
    for (int k = 0; (k + 1) * itemSize <= items.size(); ++k)
        setRead(paramId, k, items.mid(k * itemSize, itemSize));
}

QByteArray RecordEdits::composeItems(quint32 paramId, const QByteArray &working,
                                     int itemSize) const
{
    if (itemSize <= 0)
        return working;
    QByteArray out = working;
    for (int k = 0; (k + 1) * itemSize <= working.size(); ++k)
        out.replace(k * itemSize, itemSize,
                    compose(paramId, k, working.mid(k * itemSize, itemSize)));
    return out;
}

void RecordEdits::savedItems(quint32 paramId, const QByteArray &sent, int itemSize)
{
    setReadItems(paramId, sent, itemSize);
}

bool RecordEdits::bindingEdited(const Binding &b) const
{
    const int item = resolvedItem(b);
    for (const Field &f : b.fields) {
        if (isEdited(b.paramId, item, f))
            return true;
    }
    return false;
}

bool RecordEdits::parseNumber(const QString &text, qint64 minimum, qint64 maximum,
                              qint64 *value)
{
    // An empty field is 0, as the pages write it: refused only where 0 is out of range.
    bool ok = text.trimmed().isEmpty();
    const qint64 v = ok ? 0 : text.trimmed().toLongLong(&ok);
    if (!ok || v < minimum || v > maximum)
        return false;
    if (value)
        *value = v;
    return true;
}

QString RecordEdits::numberRangeMessage(const Binding &b)
{
    const QString range = getText(NumberRangeTextId).arg(b.minimum).arg(b.maximum);
    // The field named as the page labels it, so the operator knows which of several it is.
    const QString label = FieldLabel::of(b.input);
    return label.isEmpty() ? range : label + QStringLiteral(": ") + range;
}

bool RecordEdits::isInputEdited(const QWidget *input) const
{
    const Binding *b = bindingOf(input);
    return b && bindingEdited(*b);
}

QWidget *RecordEdits::firstInvalidNumber(QString *message) const
{
    for (const Binding &b : m_bindings) {
        if (b.kind != Kind::Number || !b.input || !bindingEdited(b))
            continue;
        QString text;
        if (auto *edit = qobject_cast<QLineEdit *>(b.input.data()))
            text = edit->text();
        else if (auto *spin = qobject_cast<QAbstractSpinBox *>(b.input.data()))
            text = spin->text();
        else
            continue;
        if (parseNumber(text, b.minimum, b.maximum, nullptr))
            continue;
        if (message)
            *message = numberRangeMessage(b);
        return b.input;
    }
    return nullptr;
}
