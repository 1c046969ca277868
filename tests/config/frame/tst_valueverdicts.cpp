#include "ByteRecord.h"
#include "ConfigPageFixture.h"
#include "FieldHint.h"
#include "FieldLabel.h"
#include "InputSweep.h"
#include "PageRules.h"
#include "RecordEdits.h"
#include "RecordSweep.h"
#include "ValueInput.h"
#include "ValueRules.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QtTest>

using namespace ConfigTestEnv;
using namespace RecordSweep;

namespace {

// The kinds of input the table drives, told by the mark of each input (and, for a device's
// own address, by its place: the first address of a record that holds a mask).
enum Class { AddressClass, DeviceClass, MaskClass, GatewayClass, EmailClass, HostClass,
             ServerClass, TextClass, ServerAddressClass, NoClass };

const char *className(Class c)
{
    static const char *const names[] = {"address", "device address", "mask", "gateway",
                                        "e-mail", "host", "host or address", "text",
                                        "server address", "none"};
    return names[c];
}

struct Input
{
    ParamDlg *owner = nullptr;
    RecordEdits::Binding binding;
    Class kind = NoClass;
};

bool isMarked(const QWidget *input, ValueRules::Kind kind)
{
    return ValueInput::kindOf(input) == kind;
}

// The device's own address: marked so, or (as the pages marked it before there was a mark of
// its own) the first address of a record that has a mask.
bool isDeviceAddress(ParamDlg *owner, const RecordEdits::Binding &b)
{
    if (int(ValueInput::kindOf(b.input)) == 8)
        return true;
    if (!isMarked(b.input, ValueRules::Kind::Address))
        return false;
    bool mask = false;
    const RecordEdits::Binding *first = nullptr;
    for (const RecordEdits::Binding &o : owner->edits().bindings()) {
        if (o.paramId != b.paramId || o.item != b.item)
            continue;
        // A record that marks its device's address: the other addresses are others'.
        if (int(ValueInput::kindOf(o.input)) == 8)
            return false;
        mask = mask || isMarked(o.input, ValueRules::Kind::Mask);
        if (!first && isMarked(o.input, ValueRules::Kind::Address))
            first = &o;
    }
    return mask && first && first->input == b.input;
}

Class classOf(ParamDlg *owner, const RecordEdits::Binding &b)
{
    using K = ValueRules::Kind;
    if (isDeviceAddress(owner, b))
        return DeviceClass;
    switch (ValueInput::kindOf(b.input)) {
    case K::Address: return AddressClass;
    case K::Mask: return MaskClass;
    case K::Gateway: return GatewayClass;
    case K::Email: return EmailClass;
    case K::Host: return HostClass;
    case K::HostOrAddress: return ServerClass;
    case K::ServerAddress: return ServerAddressClass;
    case K::None: return b.kind == RecordEdits::Kind::Text ? TextClass : NoClass;
    default: return NoClass;
    }
}

QList<Input> inputsOf(ParamDlg *page)
{
    QList<Input> list;
    for (ParamDlg *owner : InputSweep::pagesOf(page)) {
        for (const RecordEdits::Binding &b : owner->edits().bindings()) {
            auto *edit = qobject_cast<QLineEdit *>(b.input.data());
            if (!edit || edit->isReadOnly() || !InputSweep::reachable(edit, page)
                || deviceOwned(b.paramId, b.fields.value(0).offset))
                continue;
            const Class c = classOf(owner, b);
            if (c != NoClass)
                list.append({owner, b, c});
        }
    }
    return list;
}

// The address as its four numbers (false: no address); the text's own parsing, so that the
// table does not take its answers from the rule it checks.
bool parse(const QString &text, quint32 *value)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    quint32 v = 0;
    for (const QString &p : parts) {
        bool ok = false;
        const int n = p.toInt(&ok);
        if (!ok || p.isEmpty() || p.size() > 3 || n < 0 || n > 255 || p.contains(QLatin1Char('+')))
            return false;
        v = (v << 8) | quint32(n);
    }
    *value = v;
    return true;
}

QString dotted(quint32 v, bool padded = false)
{
    const auto part = [padded](quint32 n) {
        return padded ? QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')) : QString::number(n);
    };
    return part(v >> 24) + QLatin1Char('.') + part((v >> 16) & 0xFF) + QLatin1Char('.')
        + part((v >> 8) & 0xFF) + QLatin1Char('.') + part(v & 0xFF);
}

// A value typed and what comes of it: refused, or taken and stored as `stored`.
struct Row
{
    QString typed;
    bool refused = false;
    QString stored;
};

// The text of the input of that kind in the same record.
QString besideText(const Input &in, ValueRules::Kind kind, bool deviceAddress = false)
{
    for (const RecordEdits::Binding &o : in.owner->edits().bindings()) {
        if (o.paramId != in.binding.paramId || o.item != in.binding.item || !o.input)
            continue;
        if (deviceAddress ? isDeviceAddress(in.owner, o) : isMarked(o.input, kind))
            return ValueInput::textOf(o.input);
    }
    return QString();
}

// The one table of each kind, with the input's own value (and the address and mask beside it)
// where the verdict depends on them.
QList<Row> tableFor(const Input &in)
{
    const QString shown = ValueInput::textOf(in.binding.input);
    quint32 self = 0;
    const bool hasSelf = parse(shown.trimmed(), &self);
    quint32 mask = 0, address = 0;
    const bool hasMask = parse(besideText(in, ValueRules::Kind::Mask).trimmed(), &mask)
        && mask != 0 && ((~mask & (~mask + 1)) == 0);
    const bool hasAddress =
        parse(besideText(in, ValueRules::Kind::Address, true).trimmed(), &address);
    // The same value typed otherwise: with leading zeros, with a tab or a space around it.
    QList<Row> sameValue;
    if (hasSelf && self != 0 && self != 0xFFFFFFFFu) {
        sameValue << Row{dotted(self, true), false, dotted(self)}
                  << Row{dotted(self) + QLatin1Char('\t'), false, dotted(self)}
                  << Row{QLatin1Char(' ') + dotted(self), false, dotted(self)};
    }
    const QList<Row> controls = {
        {QStringLiteral("ab") + QChar(0) + QStringLiteral("cd"), true, {}},
        {QStringLiteral("ab\tcd"), true, {}},
        {QStringLiteral("ab") + QChar(0x1b) + QStringLiteral("[0m"), true, {}}};
    // Addresses no host holds: no device's, gateway's or server's.
    const QList<Row> noHost = {{"224.0.0.1", true, {}}, {"239.255.255.250", true, {}},
                               {"240.0.0.1", true, {}}};
    QList<Row> rows;
    switch (in.kind) {
    case AddressClass:
        rows = {{"999.1.1.1", true, {}}, {"1.2.3", true, {}},
                {"010.000.000.008", false, "10.0.0.8"}, {"01.2.3.4", false, "1.2.3.4"},
                {"1.2.3.4\t", false, "1.2.3.4"}, {" 10.0.0.9", false, "10.0.0.9"}};
        break;
    case DeviceClass:
        rows = {{"999.1.1.1", true, {}}, {"0.0.0.0", true, {}}, {"255.255.255.255", true, {}},
                {"000.000.000.000", true, {}}};
        rows += noHost;
        rows += sameValue;
        if (hasSelf && hasMask && ~mask > 1)
            rows << Row{dotted(self & mask), true, {}} << Row{dotted(self | ~mask), true, {}};
        break;
    case MaskClass:
        rows = {{"255.255.255.256", true, {}}, {"255.0.255.0", true, {}}, {"0.0.0.0", true, {}}};
        rows += sameValue;
        break;
    case GatewayClass:
        rows = {{"999.1.1.1", true, {}}, {"255.255.255.255", true, {}}};
        rows += noHost;
        rows += sameValue;
        if (hasAddress && hasMask && ~mask > 1) {
            rows << Row{dotted(address & mask), true, {}} << Row{dotted(address | ~mask), true, {}}
                 << Row{dotted(address), true, {}};
        }
        break;
    case ServerClass:
        rows = {{"0.0.0.0", true, {}}, {"255.255.255.255", true, {}}, {"exa mple.com", true, {}},
                {"010.000.000.008", false, "10.0.0.8"},
                {" smtp.ex.com", false, "smtp.ex.com"}, {"smtp.ex.com\t", false, "smtp.ex.com"}};
        rows += noHost;
        break;
    case ServerAddressClass:
        // 0.0.0.0: no server.
        rows = {{"999.1.1.1", true, {}}, {"255.255.255.255", true, {}},
                {"0.0.0.0", false, "0.0.0.0"}, {"010.000.000.008", false, "10.0.0.8"},
                {"127.0.0.1\t", false, "127.0.0.1"}};
        rows += noHost;
        break;
    case HostClass:
        rows = {{" ddns.ex.com", false, "ddns.ex.com"}, {"ddns.ex.com ", false, "ddns.ex.com"}};
        rows += controls;
        break;
    case EmailClass:
        rows = {{" user@ex.com", false, "user@ex.com"}, {"user@ex.com\t", false, "user@ex.com"}};
        rows += controls;
        break;
    case TextClass:
        rows = controls;
        break;
    case NoClass:
        break;
    }
    return rows;
}

// What the device's record holds in the input's field: a text, or four bytes as an address.
QString heldBy(const QString &device, const Input &in)
{
    const RecordEdits::Field f = in.binding.fields.value(0);
    const int item = in.binding.item == RecordEdits::ShownItem
        ? in.owner->edits().shownItem(in.binding.paramId)
        : in.binding.item;
    const QByteArray record = PageRules::recordAt(
        KVSimFleet::instance()->device(device).currentImage(in.binding.paramId), item);
    if (in.binding.kind == RecordEdits::Kind::Address && f.width == 4) {
        const QByteArray b = record.mid(f.offset, 4);
        if (b.size() != 4)
            return QString();
        return dotted((quint32(quint8(b[0])) << 24) | (quint32(quint8(b[1])) << 16)
                      | (quint32(quint8(b[2])) << 8) | quint32(quint8(b[3])));
    }
    return ByteRecord::fromBytes(record).text(f.offset, f.width);
}

int sentCount(quint32 paramId)
{
    return callCount(QStringLiteral("SetParam"), QStringLiteral("param %1 ").arg(paramId));
}

QString visible(const QString &text)
{
    QString out;
    for (const QChar c : text)
        out += c.unicode() < 0x20 ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'))
                                  : QString(c);
    return out;
}

// By kind: inputs, values typed, verdicts other than the table's, values stored otherwise
// than shown and judged.
struct Counts
{
    int inputs = 0;
    int typed = 0;
    int wrongVerdicts = 0;
    int wrongStored = 0;
};

} // namespace

// Every text input of every page of every default-fleet device, found by its kind, driven with
// the one table of its kind: each value gets one verdict across all inputs of the kind (a
// refusal at the field, naming it, nothing sent; or taken), and a value taken is what the
// device holds and what the field shows after the Save, in its stored form (an address in its
// canonical form, a host or an e-mail address trimmed). Every address input takes what is
// typed key by key or pasted, as it is.
class tst_ValueVerdicts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_fleet.start()); }
    void cleanupTestCase()
    {
        for (auto it = m_counts.cbegin(); it != m_counts.cend(); ++it)
            qInfo("%s: %d inputs, %d values typed, %d verdicts otherwise than the table, "
                  "%d stored otherwise than judged",
                  qPrintable(it.key()), it->inputs, it->typed, it->wrongVerdicts,
                  it->wrongStored);
        qInfo("address inputs typed key by key and pasted: %d, changed what was put in: %d",
              m_addressInputs, m_addressChanged);
        m_fleet.fixture.stop();
    }
    void init() { m_fleet.fixture.reset(); }
    void cleanup() { m_fleet.restore(); }

    void oneVerdictPerValue_data();
    void oneVerdictPerValue();
    void addressInputsTakeWhatIsTypedOrPasted_data() { oneVerdictPerValue_data(); }
    void addressInputsTakeWhatIsTypedOrPasted();

private:
    RecordSweep::Fleet m_fleet;
    QMap<QString, Counts> m_counts;
    int m_addressInputs = 0;
    int m_addressChanged = 0;
};

void tst_ValueVerdicts::oneVerdictPerValue_data()
{
    QTest::addColumn<QString>("device");
    for (const QString &name : std::as_const(m_fleet.devices))
        QTest::newRow(qPrintable(name)) << name;
}

void tst_ValueVerdicts::oneVerdictPerValue()
{
    QFETCH(QString, device);
    KVSimFleet *fleet = KVSimFleet::instance();
    const Records stored = m_fleet.keep(device);
    RemoteSetWidget *frame = m_fleet.fixture.open(device);
    QStringList problems;
    for (int index = 0; index < RemoteSetWidget::PageCount; ++index) {
        ParamDlg *page = ConfigPageFixture::openSavablePage(frame, index);
        if (!page)
            continue;
        const auto reset = [&] {
            fleet->editDevice(device, [&stored](KVSimDevice &d) {
                d.setAllCurrentImages(stored);
            });
            frame->brush();
        };
        const int count = int(inputsOf(page).size());
        for (int n = 0; n < count; ++n) {
            reset();
            QList<Input> now = inputsOf(page);
            if (n >= now.size())
                break;
            const Input first = now.at(n);
            const QString label = FieldLabel::of(first.binding.input);
            const QString at = QStringLiteral("page %1, \"%2\" (%3, param %4 at %5)")
                                   .arg(index).arg(label).arg(className(first.kind))
                                   .arg(first.binding.paramId)
                                   .arg(first.binding.fields.value(0).offset);
            Counts &counts = m_counts[className(first.kind)];
            ++counts.inputs;
            const QList<Row> rows = tableFor(first);
            for (const Row &row : rows) {
                now = inputsOf(page);
                if (n >= now.size())
                    break;
                const Input in = now.at(n);
                auto *edit = qobject_cast<QLineEdit *>(in.binding.input.data());
                auto *twin = qobject_cast<QLineEdit *>(in.owner->edits().twinOf(edit));
                const QString shownBefore = edit->text();
                typeInto(edit, row.typed);
                if (twin)
                    typeInto(twin, row.typed);
                const int before = sentCount(in.binding.paramId);
                m_fleet.fixture.questions.clear();
                frame->paramSetSlot();
                QCoreApplication::processEvents();
                ++counts.typed;
                const bool sent = sentCount(in.binding.paramId) != before;
                const QString status = frame->statusText();
                const FieldHint *hint = FieldHint::shownIn(edit->window());
                // A value typed twice (a password and its confirmation) is refused at either.
                const bool refusedHere = !sent && hint
                    && (hint->field() == edit || (twin && hint->field() == twin))
                    && m_fleet.fixture.questions.isEmpty() && !status.isEmpty();
                const QString what = at + QStringLiteral(", \"%1\": ").arg(visible(row.typed));
                if (row.refused && !refusedHere) {
                    ++counts.wrongVerdicts;
                    problems << what + (sent ? QStringLiteral("sent")
                                             : !m_fleet.fixture.questions.isEmpty()
                                             ? QStringLiteral("refused in a pop-up")
                                             : QStringLiteral("not refused at the field (%1)")
                                                   .arg(status));
                } else if (!row.refused && refusedHere) {
                    ++counts.wrongVerdicts;
                    problems << what + QStringLiteral("refused (%1)").arg(status);
                } else if (!row.refused) {
                    // Taken: the field shows, and the device holds, the value as stored.
                    const QString held = heldBy(device, in);
                    if (edit->text() != row.stored || held != row.stored) {
                        ++counts.wrongStored;
                        problems << what + QStringLiteral("the field shows \"%1\", the device "
                                                          "holds \"%2\"")
                                               .arg(visible(edit->text()), visible(held));
                    }
                }
                if (sent) {
                    reset();
                } else {
                    // Typed back, as the operator does after a refusal: the next value and the
                    // next input start from the page as read.
                    typeInto(edit, shownBefore);
                    if (twin)
                        typeInto(twin, shownBefore);
                }
            }
        }
        reset();
    }
    m_fleet.fixture.dialog.reset();
    for (const QString &p : std::as_const(problems))
        qInfo("%s", qPrintable(p));
    QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("%1 problems").arg(problems.size())));
}

void tst_ValueVerdicts::addressInputsTakeWhatIsTypedOrPasted()
{
    QFETCH(QString, device);
    RemoteSetWidget *frame = m_fleet.fixture.open(device);
    QStringList problems;
    const QStringList texts = {QStringLiteral("999.1.1.1"), QStringLiteral("01.2.3.4"),
                               QStringLiteral("010.000.000.008"), QStringLiteral("1.2.3.4 ")};
    for (int index = 0; index < RemoteSetWidget::PageCount; ++index) {
        ParamDlg *page = ConfigPageFixture::openSavablePage(frame, index);
        if (!page)
            continue;
        for (const Input &in : inputsOf(page)) {
            if (in.kind != AddressClass && in.kind != DeviceClass && in.kind != MaskClass
                && in.kind != GatewayClass && in.kind != ServerClass
                && in.kind != ServerAddressClass)
                continue;
            auto *edit = qobject_cast<QLineEdit *>(in.binding.input.data());
            ++m_addressInputs;
            bool changed = false;
            for (const QString &text : texts) {
                // Key by key, into an emptied field.
                edit->setFocus();
                edit->selectAll();
                edit->del();
                QTest::keyClicks(edit, text);
                QString typed = edit->text();
                // Pasted over what it held, from the clipboard and as a drop inserts it.
                edit->selectAll();
                QGuiApplication::clipboard()->setText(text);
                QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
                const QString pasted = edit->text();
                edit->selectAll();
                edit->insert(text);
                const QString inserted = edit->text();
                if (typed != text || pasted != text || inserted != text) {
                    changed = true;
                    problems << QStringLiteral("page %1, \"%2\": \"%3\" typed as \"%4\", pasted "
                                               "as \"%5\", inserted as \"%6\"")
                                    .arg(index).arg(FieldLabel::of(edit), text, typed, pasted,
                                         inserted);
                }
            }
            m_addressChanged += changed;
        }
        frame->brush();
    }
    m_fleet.fixture.dialog.reset();
    for (const QString &p : std::as_const(problems))
        qInfo("%s", qPrintable(p));
    QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("%1 problems").arg(problems.size())));
}

int main(int argc, char **argv)
{
    prepareHome(QStringLiteral("vexacfgverdicts"));
    QApplication app(argc, argv);
    tst_ValueVerdicts tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_valueverdicts.moc"
