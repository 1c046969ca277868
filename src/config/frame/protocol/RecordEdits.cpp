#include "RecordEdits.h"

#include "FieldHint.h"
#include "FieldLabel.h"
#include "ByteRecord.h"
#include "LanguageTable.h"
#include "LineEdit.h"
#include "NumberText.h"
#include "TypedText.h"
#include "ValueInput.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QSignalBlocker>

namespace {

bool overlaps(const RecordEdits::Field &a, const RecordEdits::Field &b)
{
    return a.offset < b.offset + b.width && b.offset < a.offset + a.width;
}

// "The field holds at most %1 characters."
constexpr int TooLongText = 5554;

// The kinds of value a cut would turn into another value: taken whole, refused past the room.
bool takenWhole(ValueRules::Kind kind)
{
    return kind == ValueRules::Kind::Host || kind == ValueRules::Kind::HostOrAddress
        || kind == ValueRules::Kind::Email;
}

qint64 widthMaximum(int width)
{
    return width >= 8 ? std::numeric_limits<qint64>::max()
                      : (qint64(1) << (8 * qMax(width, 0))) - 1;
}

// What the input shows, as the operator sees it (null: an input whose value is not compared).
QString shownValue(const QWidget *input)
{
    if (auto *button = qobject_cast<const QAbstractButton *>(input))
        return button->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (auto *group = qobject_cast<const QGroupBox *>(input))
        return group->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (auto *combo = qobject_cast<const QComboBox *>(input))
        return QString::number(combo->currentIndex()) + QLatin1Char(':') + combo->currentText();
    if (auto *edit = qobject_cast<const QLineEdit *>(input))
        return QStringLiteral("t:") + edit->text();
    if (auto *time = qobject_cast<const QDateTimeEdit *>(input))
        return time->dateTime().toString(Qt::ISODateWithMs);
    if (auto *spin = qobject_cast<const QAbstractSpinBox *>(input))
        return QStringLiteral("t:") + spin->text();
    if (auto *slider = qobject_cast<const QAbstractSlider *>(input))
        return QString::number(slider->value());
    return QString();
}

// What the input shows, with the fields it edits then: a note taken while an input edited
// other fields (none: a rate entry hidden while a list stands for the rate) tells nothing of
// the fields it edits later, however alike its text.
QString notedValue(const RecordEdits::Binding &b)
{
    QString shown = shownValue(b.input);
    if (shown.isNull())
        return shown;
    shown += QLatin1Char('|');
    for (const RecordEdits::Field &f : b.fields)
        shown += QStringLiteral("%1+%2,").arg(f.offset).arg(f.width);
    return shown;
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
            b.fillsField = existing.fillsField;
            b.asciiOnly = existing.asciiOnly;
            b.value = existing.value;
            existing = b;
            return;
        }
    }
    m_bindings.append(b);
    // A text the page puts in (another item's, a new read's) brings the limit that goes with
    // it; the operator's typing stays within the limit it found.
    if (auto *line = qobject_cast<QLineEdit *>(input)) {
        const std::weak_ptr<char> alive = m_alive;
        QObject::connect(line, &QLineEdit::textChanged, line, [this, alive, line] {
            if (alive.expired())
                return;
            for (Binding &bound : m_bindings) {
                if (bound.input == line)
                    fitTextLimit(bound);
            }
        });
        // A number is never cut to another by a limit of characters or dropped keystrokes:
        // the input takes what is typed, and a Save refuses what is not a number of its range
        // (see firstInvalidNumber).
        if (kind == Kind::Number) {
            line->setValidator(nullptr);
            TypedText::setCharLimit(line, -1);
            TypedText::setByteLimit(line, -1);
        }
    }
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

void RecordEdits::setFillsField(QWidget *input)
{
    for (Binding &b : m_bindings) {
        if (b.input == input) {
            b.fillsField = true;
            fitTextLimit(b);
        }
    }
}

void RecordEdits::setAsciiOnly(QWidget *input)
{
    for (Binding &b : m_bindings) {
        if (b.input == input)
            b.asciiOnly = true;
    }
    // What a Save writes is what the input shows: a field of ASCII takes nothing else, left
    // out before the field's limit is measured.
    if (auto *line = qobject_cast<QLineEdit *>(input))
        TypedText::setAsciiOnly(line);
}

void RecordEdits::setValueKind(QWidget *input, ValueRules::Kind kind)
{
    ValueInput::mark(input, kind);
    for (Binding &b : m_bindings) {
        if (b.input != input)
            continue;
        b.value = kind;
        if (kind == ValueRules::Kind::Port) {
            b.minimum = ValueRules::PortMinimum;
            b.maximum = ValueRules::PortMaximum;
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
    // What the inputs showed of the record before no longer tells a change set back.
    for (const Binding &b : std::as_const(m_bindings)) {
        if (b.paramId == paramId) {
            m_shownAsRead.remove(qMakePair(b.input.data(), item));
            m_flagBytes.remove(qMakePair(b.input.data(), item));
        }
    }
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
        if (b.paramId == paramId)
            fitTextLimit(b, true);
    }
}

QString RecordEdits::heldText(const Binding &b) const
{
    // A line's note is "t:" + its text + "|" + the fields it edited then.
    const QString noted = m_shownAsRead.value(qMakePair(b.input.data(), resolvedItem(b)));
    const int bar = int(noted.lastIndexOf(QLatin1Char('|')));
    if (!noted.startsWith(QLatin1String("t:")) || bar < 2)
        return QString();
    return noted.mid(2, bar - 2);
}

void RecordEdits::fitTextLimit(Binding &b, bool afterRead)
{
    auto *line = qobject_cast<QLineEdit *>(b.input.data());
    // A read-only input shows what the page or the device puts there, whole (an answer the
    // page checks against its field before it saves). A number has no limit of characters.
    if (!line || line->isReadOnly() || b.fields.size() != 1 || b.kind != Kind::Text)
        return;
    const QByteArray read = readBytes(b.paramId, resolvedItem(b));
    // The page's own limits are what it set before its first read.
    if (b.lengthLimit < 0 && read.isEmpty())
        return;
    if (b.lengthLimit < 0) {
        const int chars = TypedText::charLimit(line);
        b.lengthLimit = chars < 0 ? std::numeric_limits<int>::max() : chars;
        b.textLimit = TypedText::byteLimit(line);
    }
    int length = b.lengthLimit;
    int bytes = b.textLimit;
    const Field f = b.fields.first();
    const bool inRecord = f.offset >= 0 && f.offset + f.width <= read.size();
    QString held = heldText(b);
    QString whole;
    bool full = false;
    if (inRecord) {
        // New text leaves room for the terminator the record keeps: what the input takes is
        // what a Save writes, whole.
        const int room = b.fillsField ? f.width : f.width - 1;
        length = qMin(length, room);
        bytes = bytes >= 0 ? qMin(bytes, room) : room;
        // What the field holds as read (all of it where the device filled it to its end) can
        // be typed back whole.
        whole = ByteRecord::fromBytes(read).text(f.offset, f.width);
        full = !read.mid(f.offset, f.width).contains('\0');
        if (whole.size() > held.size())
            held = whole;
    }
    length = qMax(length, int(held.size()));
    if (bytes >= 0)
        bytes = qMax(bytes, int(held.toUtf8().size()));
    // Never shorter than what the input shows now: the page may still store it (its last
    // item's text, before it shows the next one's); the text it puts in next refits.
    length = qMax(length, int(line->text().size()));
    b.byteLimit = bytes;
    if (takenWhole(b.value)) {
        // A host name or an e-mail address cut to its field would be another one: the input
        // takes it whole, and a Save refuses it past the field's room (firstRefusedValue).
        TypedText::setCharLimit(line, -1);
        TypedText::setByteLimit(line, -1);
    } else {
        TypedText::setCharLimit(line, length == std::numeric_limits<int>::max() ? -1 : length);
        TypedText::setByteLimit(line, bytes);
    }
    // A page that filled the input before the read was handed over showed it cut.
    if (afterRead && full && line->text() != whole && whole.startsWith(line->text())) {
        const QSignalBlocker blocker(line);
        line->setText(whole);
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

void RecordEdits::noteShown()
{
    for (const Binding &b : std::as_const(m_bindings)) {
        if (!b.input || b.kind == Kind::Area)
            continue;
        const QString shown = notedValue(b);
        if (!shown.isNull())
            m_shownAsRead.insert(qMakePair(b.input.data(), resolvedItem(b)), shown);
        noteFlagBytes(b);
    }
    // What an input shows as read can be typed back (a text past its bytes): set back, it
    // goes out as read.
    for (Binding &b : m_bindings)
        fitTextLimit(b);
}

bool RecordEdits::setBack(quint32 paramId, int item, const Field &field) const
{
    bool covered = false;
    for (const Binding &b : m_bindings) {
        if (b.paramId != paramId || (b.item != item && b.item != ShownItem))
            continue;
        bool overlapping = false;
        for (const Field &f : b.fields)
            overlapping = overlapping || overlaps(f, field);
        if (!overlapping)
            continue;
        // Only inputs that show this item, and showed it as read, can tell.
        if (!b.input || b.kind == Kind::Area || resolvedItem(b) != item)
            return false;
        const auto as = m_shownAsRead.constFind(qMakePair(b.input.data(), item));
        if (as == m_shownAsRead.cend() || *as != notedValue(b))
            return false;
        // An input bound to a part of the changed field cannot tell for the whole of it.
        bool whole = false;
        for (const Field &f : b.fields) {
            whole = whole || (f.offset <= field.offset
                              && f.offset + f.width >= field.offset + field.width);
        }
        if (!whole)
            return false;
        covered = true;
    }
    return covered;
}

bool RecordEdits::keepsFlagBytes(const Binding &b) const
{
    if (b.kind != Kind::Flag || !b.input || b.fields.size() != 1 || b.fields.first().width < 1
        || b.fields.first().width > 4)
        return false;
    const auto *button = qobject_cast<const QAbstractButton *>(b.input.data());
    const auto *group = qobject_cast<const QGroupBox *>(b.input.data());
    if (!(button && button->isCheckable()) && !(group && group->isCheckable()))
        return false;
    // A byte shared with other inputs (bits of several boxes, a list beside the box) means
    // more than the box's state: the page's own write stands.
    for (const Binding &other : m_bindings) {
        if (&other == &b || other.paramId != b.paramId)
            continue;
        for (const Field &f : other.fields) {
            if (overlaps(f, b.fields.first()))
                return false;
        }
    }
    return true;
}

void RecordEdits::noteFlagBytes(const Binding &b)
{
    if (!keepsFlagBytes(b))
        return;
    const int item = resolvedItem(b);
    const auto it = m_records.constFind(Key(b.paramId, item));
    const Field f = b.fields.first();
    if (it == m_records.cend() || !it->hasRead || f.offset < 0
        || f.offset + f.width > it->read.size())
        return;
    m_flagBytes[qMakePair(b.input.data(), item)].insert(shownValue(b.input),
                                                       it->read.mid(f.offset, f.width));
}

QByteArray RecordEdits::compose(quint32 paramId, int item, const QByteArray &working) const
{
    const auto it = m_records.constFind(Key(paramId, item));
    if (it == m_records.cend() || !it->hasRead || it->read.size() != working.size())
        return working;
    QByteArray out = it->read;
    for (const Field &m : it->marks) {
        if (setBack(paramId, item, m))
            continue;
        const int from = qMax(m.offset, 0);
        const int to = qMin(m.offset + m.width, int(out.size()));
        for (int k = from; k < to; ++k)
            out[k] = working[k];
    }
    // A tick box back in a state the device held a byte for writes that byte: the page's
    // 0 or 1 is its word for the state, the device's byte the one it had.
    for (const Binding &b : m_bindings) {
        if (b.paramId != paramId || resolvedItem(b) != item || !keepsFlagBytes(b))
            continue;
        const Field f = b.fields.first();
        if (!isEdited(paramId, item, f) || setBack(paramId, item, f)
            || f.offset + f.width > out.size())
            continue;
        const auto held = m_flagBytes.constFind(qMakePair(b.input.data(), item));
        if (held == m_flagBytes.cend())
            continue;
        const auto byte = held->constFind(shownValue(b.input));
        if (byte != held->cend() && byte->size() == f.width)
            out.replace(f.offset, f.width, *byte);
    }
    return out;
}

void RecordEdits::saved(quint32 paramId, int item, const QByteArray &sent)
{
    // The device holds what was sent; the bytes it held for a box's other state before the
    // Save are still its own.
    QHash<QPair<const QWidget *, int>, QHash<QString, QByteArray>> held;
    for (const Binding &b : std::as_const(m_bindings)) {
        const auto key = qMakePair(static_cast<const QWidget *>(b.input.data()), item);
        if (b.paramId == paramId && m_flagBytes.contains(key))
            held.insert(key, m_flagBytes.value(key));
    }
    setRead(paramId, item, sent);
    for (auto it = held.cbegin(); it != held.cend(); ++it)
        m_flagBytes.insert(it.key(), it.value());
}

RecordEdits::Unsaved RecordEdits::unsaved() const
{
    return {m_records, m_shownAsRead};
}

void RecordEdits::keepUnsaved(const Unsaved &before)
{
    for (auto it = before.records.cbegin(); it != before.records.cend(); ++it) {
        const auto now = m_records.find(it.key());
        if (now == m_records.end() || now->hasRead != it->hasRead || now->read != it->read)
            continue;
        for (const Field &m : it->marks)
            markEdited(it.key().first, it.key().second, m);
        for (const Binding &b : std::as_const(m_bindings)) {
            const auto key = qMakePair(static_cast<const QWidget *>(b.input.data()),
                                       it.key().second);
            const auto as = before.shownAsRead.constFind(key);
            if (b.input && b.paramId == it.key().first && as != before.shownAsRead.cend()
                && !m_shownAsRead.contains(key))
                m_shownAsRead.insert(key, *as);
        }
    }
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

QString RecordEdits::numberRangeMessage(const Binding &b)
{
    // The field named as the page labels it, so the operator knows which of several it is.
    return NumberText::rangeMessage(FieldLabel::of(b.input), b.minimum, b.maximum);
}

bool RecordEdits::isInputEdited(const QWidget *input) const
{
    const Binding *b = bindingOf(input);
    return b && bindingEdited(*b);
}

bool RecordEdits::showsAsRead(const QWidget *input) const
{
    const Binding *b = bindingOf(input);
    if (!b || !b->input)
        return false;
    const auto as = m_shownAsRead.constFind(qMakePair(b->input.data(), resolvedItem(*b)));
    return as != m_shownAsRead.cend() && *as == notedValue(*b);
}

QString RecordEdits::valueText(const QWidget *input)
{
    return ValueInput::textOf(input);
}

QWidget *RecordEdits::firstRefusedValue(QString *message) const
{
    using ValueRules::Kind;
    // The address a gateway of the record lies beside is the device's own (or, on a record
    // that does not mark one, the nearest address bound before it, not a DNS server after
    // it); its mask the record's one mask.
    const auto beside = [this](const Binding &g, Kind kind) -> const Binding * {
        const Binding *found = nullptr;
        int count = 0;
        for (const Binding &o : m_bindings) {
            if (&o == &g && kind == Kind::Address)
                break;
            if (o.value != kind || o.paramId != g.paramId || o.item != g.item || !o.input)
                continue;
            found = &o;
            ++count;
        }
        return kind == Kind::Mask && count != 1 ? nullptr : found;
    };
    const auto changed = [this](const Binding *b) {
        return b && b->input && bindingEdited(*b) && !showsAsRead(b->input);
    };
    for (const Binding &b : m_bindings) {
        if (b.value == Kind::None || !b.input)
            continue;
        const Binding *address = nullptr;
        const Binding *mask = nullptr;
        if (b.value == Kind::Gateway || b.value == Kind::DeviceAddress
            || b.value == Kind::HostOrAddress) {
            mask = beside(b, Kind::Mask);
            address = b.value != Kind::Gateway ? &b
                : beside(b, Kind::DeviceAddress) ? beside(b, Kind::DeviceAddress)
                                                 : beside(b, Kind::Address);
        }
        // A value typed back to what it showed as read goes back as it came; a gateway is
        // judged again whenever the address or the mask it lies beside changed.
        const bool judged = changed(&b)
            || (b.value == Kind::Gateway && address && mask && (changed(address) || changed(mask)));
        if (!judged)
            continue;
        const QString text = valueText(b.input);
        int refusal = ValueRules::refusal(b.value, text);
        if (refusal == 0 && b.value == Kind::Gateway && address && mask)
            refusal = ValueRules::gatewayRefusal(text, valueText(address->input),
                                                 valueText(mask->input));
        // The device's own address beside its mask (an IP channel's camera: an address, when
        // it is given one rather than a host name).
        if (refusal == 0 && mask
            && (b.value == Kind::DeviceAddress
                || (b.value == Kind::HostOrAddress && ValueRules::isAddress(text.trimmed()))))
            refusal = ValueRules::deviceAddressRefusal(text, valueText(mask->input));
        // Within the field's room, as the device keeps it: never cut to another name.
        if (refusal == 0 && takenWhole(b.value) && b.byteLimit >= 0
            && ValueRules::storedText(b.value, text).toUtf8().size() > b.byteLimit) {
            if (message)
                *message = FieldLabel::of(b.input).isEmpty()
                    ? getText(TooLongText).arg(b.byteLimit)
                    : FieldLabel::of(b.input) + QStringLiteral(": ")
                        + getText(TooLongText).arg(b.byteLimit);
            return b.input;
        }
        if (refusal == 0)
            continue;
        if (message)
            *message = ValueInput::labelledReason(FieldLabel::of(b.input), refusal);
        return b.input;
    }
    return nullptr;
}

QWidget *RecordEdits::firstRefusedText(QString *message) const
{
    for (const Binding &b : m_bindings) {
        const auto *line = qobject_cast<const QLineEdit *>(b.input.data());
        // A value of a kind (a host, an e-mail address) is its rule's to judge: the rule takes
        // the spaces and tabs around it off and refuses any other control character.
        if (!line || b.kind != Kind::Text || b.value != ValueRules::Kind::None
            || !bindingEdited(b) || showsAsRead(b.input))
            continue;
        const int refusal = ValueRules::controlRefusal(line->text());
        if (refusal == 0)
            continue;
        if (message)
            *message = ValueInput::labelledReason(FieldLabel::of(b.input), refusal);
        return b.input;
    }
    return nullptr;
}

void RecordEdits::storeAsJudged()
{
    for (const Binding &b : std::as_const(m_bindings)) {
        auto *line = qobject_cast<QLineEdit *>(b.input.data());
        if (!line || b.value == ValueRules::Kind::None || !bindingEdited(b)
            || showsAsRead(b.input))
            continue;
        const QString stored = ValueRules::storedText(b.value, line->text());
        if (stored != line->text())
            line->setText(stored);
    }
}

QWidget *RecordEdits::firstInvalidNumber(QString *message) const
{
    for (const Binding &b : m_bindings) {
        // A number typed back to what it showed as read is no edit, whatever was typed in
        // between: the device's value goes back as it came.
        if (b.kind != Kind::Number || !b.input || !bindingEdited(b) || showsAsRead(b.input))
            continue;
        QString text;
        if (auto *edit = qobject_cast<QLineEdit *>(b.input.data()))
            text = edit->text();
        else if (auto *spin = qobject_cast<QAbstractSpinBox *>(b.input.data()))
            text = spin->text();
        else
            continue;
        if (NumberText::parse(text, b.minimum, b.maximum))
            continue;
        if (message)
            *message = numberRangeMessage(b);
        return b.input;
    }
    return nullptr;
}
