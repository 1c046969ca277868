#include "ConfigPageFixture.h"
#include "FieldHint.h"
#include "FieldLabel.h"
#include "InputSweep.h"
#include "RecordEdits.h"
#include "RecordSweep.h"
#include "ValueInput.h"
#include "ValueLabels.h"
#include "ValueRules.h"

#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QtTest>

using namespace ConfigTestEnv;
using namespace RecordSweep;
using ValueRules::Kind;

namespace {

// The English texts by id: the pages show numbered texts ("t176"), and what an input holds is
// told by the words of its label.
const QHash<int, QString> &englishTexts()
{
    static const QHash<int, QString> texts = [] {
        QHash<int, QString> map;
        QFile file(QStringLiteral(VEXA_SOURCE_DIR "/resources/install/Language/ENU.xml"));
        if (!file.open(QIODevice::ReadOnly))
            return map;
        QXmlStreamReader xml(&file);
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement
                && xml.name() == QLatin1String("string")) {
                const int id = xml.attributes().value(QLatin1String("id")).toInt();
                map.insert(id, xml.readElementText());
            }
        }
        return map;
    }();
    return texts;
}

QString englishLabel(const QWidget *input)
{
    static const QRegularExpression numbered(QStringLiteral("^t(\\d+)$"));
    const QString label = FieldLabel::of(input);
    const QRegularExpressionMatch m = numbered.match(label);
    return m.hasMatch() ? englishTexts().value(m.captured(1).toInt()) : label;
}

QString kindName(Kind kind)
{
    switch (kind) {
    case Kind::None: return QStringLiteral("none");
    case Kind::Address: return QStringLiteral("address");
    case Kind::Mask: return QStringLiteral("mask");
    case Kind::Gateway: return QStringLiteral("gateway");
    case Kind::Port: return QStringLiteral("port");
    case Kind::Email: return QStringLiteral("e-mail");
    case Kind::Host: return QStringLiteral("host");
    case Kind::HostOrAddress: return QStringLiteral("host or address");
    case Kind::DeviceAddress: return QStringLiteral("device address");
    case Kind::ServerAddress: return QStringLiteral("server address");
    }
    return QString();
}

// Hostile and plain strings for an input of the kind.
QStringList tableFor(Kind kind)
{
    const QStringList addresses = {
        QStringLiteral("300.1.1.1"), QStringLiteral("999.1.1.1"), QStringLiteral("1.2.3"),
        QStringLiteral("1.2.3.4.5"), QStringLiteral("1..2.3"), QStringLiteral("+1.2.3.4"),
        QStringLiteral("1.2.3.-4"), QStringLiteral("1.2.3.0004"), QStringLiteral("a.b.c.d"),
        QStringLiteral(""), QStringLiteral("192.168.1.20"), QStringLiteral("010.001.002.003"),
        QStringLiteral("255.255.255.255")};
    switch (kind) {
    case Kind::Address:
    case Kind::DeviceAddress:
    case Kind::ServerAddress:
    case Kind::Gateway:
        return addresses + QStringList{QStringLiteral("192.168.1.1"), QStringLiteral("10.0.0.1")};
    case Kind::Mask:
        return {QStringLiteral("255.255.0.255"), QStringLiteral("255.0.255.0"),
                QStringLiteral("0.0.0.0"), QStringLiteral("255.255.255.256"),
                QStringLiteral("255.255.255.0"), QStringLiteral("255.255.255.255"),
                QStringLiteral("128.0.0.0"), QStringLiteral("255.255.254.0")};
    case Kind::Port:
        return {QStringLiteral("0"), QStringLiteral("65536"), QStringLiteral("99999"),
                QStringLiteral("-1"), QStringLiteral("+80"), QStringLiteral("8 0"),
                QStringLiteral("0x50"), QStringLiteral(""), QStringLiteral("80.5"),
                QString::fromUtf8("\xef\xbc\x98\xef\xbc\x90"), QStringLiteral("1"),
                QStringLiteral("65535"), QStringLiteral("8080")};
    case Kind::Email:
        return {QStringLiteral("not an address"), QStringLiteral("a@b"),
                QStringLiteral("@example.com"), QStringLiteral("user@"),
                QStringLiteral("us er@example.com"), QStringLiteral("user@@example.com"),
                QStringLiteral("user@exa_mple.com"), QStringLiteral("user@example.com"),
                QStringLiteral("first.last@mail.example.org")};
    case Kind::Host:
    case Kind::HostOrAddress:
        return {QStringLiteral("-bad.example.com"), QStringLiteral("bad-.example.com"),
                QStringLiteral("a..b"), QStringLiteral("300.1.1.1"),
                QStringLiteral("exa mple.com"), QStringLiteral("smtp_1.example.com"),
                QStringLiteral("smtp.example.com"), QStringLiteral("mail-2.example.net"),
                QStringLiteral("192.168.1.30")};
    case Kind::None:
        break;
    }
    return {};
}

// Addresses no device, gateway or server holds: multicast, reserved and the broadcast address.
const QStringList &noHostAddresses()
{
    static const QStringList list = {QStringLiteral("224.0.0.1"),
                                     QStringLiteral("239.255.255.250"),
                                     QStringLiteral("240.0.0.1"),
                                     QStringLiteral("255.255.255.255")};
    return list;
}

// What the input holds as a host's address, by its mark and the words of its label: a
// device's own address, its gateway, or a server it reaches (DNS, trap receiver); empty when
// none of them.
QString hostRole(const QWidget *input, const QString &label)
{
    if (ValueInput::kindOf(input) == Kind::DeviceAddress)
        return QStringLiteral("device");
    const auto has = [&label](const char *pattern) {
        return label.contains(QRegularExpression(QString::fromLatin1(pattern),
                                                 QRegularExpression::CaseInsensitiveOption));
    };
    if (has("password|user|name of|account|port"))
        return QString();
    if (has("gateway"))
        return QStringLiteral("gateway");
    if (has("\\bDNS\\b|trap"))
        return QStringLiteral("server");
    return QString();
}

// A host name of exactly `length` characters: labels of at most 60 letters between dots.
QString hostOfLength(int length)
{
    QString host;
    while (host.size() < length) {
        if (!host.isEmpty())
            host += QLatin1Char('.');
        host += QString(qMin(60, qMax(1, length - int(host.size()))), QLatin1Char('h'));
    }
    return host;
}

struct Marked
{
    ParamDlg *owner = nullptr;
    RecordEdits::Binding binding;
};

QList<Marked> boundLines(ParamDlg *page)
{
    QList<Marked> list;
    for (ParamDlg *owner : InputSweep::pagesOf(page)) {
        for (const RecordEdits::Binding &b : owner->edits().bindings()) {
            auto *edit = qobject_cast<QLineEdit *>(b.input.data());
            if (edit && !edit->isReadOnly() && InputSweep::reachable(edit, page)
                && !deviceOwned(b.paramId, b.fields.value(0).offset))
                list.append({owner, b});
        }
    }
    return list;
}

// The text the kind's rule answers for the input as it stands: 0 or a text id. A gateway is
// checked against the address and mask marked beside it on its page.
int expectedRefusal(const Marked &m, Kind kind)
{
    const QString text = ValueInput::textOf(m.binding.input);
    // A host name or an e-mail address past its field's room would be cut to another: it is
    // refused whole ("The field holds at most %1 characters.").
    if ((kind == Kind::Host || kind == Kind::HostOrAddress || kind == Kind::Email)
        && ValueRules::refusal(kind, text) == 0 && m.binding.byteLimit >= 0
        && ValueRules::storedText(kind, text).toUtf8().size() > m.binding.byteLimit)
        return 5554;
    if (kind != Kind::Gateway && kind != Kind::DeviceAddress)
        return ValueRules::refusal(kind, text);
    // Its address is the device's own, else the nearest bound before it (not a DNS server
    // after it); its mask the page's one mask.
    QString address, device, mask;
    bool haveAddress = false, haveDevice = false, passed = false;
    int masks = 0;
    for (const RecordEdits::Binding &o : m.owner->edits().bindings()) {
        if (o.input == m.binding.input)
            passed = true;
        if (o.paramId != m.binding.paramId || o.item != m.binding.item)
            continue;
        if (ValueInput::kindOf(o.input) == Kind::DeviceAddress) {
            device = ValueInput::textOf(o.input);
            haveDevice = true;
        }
        if (!passed && ValueInput::kindOf(o.input) == Kind::Address) {
            address = ValueInput::textOf(o.input);
            haveAddress = true;
        }
        if (ValueInput::kindOf(o.input) == Kind::Mask && ++masks)
            mask = ValueInput::textOf(o.input);
    }
    if (kind == Kind::DeviceAddress)
        return ValueRules::deviceAddressRefusal(text, masks == 1 ? mask : QString());
    if (const int form = ValueRules::refusal(Kind::Gateway, text))
        return form;
    if (haveDevice) {
        address = device;
        haveAddress = true;
    }
    return haveAddress && masks == 1 ? ValueRules::gatewayRefusal(text, address, mask) : 0;
}

int sentCount(quint32 paramId)
{
    return callCount(QStringLiteral("SetParam"), QStringLiteral("param %1 ").arg(paramId));
}

} // namespace

// Every text input of every page of every default-fleet device whose label names an address,
// mask, gateway, port, e-mail address or server follows the rule of that kind; a table of
// hostile and plain strings typed into each is refused, in the status line naming the field,
// with nothing sent, exactly where the kind's rule refuses it.
class tst_ValueInputs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(!englishTexts().isEmpty());
        QVERIFY(m_fleet.start());
    }
    void cleanupTestCase()
    {
        for (auto it = m_counts.cbegin(); it != m_counts.cend(); ++it)
            qInfo("%s: %d inputs, %d strings typed, %d answered otherwise than the rule",
                  qPrintable(it.key()), it.value()[0], it.value()[1], it.value()[2]);
        for (auto it = m_noHost.cbegin(); it != m_noHost.cend(); ++it)
            qInfo("%s addresses: %d inputs, %d typed no host's address, %d of them sent",
                  qPrintable(it.key()), it.value()[0], it.value()[1], it.value()[2]);
        qInfo("host names past their field: %d inputs, %d cut or sent", m_hostRooms[0],
              m_hostRooms[1]);
        m_fleet.fixture.stop();
    }
    void init() { m_fleet.fixture.reset(); }
    void cleanup() { m_fleet.restore(); }

    void everyInputFollowsItsKind_data();
    void everyInputFollowsItsKind();

private:
    RecordSweep::Fleet m_fleet;
    // By kind: inputs, strings typed, wrong answers.
    QMap<QString, std::array<int, 3>> m_counts;
    // By role (device, gateway, server): inputs, addresses no host holds typed, sent.
    QMap<QString, std::array<int, 3>> m_noHost;
    // Host inputs given a name past their room, and those that cut or sent it.
    std::array<int, 2> m_hostRooms = {0, 0};
};

void tst_ValueInputs::everyInputFollowsItsKind_data()
{
    QTest::addColumn<QString>("device");
    for (const QString &name : std::as_const(m_fleet.devices))
        QTest::newRow(qPrintable(name)) << name;
}

void tst_ValueInputs::everyInputFollowsItsKind()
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
        const QList<Marked> lines = boundLines(page);
        for (int n = 0; n < lines.size(); ++n) {
            const Marked &m = lines.at(n);
            const QString label = englishLabel(m.binding.input);
            const QList<Kind> kinds = ValueLabels::kindsByLabel(label);
            const QString at = QStringLiteral("page %1, \"%2\" (param %3 at %4)").arg(index)
                                   .arg(label).arg(m.binding.paramId)
                                   .arg(m.binding.fields.value(0).offset);
            const Kind marked = ValueInput::kindOf(m.binding.input);
            if (!kinds.isEmpty() && !kinds.contains(marked))
                problems << at + QStringLiteral(": follows %1, its label names %2")
                                     .arg(kindName(marked), kindName(kinds.first()));
            // The rule the input must answer as: its own, or the one its label names.
            const Kind kind = marked != Kind::None ? marked
                : kinds.isEmpty()                  ? Kind::None
                                                   : kinds.first();
            if (kind == Kind::None)
                continue;
            std::array<int, 3> &count = m_counts[kindName(kind)];
            ++count[0];
            const QString role = hostRole(m.binding.input, label);
            QStringList typedTable = tableFor(kind);
            if (!role.isEmpty()) {
                ++m_noHost[role][0];
                typedTable += noHostAddresses();
            }
            reset();
            for (const QString &typed : std::as_const(typedTable)) {
                const QList<Marked> now = boundLines(page);
                if (n >= now.size())
                    break;
                auto *edit = qobject_cast<QLineEdit *>(now.at(n).binding.input.data());
                typeInto(edit, typed);
                // Typed back to what the device holds, the value goes back as it came.
                if (now.at(n).owner->edits().showsAsRead(edit))
                    continue;
                const int expected = expectedRefusal(now.at(n), kind);
                // No device, gateway or server holds it, whatever the input's mark says.
                const bool noHost = !role.isEmpty() && noHostAddresses().contains(typed);
                const int before = sentCount(m.binding.paramId);
                m_fleet.fixture.questions.clear();
                frame->paramSetSlot();
                QCoreApplication::processEvents();
                ++count[1];
                const bool sent = sentCount(m.binding.paramId) != before;
                const QString status = frame->statusText();
                const QString reason = kind == Kind::Port
                    ? QStringLiteral("t4571")
                    : QStringLiteral("t%1").arg(expected);
                QString wrong;
                if (noHost) {
                    ++m_noHost[role][1];
                    m_noHost[role][2] += sent ? 1 : 0;
                }
                if (noHost && (expected == 0 || sent))
                    wrong = QStringLiteral("%1 as a %2's address, which no host holds")
                                .arg(sent ? QStringLiteral("sent") : QStringLiteral("taken"),
                                     role);
                else if (expected != 0 && sent)
                    wrong = QStringLiteral("sent");
                else if (expected != 0 && !status.endsWith(reason))
                    wrong = QStringLiteral("not refused for its kind (status \"%1\")").arg(status);
                else if (expected != 0 && !status.startsWith(FieldLabel::of(edit)))
                    wrong = QStringLiteral("\"%1\" names no field").arg(status);
                else if (expected != 0 && !FieldHint::shownIn(edit->window()))
                    wrong = QStringLiteral("no hint at the field");
                else if (expected == 0 && status.contains(QStringLiteral(": t"))
                         && FieldHint::shownIn(edit->window())
                         && FieldHint::shownIn(edit->window())->field() == edit)
                    wrong = QStringLiteral("refused (status \"%1\")").arg(status);
                if (!wrong.isEmpty()) {
                    ++count[2];
                    problems << at + QStringLiteral(", \"%1\": %2").arg(typed, wrong);
                }
                if (sent)
                    reset();
            }
            reset();
            // A host name one character past the field's room is refused whole, never cut to
            // another name and sent; one that fills the room is taken.
            const int room = m.binding.byteLimit;
            if ((kind == Kind::Host || kind == Kind::HostOrAddress) && room > 1 && room < 250) {
                ++m_hostRooms[0];
                for (const int length : {room + 1, room}) {
                    const QList<Marked> now = boundLines(page);
                    if (n >= now.size())
                        break;
                    auto *edit = qobject_cast<QLineEdit *>(now.at(n).binding.input.data());
                    const QString typed = hostOfLength(length);
                    typeInto(edit, typed);
                    const int before = sentCount(m.binding.paramId);
                    m_fleet.fixture.questions.clear();
                    frame->paramSetSlot();
                    QCoreApplication::processEvents();
                    const bool sent = sentCount(m.binding.paramId) != before;
                    if (length > room && (sent || edit->text() != typed)) {
                        ++m_hostRooms[1];
                        problems << at + QStringLiteral(", a host of %1 in a room of %2: %3")
                                             .arg(length).arg(room)
                                             .arg(sent ? QStringLiteral("sent")
                                                       : QStringLiteral("cut"));
                    }
                    if (length == room && !sent)
                        problems << at + QStringLiteral(", a host filling its room of %1: not "
                                                        "sent (status \"%2\")")
                                             .arg(room).arg(frame->statusText());
                    reset();
                }
            }
        }
    }
    m_fleet.fixture.dialog.reset();
    for (const QString &p : std::as_const(problems))
        qInfo("%s", qPrintable(p));
    QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("%1 problems").arg(problems.size())));
}

int main(int argc, char **argv)
{
    prepareHome(QStringLiteral("vexacfgvalues"));
    QApplication app(argc, argv);
    tst_ValueInputs tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_valueinputs.moc"
