#include "DevicesTestEnv.h"

#include "FieldHint.h"
#include "FieldLabel.h"
#include "KVDeviceInput.h"
#include "ValueInput.h"
#include "ValueRules.h"
#include "LanguageTable.h"
#include "NumberText.h"
#include "Widget_ChangePwd.h"
#include "Widget_Device_Add.h"
#include "ByteRecord.h"
#include "CheckCurrentPassword.h"
#include "FoundDeviceInfo.h"
#include "IPCAdd.h"
#include "IPCEdit.h"
#include "IpChannelResult.h"
#include "IpChannelRules.h"
#include "KVNetworkChange.h"
#include "TypedText.h"
#include "IPCAddQuick.h"
#include "Widget_Check_Password.h"
#include "ValueLabels.h"
#include "Widget_Device_Online.h"
#include "widget_device_modify.h"
#include "WidgetGeometry.h"

#include <QComboBox>
#include <QDirIterator>
#include <QDialog>
#include <QFile>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QSignalSpy>

namespace {
// The result of an add dialog run by its Add button: the device, or null with the dialog open.
std::unique_ptr<KVDevice> accept(Widget_Device_Add &dialog)
{
    QSignalSpy done(&dialog, &Widget_DialogBase::doneRequest);
    dialog.addButton()->click();
    if (done.isEmpty())
        return nullptr;
    return std::unique_ptr<KVDevice>(qobject_cast<KVDevice *>(done.first().at(1).value<QObject *>()));
}
// Pieces of hostile text: characters of one to four bytes, a letter with its marks, joined
// emoji, a flag, right-to-left marks, and the halves of a broken pair.
const QStringList kHostilePieces = {
    QStringLiteral("a"), QStringLiteral("\u4e2d"), QStringLiteral("\U0001F600"),
    QStringLiteral("e\u0301"), QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"),
    QStringLiteral("\U0001F1EB\U0001F1F7"), QStringLiteral("\u200F"), QStringLiteral("\u202E"),
    QStringLiteral("\u05E9\u05DC"), QString(QChar(0xD83D)), QString(QChar(0xDE00)),
    QString(QChar(0xFFFD)),
};

QString readSource(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Every dialog of the client that makes a line edit, found in the sources: each class that
// derives, directly or through another, from a dialog's base and whose own header or source
// makes a line edit (the toolkit's or one derived from it). The pages, under the configuration
// dialog, are the page walk's.
QStringList dialogsMakingLineEdits()
{
    static const QRegularExpression declaration(
        QStringLiteral("\\bclass\\s+(\\w+)\\s*(?:final\\s*)?:\\s*([^{;]+)\\{"));
    static const QRegularExpression made(QStringLiteral("\\bnew\\s+(\\w+)\\s*[({;]"));
    QMap<QString, QStringList> basesOf;
    QMap<QString, QString> headerOf;
    QDirIterator it(QStringLiteral(VEXA_SOURCE_DIR "/src"), {QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        auto m = declaration.globalMatch(readSource(path));
        while (m.hasNext()) {
            const QRegularExpressionMatch one = m.next();
            QStringList bases;
            for (QString base : one.captured(2).split(QLatin1Char(','))) {
                static const QRegularExpression access(
                    QStringLiteral("\\b(public|protected|private|virtual)\\b"));
                base.remove(access);
                bases << base.trimmed();
            }
            basesOf.insert(one.captured(1), bases);
            headerOf.insert(one.captured(1), path);
        }
    }
    // Whether the class comes, through its bases, from one of `roots`.
    std::function<bool(const QString &, const QStringList &, int)> from =
        [&](const QString &name, const QStringList &roots, int depth) {
            if (roots.contains(name))
                return true;
            if (depth > 16)
                return false;
            for (const QString &base : basesOf.value(name)) {
                if (from(base, roots, depth + 1))
                    return true;
            }
            return false;
        };
    const QStringList dialogRoots = {QStringLiteral("Widget_DialogBase"),
                                     QStringLiteral("Dialog_Base"), QStringLiteral("QDialog")};
    const QStringList lineRoots = {QStringLiteral("QLineEdit")};
    QStringList found;
    for (auto c = headerOf.cbegin(); c != headerOf.cend(); ++c) {
        if (!from(c.key(), dialogRoots, 0) || from(c.key(), {QStringLiteral("ParamDlg")}, 0))
            continue;
        QString header = c.value();
        const QString sources = readSource(header)
            + readSource(header.replace(QRegularExpression(QStringLiteral("\\.h$")),
                                        QStringLiteral(".cpp")));
        auto m = made.globalMatch(sources);
        while (m.hasNext()) {
            const QString type = m.next().captured(1);
            if (type == QLatin1String("QLineEdit") || from(type, lineRoots, 0)) {
                found << c.key();
                break;
            }
        }
    }
    return found;
}

// The dialogs whose text reaches a device, each made anew by its maker: the walks open every
// one the sources make line edits in (dialogsMakingLineEdits), or name it the client's own.
QList<QPair<QString, std::function<QWidget *()>>> deviceDialogMakers(KVDevice *device,
                                                                     FoundDeviceInfo *dhcp)
{
    dhcp->ip = QStringLiteral("10.0.0.9");
    // The address is typed only where the device takes a fixed one.
    dhcp->addressMode = 2;
    return {
        {QStringLiteral("add device"), [] { return new Widget_Device_Add(nullptr); }},
        {QStringLiteral("edit device"), [device] { return new Widget_Device_Add(device); }},
        {QStringLiteral("default password"), [device] { return new Widget_ChangePwd(device); }},
        {QStringLiteral("network change"),
         [dhcp] { return new widget_device_modify(nullptr, dhcp); }},
        {QStringLiteral("device search"), [] { return new Widget_Device_Online(0); }},
        {QStringLiteral("current password"), [] { return new CheckCurrentPassword; }},
        {QStringLiteral("maintenance password"),
         [] { return new Widget_Check_Password(QStringLiteral("x")); }},
        {QStringLiteral("ip channel add"), [] { return new IPCAdd; }},
        {QStringLiteral("ip channel quick add"), [] { return new IPCAddQuick(nullptr, nullptr); }},
        {QStringLiteral("ip channel edit"),
         [] { return new IPCEdit(ByteRecord(IpChannel::RecordSize)); }},
    };
}

// The inputs of a dialog the operator can type into whose label names an address, a mask, a
// gateway, a port or an e-mail address, and that follow no rule of that kind: the mark
// (ValueInput::mark) is what ValueInput::accept and each dialog's refusal judge an input by,
// so an input without it is a door past the kind's rule. `judged` counts the inputs whose
// label names a kind.
QStringList unjudgedValueInputs(const QWidget *dialog, int *judged)
{
    QStringList out;
    for (const QLineEdit *edit : dialog->findChildren<QLineEdit *>()) {
        if (edit->isReadOnly() || !edit->isEnabled() || edit->isHidden())
            continue;
        const QString label = FieldLabel::of(edit);
        const QList<ValueRules::Kind> kinds = ValueLabels::kindsByLabel(label);
        if (kinds.isEmpty())
            continue;
        ++*judged;
        const ValueRules::Kind marked = ValueInput::kindOf(edit);
        if (!kinds.contains(marked))
            out << QStringLiteral("\"%1\": follows kind %2, its label names kind %3")
                       .arg(label)
                       .arg(int(marked))
                       .arg(int(kinds.first()));
    }
    return out;
}

// The dialogs whose text stays in the client (its own accounts, maps, groups, files): none of
// it reaches a device's field.
const QStringList kClientOwnDialogs = {
    QStringLiteral("Widget_Account_AddSupper"), QStringLiteral("Widget_Account_Add"),
    QStringLiteral("Widget_Account_NewPassword"), QStringLiteral("Widget_Account_Login"),
    QStringLiteral("Widget_Account_Lock"), QStringLiteral("Widget_AddEmap"),
    QStringLiteral("Widget_emap_modify_object"), QStringLiteral("Widget_emap_addHotRegion"),
    QStringLiteral("Widget_Device_Group_Input"),
};

QString units(const QString &text)
{
    QStringList out;
    for (const QChar c : text)
        out << QString::number(c.unicode(), 16);
    return out.join(QLatin1Char(' '));
}

bool onWholeCharacter(const QString &text, int at)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.setPosition(at);
    return at == 0 || at == text.size() || finder.isAtBoundary();
}
} // namespace

class TestDeviceDialogs : public QObject
{
    Q_OBJECT

private slots:
    void idTypesFollowTheAddressForm_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("type");
        QTest::newRow("ip") << "192.168.1.10" << 0;
        QTest::newRow("domain") << "gate.example.com" << 0;
        QTest::newRow("sn") << "sn123" << 1;
        QTest::newRow("SN upper") << "SN12345" << 2;
        QTest::newRow("ai") << "AI1234" << 3;
        QTest::newRow("cha 19") << "cha" + QString(16, '1') << 5;
        QTest::newRow("cha 20") << "cha" + QString(17, '1') << 2;
        QTest::newRow("kvv") << "kvv0123" << 7;
        QTest::newRow("kvv 20") << "KVV" + QString(17, '2') << 2;
        QTest::newRow("kvhs lower") << "kvhs0123" << 2;
        QTest::newRow("KVHS") << "KVHS0123" << 8;
        QTest::newRow("plqt") << "plqt9" << 6;
        QTest::newRow("mrdn long") << "MRDN9" + QString(40, '9') << 6;
        QTest::newRow("other") << "gate" << 2;
    }

    void idTypesFollowTheAddressForm()
    {
        QFETCH(QString, address);
        QFETCH(int, type);
        QCOMPARE(KVDeviceInput::idTypeOf(address), type);
    }

    void checksRunInOrderAndFocusTheField_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("batch");
        QTest::addColumn<int>("textId");
        QTest::addColumn<QString>("field");
        QTest::newRow("no name") << "" << "" << "" << "" << false << 958 << "name";
        QTest::newRow("blank name") << "   " << "10.0.0.9" << "" << "" << false << 958 << "name";
        QTest::newRow("blank address") << "New" << "   " << "" << "" << false << 962 << "address";
        QTest::newRow("name taken") << "Gate" << "10.0.0.9" << "" << "" << false << 959 << "name";
        QTest::newRow("address taken") << "New" << " 10.0.0.1" << "80" << "" << false << 960
                                       << "address";
        QTest::newRow("no port") << "New" << "10.0.0.9" << "" << "" << false << 963 << "port";
        // Addresses and ports by the rules every dialog follows; a port in the words of every
        // number out of its range.
        QTest::newRow("address 999.1.1.1") << "New" << "999.1.1.1" << "80" << "" << false
                                           << 1777 << "address";
        QTest::newRow("address 1.2.3") << "New" << "1.2.3" << "80" << "" << false << 1777
                                       << "address";
        QTest::newRow("host a..b") << "New" << "a..b" << "80" << "" << false << 5424
                                   << "address";
        QTest::newRow("port 0") << "New" << "10.0.0.9" << "0" << "" << false << 4571 << "port";
        QTest::newRow("port 70000") << "New" << "10.0.0.9" << "70000" << "" << false << 4571
                                    << "port";
        QTest::newRow("port +80") << "New" << "cam.example.com" << "+80" << "" << false << 4571
                                  << "port";
        QTest::newRow("host and port taken") << "New" << "cam.example.com" << "8000" << ""
                                             << false << 964 << "user";
        QTest::newRow("P2P needs none") << "New" << "kvv0123" << "" << "" << false << 964
                                        << "user";
        QTest::newRow("batch") << "" << "" << "" << "" << true << 964 << "user";
        QTest::newRow("all good") << "New" << "sn123" << "" << "admin" << false << 0 << "";
    }

    void checksRunInOrderAndFocusTheField()
    {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(QString, port);
        QFETCH(QString, user);
        QFETCH(bool, batch);
        QFETCH(int, textId);
        QFETCH(QString, field);
        DevicesTestEnv env;
        auto *gate = new KVDevice;
        gate->Name = "Gate";
        gate->Address = "10.0.0.1";
        gate->Port = 80;
        QCOMPARE(env.devices()->addDevice(gate, false), 0);

        Widget_Device_Add dialog(nullptr, nullptr, batch ? 1 : 0);
        dialog.show();
        dialog.nameEdit()->setText(name);
        dialog.addressEdit()->setText(address);
        dialog.portEdit()->setText(port);
        dialog.userEdit()->setText(user);
        std::unique_ptr<KVDevice> result = accept(dialog);
        QCOMPARE(dialog.lastErrorTextId(), textId);
        QCOMPARE(bool(result), textId == 0);
        const QHash<QString, QWidget *> fields{{"name", dialog.nameEdit()},
                                               {"address", dialog.addressEdit()},
                                               {"port", dialog.portEdit()},
                                               {"user", dialog.userEdit()}};
        if (textId == 0)
            return;
        QCOMPARE(dialog.focusWidget(), fields.value(field));
        // The hint says why beside the refused field and hides none of the others.
        const FieldHint *hint = FieldHint::shownIn(&dialog);
        QVERIFY(hint);
        QCOMPARE(hint->field(), fields.value(field));
        const QStringList hidden = WidgetGeometry::controlsUnderHint(hint, hint->field());
        QVERIFY2(hidden.isEmpty(), qPrintable(hidden.join(QLatin1Char('\n'))));
    }

    void resultCarriesTheCleanedInput()
    {
        DevicesTestEnv env;
        Widget_Device_Add dialog(nullptr);
        dialog.nameEdit()->setText(" Gate ");
        dialog.addressEdit()->setText(" 192.168. 1.10 ");
        // A number past the port's range is taken whole and refused, never cut to another.
        QTest::keyClicks(dialog.portEdit(), "65536");
        QCOMPARE(dialog.portEdit()->text(), QString("65536"));
        dialog.userEdit()->setText("admin");
        dialog.setChannelCount(8);
        QVERIFY(!accept(dialog));
        QCOMPARE(dialog.lastErrorTextId(), 4571);
        dialog.portEdit()->setText("6553");
        std::unique_ptr<KVDevice> d = accept(dialog);
        QVERIFY(d);
        // Stored as shown and judged: without the spaces around it.
        QCOMPARE(d->Name, QString("Gate"));
        QCOMPARE(d->Address, QString("192.168.1.10"));
        QCOMPARE(d->IDType, 0);
        QCOMPARE(int(d->Port), 6553);
        QCOMPARE(int(d->ChannelNum), 8);
        QCOMPARE(d->ID, qint64(-1));

        // A port typed for an "sn" address is not stored; Return runs the same checks.
        Widget_Device_Add sn(nullptr);
        sn.nameEdit()->setText("P2P");
        sn.addressEdit()->setText("sn123");
        sn.portEdit()->setText("9000");
        sn.userEdit()->setText("admin");
        QSignalSpy done(&sn, &Widget_DialogBase::doneRequest);
        QTest::keyClick(&sn, Qt::Key_Return);
        QCOMPARE(done.size(), 1);
        std::unique_ptr<QObject> own(done.first().at(1).value<QObject *>());
        auto *p2p = qobject_cast<KVDevice *>(own.get());
        QCOMPARE(p2p->IDType, 1);
        QCOMPARE(int(p2p->Port), 0);
    }

    // The address and the name as the registry stores and compares them: an address in its
    // canonical form (the form the device answers at, and the form "address taken" compares),
    // a name without the spaces around it; a device's address is never 0.0.0.0 nor
    // 255.255.255.255; a name holds no control or invisible character and says its limit.
    void addedDeviceIsStoredAsJudged_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("textId");
        QTest::addColumn<QString>("storedName");
        QTest::addColumn<QString>("storedAddress");
        QTest::newRow("leading zeros") << "New" << "010.000.000.009" << 0 << "New" << "10.0.0.9";
        QTest::newRow("leading zeros of a taken address") << "New" << "010.000.000.001" << 960
                                                          << "" << "";
        QTest::newRow("a tab after") << "New" << "1.2.3.4\t" << 0 << "New" << "1.2.3.4";
        QTest::newRow("no host") << "New" << "0.0.0.0" << 1777 << "" << "";
        QTest::newRow("everyone") << "New" << "255.255.255.255" << 1777 << "" << "";
        QTest::newRow("host name") << "New" << " cam.example.com " << 0 << "New"
                                   << "cam.example.com";
        QTest::newRow("spaces around the name") << " Cam 2 " << "10.0.0.9" << 0 << "Cam 2"
                                                << "10.0.0.9";
        QTest::newRow("a taken name with a space") << "Gate " << "10.0.0.9" << 959 << "" << "";
        QTest::newRow("NUL in the name") << QStringLiteral("ab") + QChar(0) + "cd" << "10.0.0.9"
                                         << 5530 << "" << "";
        QTest::newRow("zero width in the name") << QString::fromUtf8("Ga\xe2\x80\x8bte")
                                                << "10.0.0.9" << 5531 << "" << "";
        QTest::newRow("5000 characters") << QString(5000, QLatin1Char('n')) << "10.0.0.9"
                                         << 5533 << "" << "";
        QTest::newRow("64 characters") << QString(64, QLatin1Char('n')) << "10.0.0.9" << 0
                                       << QString(64, QLatin1Char('n')) << "10.0.0.9";
        // No device holds a multicast or reserved address; a loopback one is a device's.
        QTest::newRow("multicast") << "New" << "224.0.0.1" << 5543 << "" << "";
        QTest::newRow("multicast top") << "New" << "239.255.255.250" << 5543 << "" << "";
        QTest::newRow("reserved") << "New" << "240.0.0.1" << 5544 << "" << "";
        QTest::newRow("loopback") << "New" << "127.0.0.5" << 0 << "New" << "127.0.0.5";
        // The device-ID form (no dot) by the rule of the client's names, in the ID's words.
        QTest::newRow("ID with NUL") << "New" << QStringLiteral("kvv01") + QChar(0) + "x"
                                     << 5545 << "" << "";
        QTest::newRow("ID with a control") << "New" << QStringLiteral("kvv01\x01x") << 5545
                                           << "" << "";
        QTest::newRow("ID with a direction mark") << "New" << QString::fromUtf8("kvv01\u200Fx")
                                                  << 5546 << "" << "";
        QTest::newRow("ID of 5000") << "New" << QString(5000, QLatin1Char('k')) << 5548 << ""
                                    << "";
        QTest::newRow("ID of 64") << "New" << QString(64, QLatin1Char('k')) << 0 << "New"
                                  << QString(64, QLatin1Char('k'));
    }

    void addedDeviceIsStoredAsJudged()
    {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(int, textId);
        QFETCH(QString, storedName);
        QFETCH(QString, storedAddress);
        DevicesTestEnv env;
        auto *gate = new KVDevice;
        gate->Name = "Gate";
        gate->Address = "10.0.0.1";
        gate->Port = 80;
        QCOMPARE(env.devices()->addDevice(gate, false), 0);
        Widget_Device_Add dialog(nullptr);
        dialog.show();
        dialog.nameEdit()->setText(name);
        // Pasted, as the operator puts an address with a tab in.
        dialog.addressEdit()->setFocus();
        dialog.addressEdit()->insert(address);
        dialog.portEdit()->setText("80");
        dialog.userEdit()->setText("admin");
        std::unique_ptr<KVDevice> d = accept(dialog);
        QCOMPARE(dialog.lastErrorTextId(), textId);
        if (textId != 0) {
            QVERIFY(!d);
            // Refused at its field, in the words of the rule (the limit said).
            const FieldHint *hint = FieldHint::shownIn(&dialog);
            QVERIFY(hint);
            QCOMPARE(hint->field(), textId == 1777 || textId == 960 || textId >= 5543
                                        ? static_cast<QWidget *>(dialog.addressEdit())
                                        : static_cast<QWidget *>(dialog.nameEdit()));
            if (textId >= 5528 && textId <= 5534)
                QCOMPARE(hint->text(), ValueInput::nameReason(textId, 64));
            return;
        }
        QVERIFY(d);
        QCOMPARE(d->Name, storedName);
        QCOMPARE(d->Address, storedAddress);
        // The registry stores it as it is, and finds its address taken in any form.
        QCOMPARE(env.devices()->addDevice(d.release(), false), 0);
        QVERIFY(env.devices()->isAddressTaken(-1, storedAddress, 80));
        QVERIFY(env.devices()->isNameOrDeviceIdTaken(-1, QStringLiteral(" ") + storedName,
                                                     true));
    }

    // The user and the password go to the device as typed: NUL or another control character
    // in either is refused at its field, in the text rule's words, in the add, edit and batch
    // forms alike; any other text is handed over as it stands.
    void userAndPasswordRefuseControlCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("refused");
        QTest::newRow("NUL") << QStringLiteral("ab") + QChar(0) + QStringLiteral("cd") << true;
        QTest::newRow("NUL at the end") << QStringLiteral("admin") + QChar(0) << true;
        QTest::newRow("tab") << QStringLiteral("ad\tmin") << true;
        QTest::newRow("line feed") << QStringLiteral("admin\n") << true;
        QTest::newRow("escape") << QStringLiteral("\x1b[2J") << true;
        QTest::newRow("DEL") << QStringLiteral("a\x7f") << true;
        QTest::newRow("C1 control") << QStringLiteral("a") + QChar(0x9B) << true;
        QTest::newRow("spaces kept") << QStringLiteral(" ad min ") << false;
        QTest::newRow("letters of two writings") << QStringLiteral("\u05D0b\u0645") << false;
    }

    void userAndPasswordRefuseControlCharacters()
    {
        QFETCH(QString, text);
        QFETCH(bool, refused);
        DevicesTestEnv env;
        auto *gate = new KVDevice;
        gate->Name = "Gate";
        gate->Address = "10.0.0.1";
        gate->Port = 80;
        gate->User = "admin";
        QCOMPARE(env.devices()->addDevice(gate, false), 0);
        const QList<QPair<const char *, std::function<Widget_Device_Add *()>>> forms = {
            {"add", [] { return new Widget_Device_Add(nullptr); }},
            {"edit", [gate] { return new Widget_Device_Add(gate); }},
            {"batch", [] { return new Widget_Device_Add(nullptr, nullptr, 1); }},
        };
        for (const auto &form : forms) {
            for (const char *field : {"user", "password"}) {
                const QByteArray at = QByteArray(form.first) + ' ' + field;
                std::unique_ptr<Widget_Device_Add> dialog(form.second());
                dialog->show();
                if (!dialog->nameEdit()->isReadOnly() && dialog->nameEdit()->text().isEmpty()) {
                    dialog->nameEdit()->setText("New");
                    dialog->addressEdit()->setText("10.0.0.9");
                    dialog->portEdit()->setText("80");
                }
                dialog->userEdit()->setText("admin");
                dialog->passwordEdit()->setText("secret");
                QLineEdit *edit = qstrcmp(field, "user") == 0 ? dialog->userEdit()
                                                              : dialog->passwordEdit();
                // Pasted, as the operator puts such a text in.
                edit->selectAll();
                edit->setFocus();
                edit->insert(text);
                QCOMPARE(edit->text(), text);
                std::unique_ptr<KVDevice> d = accept(*dialog);
                if (!refused) {
                    QVERIFY2(d, at);
                    QCOMPARE(qstrcmp(field, "user") == 0 ? d->User : d->Password, text);
                    continue;
                }
                QVERIFY2(!d, at);
                QCOMPARE(dialog->lastErrorTextId(), int(ValueRules::ControlText));
                const FieldHint *hint = FieldHint::shownIn(dialog.get());
                QVERIFY2(hint && hint->field() == edit, at);
                QCOMPARE(hint->text(), ValueInput::reasonText(ValueRules::ControlText));
                QCOMPARE(dialog->focusWidget(), edit);
            }
        }
    }

    // Hostile port texts: refused at the port field with the range, nothing added; a port of
    // the range is taken as typed.
    void portIsTakenWholeOrRefused_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("value");
        QTest::newRow("70000") << "70000" << -1;
        QTest::newRow("a digit too many") << "032768" << -1;
        QTest::newRow("a plus sign") << "+32768" << -1;
        QTest::newRow("past the range") << "655350" << -1;
        QTest::newRow("a decimal") << "32768.5" << -1;
        QTest::newRow("a space") << "80 " << -1;
        QTest::newRow("other digits") << QString::fromUtf8("\u0668\u0660") << -1;
        QTest::newRow("zero") << "0" << -1;
        QTest::newRow("the highest") << "65535" << 65535;
        QTest::newRow("leading zero") << "0080" << 80;
    }

    void portIsTakenWholeOrRefused()
    {
        QFETCH(QString, port);
        QFETCH(int, value);
        DevicesTestEnv env;
        Widget_Device_Add dialog(nullptr);
        dialog.show();
        dialog.nameEdit()->setText("Gate");
        dialog.addressEdit()->setText("192.168.1.10");
        dialog.userEdit()->setText("admin");
        dialog.portEdit()->setFocus();
        // Key by key, as typed (other scripts' digits come through the input method).
        for (const QChar c : port)
            dialog.portEdit()->insert(QString(c));
        QCOMPARE(dialog.portEdit()->text(), port);
        std::unique_ptr<KVDevice> d = accept(dialog);
        QCOMPARE(bool(d), value >= 0);
        if (d) {
            QCOMPARE(int(d->Port), value);
            return;
        }
        QCOMPARE(dialog.lastErrorTextId(), 4571);
        const FieldHint *hint = FieldHint::shownIn(&dialog);
        QVERIFY(hint);
        QCOMPARE(hint->field(), dialog.portEdit());
        QCOMPARE(hint->text(), NumberText::rangeMessage(QString(), 1, 65535));
    }

    void modifyKeepsItselfOutOfTheDuplicateChecks()
    {
        DevicesTestEnv env;
        auto *gate = new KVDevice;
        gate->Name = "Gate";
        gate->Address = "AI1234";
        gate->IDType = 3;
        gate->DeviceID = "P2P-1";
        gate->User = "admin";
        gate->ChannelNum = 4;
        QCOMPARE(env.devices()->addDevice(gate, false), 0);
        Widget_Device_Add dialog(gate);
        QCOMPARE(dialog.portEdit()->text(), QString());
        QCOMPARE(dialog.addButton()->text(), getText(1628));
        QVERIFY(!dialog.channelsEdit()->isEnabled());
        std::unique_ptr<KVDevice> edited = accept(dialog);
        QVERIFY(edited);
        QCOMPARE(edited->ID, gate->ID);
        QCOMPARE(edited->DeviceID, QString());
        QCOMPARE(int(edited->ChannelNum), 4);
    }

    void factoryRowAndPrefillFollowTheEdition()
    {
        DevicesTestEnv env;
        {
            Widget_Device_Add plain(nullptr);
            QVERIFY(plain.factoryCombo()->isHidden());
            QCOMPARE(plain.userEdit()->text(), QString());
            plain.factoryCombo()->setCurrentIndex(1);
            plain.nameEdit()->setText("Hidden");
            plain.addressEdit()->setText("10.0.0.5");
            plain.portEdit()->setText("80");
            plain.userEdit()->setText("admin");
            std::unique_ptr<KVDevice> d = accept(plain);
            QCOMPARE(d->FactoryType, 1);
        }
        DevicesTestEnv::setEdition("CORDELIN");
        Widget_Device_Add cordelin(nullptr);
        QCOMPARE(Widget_Device_Add::prefillPassword(), QString("pivra"));
        QCOMPARE(cordelin.userEdit()->text(), QString("pivra"));
        QCOMPARE(cordelin.passwordEdit()->text(), QString("pivra"));
        DevicesTestEnv::setEdition("ZELMORA");
        Widget_Device_Add zelmora(nullptr);
        QVERIFY(!zelmora.factoryCombo()->isHidden());
        QCOMPARE(zelmora.userEdit()->text(), QString());
    }

    // Every text input of the dialogs whose text reaches a device, hostile texts pasted and
    // typed: each is under the typed-text rule and keeps a beginning of what was put in, in
    // whole characters, without stand-ins; a cut is the rule's and is said at the field; no input
    // carries the toolkit's own cut. The dialogs are those the sources make line edits in, so a
    // new one is walked or named here as the client's own.
    void everyDialogInputTakesHostileTextWhole()
    {
        DevicesTestEnv env;
        env.addSim(KVSimDevice::Dvr16, QStringLiteral("Walk DVR"), QStringLiteral("10.0.0.8"));
        KVDevice *device = env.registerDevice(QStringLiteral("Walk DVR"),
                                              QStringLiteral("10.0.0.8"));
        FoundDeviceInfo dhcp;
        const auto makers = deviceDialogMakers(device, &dhcp);
        QStringList problems;
        QStringList walked;
        for (const auto &maker : makers) {
            std::unique_ptr<QWidget> dialog(maker.second());
            walked << QString::fromLatin1(dialog->metaObject()->className());
        }
        const QStringList inSources = dialogsMakingLineEdits();
        QVERIFY2(inSources.contains(QStringLiteral("IPCAdd")), "the sources' dialogs not found");
        for (const QString &name : inSources) {
            if (!walked.contains(name) && !kClientOwnDialogs.contains(name))
                problems << name + QStringLiteral(": makes text inputs the walk does not open");
        }
        for (const QString &name : kClientOwnDialogs) {
            if (!inSources.contains(name))
                problems << name + QStringLiteral(": named as the client's own, makes no input");
        }
        QRandomGenerator random(7);
        int inputs = 0;
        int texts = 0;
        for (const auto &maker : makers) {
            std::unique_ptr<QWidget> dialog(maker.second());
            dialog->show();
            int walkedHere = 0;
            const QList<QLineEdit *> edits = dialog->findChildren<QLineEdit *>();
            for (int n = 0; n < edits.size(); ++n) {
                QLineEdit *edit = edits.at(n);
                if (edit->isReadOnly() || !edit->isEnabled())
                    continue;
                ++inputs;
                ++walkedHere;
                // Several inputs of a dialog share a name: the place in the dialog tells them.
                const QString at = QStringLiteral("%1/%2 #%3").arg(maker.first,
                                                                   edit->objectName())
                                       .arg(n);
                if (!TypedText::holds(edit))
                    problems << at + QStringLiteral(": not under the typed-text rule");
                if (edit->maxLength() != 32767)
                    problems << at + QStringLiteral(": the toolkit's cut at %1")
                                         .arg(edit->maxLength());
                for (int round = 0; round < 20; ++round) {
                    QString typed;
                    for (int k = random.bounded(1, 24); k > 0; --k)
                        typed += kHostilePieces.at(random.bounded(int(kHostilePieces.size())));
                    delete FieldHint::shownIn(edit->window());
                    edit->setFocus();
                    edit->selectAll();
                    edit->del();
                    const bool keyByKey = round % 2;
                    if (keyByKey) {
                        // A character at a time, as keys give them: a pair of surrogates whole.
                        for (int k = 0; k < typed.size(); ++k) {
                            const bool pair = typed.at(k).isHighSurrogate()
                                && k + 1 < typed.size() && typed.at(k + 1).isLowSurrogate();
                            edit->insert(typed.mid(k, pair ? 2 : 1));
                            k += pair ? 1 : 0;
                        }
                    } else {
                        edit->insert(typed);
                    }
                    ++texts;
                    const QString shown = edit->text();
                    const QString clean = TypedText::withoutStandIns(typed);
                    if (edit->validator()) {
                        if (!clean.startsWith(shown) && !shown.isEmpty())
                            problems << at + QStringLiteral(": the validator let a stand-in in");
                        continue;
                    }
                    // The first text of each fault, shown in code units.
                    const auto note = [&](const QString &fault) {
                        const QString key = at + fault;
                        if (!problems.contains(key))
                            qInfo("%s (%s): put in %s, shows %s", qPrintable(key),
                                  keyByKey ? "key by key" : "pasted", qPrintable(units(typed)),
                                  qPrintable(units(shown)));
                        problems << key;
                    };
                    if (TypedText::withoutStandIns(shown) != shown) {
                        note(QStringLiteral(": a stand-in shown"));
                        continue;
                    }
                    // Key by key a character that does not fit is left out, and one that fits
                    // after it still goes in; a pasted text keeps a beginning.
                    if (keyByKey)
                        continue;
                    if (!clean.startsWith(shown)) {
                        note(QStringLiteral(": not a beginning of what was put in without"
                                            " stand-ins"));
                        continue;
                    }
                    if (!onWholeCharacter(clean, int(shown.size())))
                        note(QStringLiteral(": a character cut from its marks"));
                    const FieldHint *hint = FieldHint::shownIn(edit->window());
                    if (shown != clean && !(hint && hint->field() == edit))
                        note(QStringLiteral(": cut without a word at the field"));
                }
            }
            qInfo("%s: %d inputs walked", qPrintable(maker.first), walkedHere);
        }
        problems.removeDuplicates();
        qInfo("dialogs making line edits in the sources: %s", qPrintable(inSources.join(", ")));
        qInfo("dialogs: %d inputs, %d hostile texts, %d faults", inputs, texts,
              int(problems.size()));
        for (const QString &p : std::as_const(problems))
            qInfo("%s", qPrintable(p));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    // Every input of the dialogs whose text reaches a device follows the rule of the value its
    // label names (an address, a port ...): the same dialogs as the walk above, so a new one
    // is held to it. The check itself finds each form of a bypass planted in a dialog.
    void everyDialogValueInputFollowsItsLabelsRule()
    {
        {
            QDialog planted;
            auto *form = new QFormLayout(&planted);
            const auto row = [&](const char *label, ValueRules::Kind kind) {
                auto *edit = new QLineEdit(&planted);
                ValueInput::mark(edit, kind);
                form->addRow(QString::fromLatin1(label), edit);
                return edit;
            };
            using ValueRules::Kind;
            row("IP Address", Kind::None);             // no rule
            row("Gateway", Kind::Port);                // another kind's rule
            row("Media Port", Kind::None);             // no rule
            row("Server Address", Kind::HostOrAddress);
            row("Web Port", Kind::Port);
            row("User Name", Kind::None);
            row("DNS Server", Kind::None)->setEnabled(false);
            row("Subnet Mask", Kind::None)->setReadOnly(true);
            row("Device ID", Kind::None);
            int judged = 0;
            const QStringList found = unjudgedValueInputs(&planted, &judged);
            QCOMPARE(judged, 5);
            QCOMPARE(found.size(), 3);
            QVERIFY(found.at(0).startsWith(QLatin1String("\"IP Address\"")));
            QVERIFY(found.at(1).startsWith(QLatin1String("\"Gateway\"")));
            QVERIFY(found.at(2).startsWith(QLatin1String("\"Media Port\"")));
        }
        DevicesTestEnv env;
        env.addSim(KVSimDevice::Dvr16, QStringLiteral("Walk DVR"), QStringLiteral("10.0.0.8"));
        KVDevice *device = env.registerDevice(QStringLiteral("Walk DVR"),
                                              QStringLiteral("10.0.0.8"));
        FoundDeviceInfo dhcp;
        QStringList problems;
        int judged = 0;
        for (const auto &maker : deviceDialogMakers(device, &dhcp)) {
            std::unique_ptr<QWidget> dialog(maker.second());
            for (const QString &p : unjudgedValueInputs(dialog.get(), &judged))
                problems << maker.first + QStringLiteral(": ") + p;
        }
        qInfo("%d inputs named for a kind of value, %d without its rule", judged,
              int(problems.size()));
        QVERIFY(judged >= 8);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    // The IP-channel add dialog's port as typed: a number of 1-65535 in whole digits goes into
    // the row, anything else is refused at the field with the range and nothing is handed back.
    void ipChannelAddPortIsTakenWholeOrRefused_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("value");
        QTest::newRow("past the range") << "99999" << -1;
        QTest::newRow("70000") << "70000" << -1;
        QTest::newRow("zero") << "0" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("a plus sign") << "+80" << -1;
        QTest::newRow("a minus sign") << "-80" << -1;
        QTest::newRow("a space") << "80 " << -1;
        QTest::newRow("a digit too many") << "032768" << -1;
        QTest::newRow("a decimal") << "80.5" << -1;
        QTest::newRow("other digits") << QString::fromUtf8("\u0668\u0660") << -1;
        QTest::newRow("past 32 bits") << "4294967376" << -1;
        QTest::newRow("the lowest") << "1" << 1;
        QTest::newRow("the highest") << "65535" << 65535;
        QTest::newRow("leading zero") << "08000" << 8000;
    }

    void ipChannelAddPortIsTakenWholeOrRefused()
    {
        QFETCH(QString, port);
        QFETCH(int, value);
        DevicesTestEnv env;
        IPCAdd dialog;
        dialog.show();
        dialog.addressEdit()->setText(QStringLiteral("10.0.0.7"));
        dialog.portEdit()->setFocus();
        for (const QChar c : port)
            dialog.portEdit()->insert(QString(c));
        QCOMPARE(dialog.portEdit()->text(), port);
        QSignalSpy done(&dialog, &Widget_DialogBase::doneRequest);
        dialog.okButton()->click();
        if (value < 0) {
            QCOMPARE(done.size(), 0);
            const FieldHint *hint = FieldHint::shownIn(dialog.window());
            QVERIFY(hint);
            QCOMPARE(hint->field(), dialog.portEdit());
            QVERIFY(hint->text().contains(QStringLiteral("65535")));
            return;
        }
        QCOMPARE(done.size(), 1);
        std::unique_ptr<QObject> own(done.first().at(1).value<QObject *>());
        auto *result = dynamic_cast<IpChannelResult *>(own.get());
        QVERIFY(result);
        QCOMPARE(result->record.u32(IpChannel::Port), quint32(value));
    }

    // The camera's address in the IP-channel dialogs by the rule of a device's address: no
    // camera is 0.0.0.0 or 255.255.255.255, nor (beside its mask) its subnet's network or
    // broadcast address; taken, the row holds the address as judged.
    void ipChannelAddressIsADevicesAddress_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("stored"); // empty: refused at the address
        for (const bool edit : {false, true}) {
            const char *dialog = edit ? "edit" : "add";
            QTest::addRow("%s, no host", dialog) << edit << "0.0.0.0" << "";
            QTest::addRow("%s, everyone", dialog) << edit << "255.255.255.255" << "";
            QTest::addRow("%s, leading zeros", dialog) << edit << "010.000.000.008" << "10.0.0.8";
            QTest::addRow("%s, a tab", dialog) << edit << "10.0.0.9\t" << "10.0.0.9";
            QTest::addRow("%s, host name", dialog) << edit << " cam.example.com" << "cam.example.com";
            QTest::addRow("%s, multicast", dialog) << edit << "224.0.0.1" << "";
            QTest::addRow("%s, reserved", dialog) << edit << "240.0.0.1" << "";
            QTest::addRow("%s, loopback", dialog) << edit << "127.0.0.1" << "127.0.0.1";
        }
        QTest::newRow("edit, the network beside its mask") << true << "192.168.5.0" << "";
        QTest::newRow("edit, the broadcast beside its mask") << true << "192.168.5.255" << "";
    }

    void ipChannelAddressIsADevicesAddress()
    {
        QFETCH(bool, edit);
        QFETCH(QString, address);
        QFETCH(QString, stored);
        DevicesTestEnv env;
        ByteRecord row(IpChannel::RecordSize);
        row.setText(IpChannel::Address, IpChannel::AddressWidth, QStringLiteral("192.168.5.7"));
        for (int k = 0; k < 4; ++k)
            row.setU8(IpChannel::Mask + k, k < 3 ? 255 : 0);
        row.setU32(IpChannel::Port, 80);
        std::unique_ptr<Widget_DialogBase> dialog;
        QLineEdit *field = nullptr;
        QPushButton *ok = nullptr;
        if (edit) {
            auto *e = new IPCEdit(row);
            field = e->addressEdit();
            ok = e->okButton();
            dialog.reset(e);
        } else {
            auto *a = new IPCAdd;
            a->portEdit()->setText(QStringLiteral("80"));
            field = a->addressEdit();
            ok = a->okButton();
            dialog.reset(a);
        }
        dialog->show();
        field->setFocus();
        field->selectAll();
        field->insert(address);
        QCOMPARE(field->text(), address);
        QSignalSpy done(dialog.get(), &Widget_DialogBase::doneRequest);
        ok->click();
        if (stored.isEmpty()) {
            QCOMPARE(done.size(), 0);
            const FieldHint *hint = FieldHint::shownIn(dialog->window());
            QVERIFY(hint);
            QCOMPARE(hint->field(), field);
            return;
        }
        QCOMPARE(done.size(), 1);
        std::unique_ptr<QObject> own(done.first().at(1).value<QObject *>());
        auto *result = dynamic_cast<IpChannelResult *>(own.get());
        QVERIFY(result);
        QCOMPARE(result->record.text(IpChannel::Address, IpChannel::AddressWidth), stored);
    }

    // What a dialog sends of a text is what its field shows: a text past the bytes the record
    // holds stops at its last whole character, said at the field, and goes out as shown.
    void dialogsSendTheTextTheyShow()
    {
        DevicesTestEnv env;
        const QString smiles = QStringLiteral("\U0001F600").repeated(12);
        {
            IPCAdd dialog;
            dialog.show();
            dialog.addressEdit()->setText(QStringLiteral("10.0.0.7"));
            dialog.portEdit()->setText(QStringLiteral("8000"));
            for (QLineEdit *edit : {dialog.userEdit(), dialog.passwordEdit()}) {
                edit->setFocus();
                edit->insert(smiles);
                QVERIFY(smiles.startsWith(edit->text()));
                QVERIFY(edit->text().size() < smiles.size());
                const FieldHint *hint = FieldHint::shownIn(dialog.window());
                QVERIFY(hint && hint->field() == edit);
            }
            QSignalSpy done(&dialog, &Widget_DialogBase::doneRequest);
            dialog.okButton()->click();
            QCOMPARE(done.size(), 1);
            std::unique_ptr<QObject> own(done.first().at(1).value<QObject *>());
            auto *result = dynamic_cast<IpChannelResult *>(own.get());
            QVERIFY(result);
            QCOMPARE(result->record.text(IpChannel::User, IpChannel::TextWidth),
                     dialog.userEdit()->text());
            QCOMPARE(result->record.text(IpChannel::Password, IpChannel::TextWidth),
                     dialog.passwordEdit()->text());
        }
        {
            FoundDeviceInfo found;
            found.ip = QStringLiteral("10.0.0.9");
            found.netMask = QStringLiteral("255.255.255.0");
            found.gateway = QStringLiteral("10.0.0.1");
            found.webPort = QStringLiteral("80");
            found.port = 9000;
            widget_device_modify dialog(nullptr, &found);
            dialog.show();
            for (QLineEdit *edit : {dialog.nameField(), dialog.passwordField()}) {
                edit->setFocus();
                edit->insert(smiles);
                QVERIFY(smiles.startsWith(edit->text()));
                QVERIFY(edit->text().size() < smiles.size());
                const FieldHint *hint = FieldHint::shownIn(dialog.window());
                QVERIFY(hint && hint->field() == edit);
            }
            QSignalSpy modify(&dialog, &widget_device_modify::ModifyClicked);
            dialog.modifyButton()->click();
            QCOMPARE(modify.size(), 1);
            const DeviceNetworkInfo info = KVNetworkChange::request(found, found.ip);
            QCOMPARE(QByteArray(info.user, qstrnlen(info.user, sizeof(info.user))),
                     dialog.nameField()->text().toUtf8());
            QCOMPARE(QByteArray(info.password, qstrnlen(info.password, sizeof(info.password))),
                     dialog.passwordField()->text().toUtf8());
        }
    }
};

DEVICES_TEST_MAIN(TestDeviceDialogs)
#include "tst_devicedialogs.moc"
