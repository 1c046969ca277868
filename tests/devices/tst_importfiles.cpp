/*
 * Exercises the device list page around files: export, import and the status report, with buttons
 * that depend on edition and user right. An import reads the XML off the caller's thread, judges
 * the entries by the rules of Add Device and registers the accepted ones in slices while the event
 * loop runs. Refusals come back as one report in a toast, naming each entry's place and reason.
 * Most tests go through the page, while some drive the reader, the judge or the registration
 * directly to reach a single stage. DevicesTestEnv supplies the model, database, fleet and toasts
 * for them.
 */
#include "DevicesTestEnv.h"

#include "DevMsgDistributor.h"
#include "DeviceListJudge.h"
#include "DeviceListRegistration.h"
#include "KVDeviceInput.h"
#include "KVDeviceListFile.h"
#include "KVDeviceListReader.h"
#include "LanguageTable.h"
#include "Widget_Device_Item.h"
#include "Widget_Device_Items.h"
#include "Widget_Wizard_ImportGroup.h"
#include "NameRules.h"
#include "ValueInput.h"
#include "ValueRules.h"

#include <QDir>
#include <QLocale>
#include <QSet>
#include <QSignalSpy>
#include <QThread>
#include <QDomDocument>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTimer>

namespace {
// An empty content counts as written, since write() then returns 0 and only an error gives -1. The
// QFile closes as it leaves scope, so the caller can read the file at once.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) >= 0;
}

// Counts the requests of one command number across the whole fleet. The tag is closed by spaces
// and the next word, so 61 would not match 614.
int reportCommands(const DevicesTestEnv &env, int command)
{
    int n = 0;
    const QString tag = QStringLiteral(" command %1 value 890 ").arg(command);
    for (const auto &call : env.fleet->calls(QStringLiteral("SimpleCmd")))
        n += call.arguments.contains(tag) ? 1 : 0;
    return n;
}
} // namespace

class TestImportFiles : public QObject
{
    Q_OBJECT

private slots:
    // The same page is built once per edition and its buttons compared with a table, so a button
    // that appears in the wrong edition fails as well as one that is lacking.
    void editionsShowTheirButtons()
    {
        DevicesTestEnv env;
        struct Case
        {
            const char *edition;
            bool files, report, sort, sortGroups, virtualDevices;
        };
        const Case cases[] = {{"tarvelon", false, false, false, false, false},
                              {"DRISK", true, true, false, false, false},
                              {"ZDRAVIN", true, false, true, true, false},
                              {"QZARN", false, false, false, true, false},
                              {"Castrow", false, false, false, false, true}};
        for (const Case &c : cases) {
            // Set before the page is constructed, and a new page is made for each case.
            DevicesTestEnv::setEdition(c.edition);
            Widget_Wizard_ImportGroup page;
            // isHidden() rather than isVisible(): the page is never shown, and every child of an
            // unshown window counts as not visible.
            QCOMPARE(!page.exportButton()->isHidden(), c.files);
            QCOMPARE(!page.importFileButton()->isHidden(), c.files);
            QCOMPARE(!page.reportButton()->isHidden(), c.report);
            QCOMPARE(!page.sortButton()->isHidden(), c.sort);
            QCOMPARE(!page.sortGroupButton()->isHidden(), c.sortGroups);
            QCOMPARE(!page.addVirtualButton()->isHidden(), c.virtualDevices);
        }
    }

    // Follows the exported file from its access rights to its entries, then through a changed
    // order and a failed write.
    void exportWritesTheListedDevicesOwnerOnly()
    {
        DevicesTestEnv env;
        // This edition shows the export button but hides the sort button. The sort below still
        // works, because click() acts on an enabled button even when it is hidden.
        DevicesTestEnv::setEdition("DRISK");
        // Contains characters that XML reserves, so an unescaped name would break the file or come
        // back changed.
        env.registerDevice("B <&> \"quoted\"", "10.7.0.2", 9000);
        env.registerDevice("A", "10.7.0.1");
        env.registerDevice("C", "P2PXYZ0001", 34567);
        Widget_Wizard_ImportGroup page;
        const QString path = Widget_Wizard_ImportGroup::exportPath();
        // The path is fixed and not the test's own, so a file from an earlier run could otherwise
        // pass for this one.
        QFile::remove(path);
        page.exportButton()->click();
        QVERIFY(QFile::exists(path));
        // The file holds passwords in clear, as the attribute checked below shows, so neither the
        // group nor others may read or write it.
        QCOMPARE(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther
                                             | QFileDevice::WriteGroup
                                             | QFileDevice::WriteOther),
                 QFileDevice::Permissions());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QDomDocument doc;
        QVERIFY(doc.setContent(&file));
        QCOMPARE(doc.documentElement().tagName(), QString("tree"));
        const QDomNodeList entries = doc.documentElement().childNodes();
        QCOMPARE(entries.size(), 3);
        const QDomElement first = entries.at(0).toElement();
        QCOMPARE(first.tagName(), QString("NO"));
        QCOMPARE(first.attribute("DeviceName"), QString("B <&> \"quoted\""));
        QCOMPARE(first.attribute("MediaPort"), QString("9000"));
        QCOMPARE(first.attribute("Password"), QString("admin123"));
        // Before the sort the entries stand in the order of registration, so "A" is second.
        QCOMPARE(entries.at(1).toElement().attribute("IP"), QString("10.7.0.1"));

        // Sorted by name, the list is exported in its new order.
        page.sortButton()->click();
        // Closed so that the same QFile can be opened again; open() fails on a file that is
        // already open.
        file.close();
        page.exportButton()->click();
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(doc.setContent(&file));
        QCOMPARE(doc.documentElement().firstChildElement().attribute("DeviceName"),
                 QString("A"));

        // A folder in the way of the file: the failure is said.
        QFile::remove(path);
        // Makes a directory at the very path of the export, so that the file cannot be created
        // there.
        QVERIFY(QDir().mkpath(path));
        page.exportButton()->click();
        // The text, then why.
        const QString toast = env.lastToast();
        // Removed before the comparison, because a failing QCOMPARE returns at once and would
        // leave the folder in the way of later exports.
        QVERIFY(QDir(path).removeRecursively());
        QCOMPARE(toast, getText(4260).arg(QDir::toNativeSeparators(path))
                            + QStringLiteral(" a folder of that name is in the way"));
    }

    // The right is checked twice: the buttons are disabled, and the slots behind them refuse on
    // their own.
    void withoutTheRightNoFileMoves()
    {
        DevicesTestEnv env(KVUser::Operator);
        DevicesTestEnv::setEdition("DRISK");
        Widget_Wizard_ImportGroup page;
        QVERIFY(!page.exportButton()->isEnabled());
        QVERIFY(!page.importFileButton()->isEnabled());
        const QString path = Widget_Wizard_ImportGroup::exportPath();
        QFile::remove(path);
        // Called by name, since click() does nothing on a disabled button and the slot's own check
        // would not be reached.
        QMetaObject::invokeMethod(&page, "exportDevice");
        QCOMPARE(env.lastToast(), getText(941));
        QVERIFY(!QFile::exists(path));
        QMetaObject::invokeMethod(&page, "importDevice");
        // One refusal for the export and one for the import.
        QCOMPARE(env.toasts.count(getText(941)), 2);
    }

    void importRegistersEachAddressOnce()
    {
        DevicesTestEnv env;
        env.registerDevice("Known", "10.7.1.1", 7070);
        Widget_Wizard_ImportGroup page;
        QTemporaryDir dir;
        const QString path = dir.filePath("chosen.xml");
        // Any root and element names; an entry without IP is no device.
        QVERIFY(writeFile(path,
                          "<list>\n"
                          " <NO DeviceName=\"One\" IP=\"10.7.1.2\" MediaPort=\"9000\" "
                          "UserName=\"u\" Password=\"p\"/>\n"
                          " <X DeviceName=\"Twin\" IP=\"10.7.1.2\" MediaPort=\"9000\" "
                          "UserName=\"u\"/>\n"
                          " <NO DeviceName=\"OtherPort\" IP=\"10.7.1.1\" MediaPort=\"7071\" "
                          "UserName=\"u\"/>\n"
                          " <NO DeviceName=\"Known again\" IP=\"10.7.1.1\" MediaPort=\"7070\" "
                          "UserName=\"u\"/>\n"
                          " <NO DeviceName=\"Cloud\" IP=\"P2PXYZ0002\" MediaPort=\"34567\" "
                          "UserName=\"u\"/>\n"
                          " <NO DeviceName=\"NoAddress\"/>\n"
                          "</list>\n"));
        // Of the six elements, the one without IP is not counted, which leaves five. The second
        // repeats the first and the fourth repeats the registered device, so three are added to
        // the one already there.
        QVERIFY(page.importDevicesFrom(path));
        QStringList names;
        for (KVDevice *d : env.devices()->devices())
            names << d->Name;
        QCOMPARE(names, QStringList({"Known", "One", "OtherPort", "Cloud"}));
        // Index 0 is the device registered beforehand; the imported ones follow in the order of
        // the file.
        KVDevice *one = env.devices()->deviceAt(1);
        QCOMPARE(one->Port, quint16(9000));
        QCOMPARE(one->User, QString("u"));
        QCOMPARE(one->Password, QString("p"));
        KVDevice *cloud = env.devices()->deviceAt(3);
        QCOMPARE(cloud->Port, quint16(34567));
        // An address that is no IP is imported as an ID, with the type that KVDeviceInput derives
        // from its text.
        QCOMPARE(cloud->IDType, KVDeviceInput::idTypeOf("P2PXYZ0002"));
        // The page lists the new devices together with the one that was there before.
        QCOMPARE(page.deviceItems()->items().size(), 4);
        // The two entries of addresses already taken are said, which and why.
        QCOMPARE(env.lastToast(),
                 DeviceListJudge::report({{2, "Twin", getText(960)},
                                          {4, "Known again", getText(960)}},
                                         5));

        // Not XML, or no file: said with the reason, nothing registered.
        QVERIFY(writeFile(path, "not xml <"));
        QVERIFY(!page.importDevicesFrom(path));
        QCOMPARE(env.lastToast(),
                 getText(4694).arg(QDir::toNativeSeparators(path), getText(4692).arg(1)));
        // The same framing text 4694 carries a different reason: a line number for broken XML,
        // 4688 for a file that is not there.
        const QString missing = dir.filePath("missing.xml");
        QVERIFY(!page.importDevicesFrom(missing));
        QCOMPARE(env.lastToast(),
                 getText(4694).arg(QDir::toNativeSeparators(missing), getText(4688)));
        // Neither failed import added or removed a device.
        QCOMPARE(env.devices()->devices().size(), 4);
    }

    // Every entry of a list goes through Add Device's rules: refused with its reason in the
    // import's report (the rest of the list kept), or stored in the form the rule judged.
    void importEntriesFollowTheAddDeviceRules_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("user");
        // Empty: refused with this reason; otherwise the address stored.
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("stored");
        // Values that pass the rules, so that each row can spoil one field and the reason it gets
        // is that field's own.
        const QString ok = QStringLiteral("10.9.0.9");
        const QString a = QStringLiteral("admin");
        const QString p = QStringLiteral("7070");
        // The reasons for a name are built with its limit of 64 characters.
        const auto name = [](int id) { return ValueInput::nameReason(id, 64); };
        const QString address = getText(ValueRules::AddressText);
        const QString port = ValueInput::reasonText(ValueRules::PortText);
        // 65 characters are one more than the limit. In a QString each of them takes two units, so
        // the text is 130 units long.
        QString emoji;
        for (int i = 0; i < 65; ++i)
            emoji += QString::fromUtf8("\xF0\x9F\x98\x80");
        QTest::newRow("name tab") << "a\tb" << ok << p << a << name(5530) << "";
        QTest::newRow("name newline") << "a\nb" << ok << p << a << name(5530) << "";
        QTest::newRow("name direction mark") << QString::fromUtf8("a\u200Fb") << ok << p << a
                                             << name(5531) << "";
        QTest::newRow("name zero width") << QString::fromUtf8("a\u200Bb") << ok << p << a
                                         << name(5531) << "";
        QTest::newRow("name 5000") << QString(5000, 'n') << ok << p << a << name(5533) << "";
        QTest::newRow("name 65 emoji") << emoji << ok << p << a << name(5533) << "";
        // A name of spaces alone gets the same reason as no name at all.
        QTest::newRow("name blank") << "   " << ok << p << a << getText(958) << "";
        QTest::newRow("name empty") << "" << ok << p << a << getText(958) << "";
        // A name is taken if it equals a registered one once spaces are disregarded, both around
        // it and inside it: "Kn own" collides with "Known".
        QTest::newRow("name Known") << "Known" << ok << p << a << getText(959) << "";
        QTest::newRow("name spaced Known") << " Known " << ok << p << a << getText(959) << "";
        QTest::newRow("name Kn own") << "Kn own" << ok << p << a << getText(959) << "";
        // Leading zeros are dropped and the parts read as decimal: 010 becomes 10, not the 8 it
        // would be in octal.
        QTest::newRow("address zeros") << "Z" << "010.009.000.020" << p << a << ""
                                       << "10.9.0.20";
        // White space around an address is forgiven and not stored, unlike white space in a port.
        QTest::newRow("address space") << "S" << " 10.9.0.30" << p << a << "" << "10.9.0.30";
        QTest::newRow("address tab") << "T" << "10.9.0.31\t" << p << a << "" << "10.9.0.31";
        QTest::newRow("address 0.0.0.0") << "D" << "0.0.0.0" << p << a << address << "";
        QTest::newRow("address broadcast") << "D" << "255.255.255.255" << p << a << address
                                           << "";
        QTest::newRow("address 999") << "D" << "999.1.1.1" << p << a << address << "";
        // 0 and 65536 lie just outside the range of usable port numbers.
        QTest::newRow("port 0") << "D" << ok << "0" << a << port << "";
        QTest::newRow("port 65536") << "D" << ok << "65536" << a << port << "";
        QTest::newRow("port bad") << "D" << ok << "bad" << a << port << "";
        // A sign or a space is refused, though QString::toInt() would accept both and return 80.
        QTest::newRow("port +80") << "D" << ok << "+80" << a << port << "";
        QTest::newRow("port space 80") << "D" << ok << " 80" << a << port << "";
        QTest::newRow("user tab") << "D" << ok << p << "ad\tmin" << getText(5529) << "";
        QTest::newRow("registered address") << "D" << "10.7.1.1" << p << a << getText(960)
                                            << "";
        QTest::newRow("registered zeros") << "D" << "010.007.001.001" << p << a << getText(960)
                                          << "";
        QTest::newRow("address multicast") << "D" << "224.0.0.1" << p << a << getText(5543)
                                           << "";
        QTest::newRow("address reserved") << "D" << "240.0.0.1" << p << a << getText(5544) << "";
        // Loopback addresses are allowed.
        QTest::newRow("address loopback") << "L" << "127.0.0.9" << p << a << "" << "127.0.0.9";
        // A text that is no IP is judged as an ID: invisible marks are refused, and so is a length
        // beyond 64.
        QTest::newRow("ID with a direction mark") << "D" << QString::fromUtf8("kvv01\u200F")
                                                  << p << a << getText(5546) << "";
        QTest::newRow("ID of 5000") << "D" << QString(5000, 'k') << p << a
                                    << getText(5548).arg(64) << "";
    }

    // Imports a list of two entries: the one under test and a sound one after it. The row's reason
    // decides which half of the checks applies.
    void importEntriesFollowTheAddDeviceRules()
    {
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(QString, port);
        QFETCH(QString, user);
        QFETCH(QString, reason);
        QFETCH(QString, stored);
        DevicesTestEnv env;
        env.registerDevice("Known", "10.7.1.1", 7070);
        Widget_Wizard_ImportGroup page;
        QTemporaryDir dir;
        const QString path = dir.filePath("list.xml");
        // Built as a document instead of pasted text, which leaves the escaping of the row's odd
        // characters to the library.
        QDomDocument doc;
        QDomElement root = doc.createElement("tree");
        doc.appendChild(root);
        const auto entry = [&](const QString &n, const QString &ip, const QString &mp,
                               const QString &u) {
            QDomElement e = doc.createElement("NO");
            e.setAttribute("DeviceName", n);
            e.setAttribute("IP", ip);
            e.setAttribute("MediaPort", mp);
            e.setAttribute("UserName", u);
            e.setAttribute("Password", "pw");
            root.appendChild(e);
        };
        entry(name, address, port, user);
        // A sound entry after it: kept whatever the first one's verdict.
        entry("Sound", "10.9.0.99", "7070", "admin");
        QVERIFY(writeFile(path, doc.toByteArray()));
        QVERIFY(page.importDevicesFrom(path));
        // Leaves out the device registered beforehand, so only imported ones remain.
        QList<KVDevice *> added = env.devices()->devices().mid(1);
        // Needed before last(), which must not be called on an empty list.
        QVERIFY(!added.isEmpty());
        QCOMPARE(added.last()->Name, QString("Sound"));
        if (reason.isEmpty()) {
            QCOMPARE(added.size(), 2);
            QCOMPARE(added.first()->Address, stored);
            QCOMPARE(added.first()->Port, quint16(7070));
            // Spaces around a name are not stored.
            QCOMPARE(added.first()->Name, name.trimmed());
            return;
        }
        QCOMPARE(added.size(), 1);
        // Said: which entry, and why.
        const QString shown = NameRules::stored(name).isEmpty() ? address : NameRules::stored(name);
        // The refused entry is number 1 of 2. One whose stored name is empty is named by its
        // address instead, so the row with the empty name is reported as 10.9.0.9.
        QCOMPARE(env.lastToast(),
                 DeviceListJudge::report({{1, DeviceListJudge::shownName(shown), reason}}, 2));
    }

    // A report names each refused entry as it may be shown, and no more than its lines.
    void theReportShowsNamesSafely()
    {
        // A control character and an invisible direction mark each become the replacement
        // character, so neither can disturb the layout of the report.
        QCOMPARE(DeviceListJudge::shownName(QStringLiteral("a\tb\u200Fc")),
                 QStringLiteral("a\uFFFDb\uFFFDc"));
        QString half = QStringLiteral("ab");
        // A high surrogate without its partner, as is left when a string is cut in the middle of a
        // character.
        half += QChar(0xD83D);
        QCOMPARE(DeviceListJudge::shownName(half), QStringLiteral("ab\uFFFD"));
        // The limit of 40 counts whole characters, not QString units: 40 of these take 80 units,
        // and none is split before the ellipsis.
        QCOMPARE(DeviceListJudge::shownName(QStringLiteral("\U0001F600").repeated(50)),
                 QStringLiteral("\U0001F600").repeated(40) + QChar(0x2026));
        QList<DeviceListJudge::Refused> many;
        for (int i = 1; i <= DeviceListJudge::MaxLines + 3; ++i)
            many.append({i, QStringLiteral("D%1").arg(i), getText(960)});
        const QStringList lines = DeviceListJudge::report(many, 40).split(QLatin1Char('\n'));
        // The entries beyond the limit are not listed. Besides the MaxLines entries there are two
        // more lines, and the last of them gives the number left out, here 3.
        QCOMPARE(lines.size(), DeviceListJudge::MaxLines + 2);
        QCOMPARE(lines.last(), getText(5551).arg(3));
        // With nothing refused the report is empty, so there is nothing to say.
        QVERIFY(DeviceListJudge::report({}, 40).isEmpty());
    }

    void hostileListsAreRefusedWithTheirReason_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("why");
        // Placed ahead of the fault in two of the lists: the device is sound by itself, yet must
        // not be registered when the list as a whole is refused.
        const QByteArray device = "<NO DeviceName=\"D\" IP=\"10.9.0.1\" MediaPort=\"1\"/>";
        // 200,000 nested elements: read in one pass up to the limit, then refused.
        QTest::newRow("deep")
            << "<tree>" + device + QByteArray("<b>").repeated(200000)
                   + QByteArray("</b>").repeated(200000) + "</tree>"
            << getText(4690).arg(KVDeviceListFile::kMaxDepth);
        // More devices than the client would take from one list: refused at the first one
        // too many, not after making all of them.
        QByteArray many = "<tree>";
        // The loop includes its upper bound, so it makes 200,001 entries.
        for (int i = 0; i <= 200000; ++i)
            many += "<NO DeviceName=\"D" + QByteArray::number(i) + "\" IP=\"10.9.0.1\"/>";
        QTest::newRow("too many devices")
            << many + "</tree>" << getText(4695).arg(KVDeviceListFile::kMaxDevices);
        // The filler alone is as large as the limit, so the markup around it takes the file past
        // it. It sits in an XML comment, so that size is the only thing wrong.
        QTest::newRow("too large")
            << "<tree>" + device + "<!--"
                   + QByteArray(int(KVDeviceListFile::kMaxFileBytes), 'x') + "--></tree>"
            << getText(4689).arg(QLocale().formattedDataSize(KVDeviceListFile::kMaxFileBytes));
    }

    void hostileListsAreRefusedWithTheirReason()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, why);
        DevicesTestEnv env;
        Widget_Wizard_ImportGroup page;
        QTemporaryDir dir;
        const QString path = dir.filePath("hostile.xml");
        QVERIFY(writeFile(path, xml));
        QVERIFY(!page.importDevicesFrom(path));
        QCOMPARE(env.lastToast(), getText(4694).arg(QDir::toNativeSeparators(path), why));
        // A refused list is refused as a whole, including the devices read before the fault.
        QVERIFY(env.devices()->devices().isEmpty());
    }

    // Drives the reader without the page, to see which thread it works on, how it reports progress
    // and how a cancelled read ends.
    void listsAreReadOffTheCallersThreadWithProgress()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("list.xml");
        QByteArray xml = "<tree>";
        for (int i = 0; i < KVDeviceListFile::kMaxDevices; ++i)
            xml += "<NO DeviceName=\"D" + QByteArray::number(i) + "\" IP=\"10.9." +
                   QByteArray::number(i / 250) + "." + QByteArray::number(i % 250 + 1) +
                   "\" MediaPort=\"7070\"/>";
        QVERIFY(writeFile(path, xml + "</tree>"));

        KVDeviceListReader reader(path);
        QList<int> seen;
        QThread *readOn = nullptr;
        // Qt::DirectConnection runs the lambda on the thread that emits the signal, so
        // currentThread() there is the reading thread. A queued connection would run it on the
        // test's own thread and prove nothing.
        connect(&reader, &KVDeviceListReader::progress, this, [&](int permille) {
            seen << permille;
            readOn = QThread::currentThread();
        }, Qt::DirectConnection);
        // Attached before start(), so that the signal cannot be missed.
        QSignalSpy finished(&reader, &KVDeviceListReader::finished);
        reader.start();
        QVERIFY(finished.wait(kTestWaitMs));
        QVERIFY(reader.ok());
        QCOMPARE(reader.entries().size(), KVDeviceListFile::kMaxDevices);
        QVERIFY(readOn && readOn != QThread::currentThread());
        QVERIFY(!seen.isEmpty());
        // Progress is told in thousandths and must end at the full 1000 without ever going back.
        QCOMPARE(seen.last(), 1000);
        QVERIFY(std::is_sorted(seen.cbegin(), seen.cend()));

        // Cancelled: no entries, and no reason to show.
        KVDeviceListReader stopped(path);
        QSignalSpy stoppedFinished(&stopped, &KVDeviceListReader::finished);
        // Cancelled before it starts, the reader still emits finished(), so that whoever waits for
        // it is released. The empty reason tells a cancel from a failure.
        stopped.cancel();
        stopped.start();
        QVERIFY(stoppedFinished.wait(kTestWaitMs));
        QVERIFY(!stopped.ok());
        QVERIFY(stopped.why().isEmpty());
    }

    // A long list is registered a slice per pass of the event loop: the window goes on
    // between slices, and every device ends registered once or deleted.
    void aLongListIsRegisteredWhileTheLoopRuns()
    {
        DevicesTestEnv env;
        env.registerDevice("Known", "10.8.0.1", 7070);
        Widget_Wizard_ImportGroup page;
        QTemporaryDir dir;
        const QString path = dir.filePath("long.xml");
        // 120 entries, of which number 60 repeats the registered device. The 119 new ones and the
        // known one make 120 again, so count also serves as the expected total.
        const int count = 120;
        QByteArray xml = "<list>";
        // The known one again, in the middle of the list: refused there, not at the start.
        for (int i = 0; i < count; ++i) {
            const QByteArray address = i == 60 ? QByteArray("10.8.0.1")
                                               : "10.8.1." + QByteArray::number(i + 1);
            xml += "<NO DeviceName=\"L" + QByteArray::number(i) + "\" IP=\"" + address
                   + "\" MediaPort=\"7070\" UserName=\"admin\"/>";
        }
        QVERIFY(writeFile(path, xml + "</list>"));
        // What the event loop saw between the read's end and the registration's end.
        QSet<int> seen;
        QTimer pass;
        // An interval of 0 fires at each pass of the event loop. The import returns only when
        // done, so these ticks come from the loop it runs in the meantime.
        pass.setInterval(0);
        connect(&pass, &QTimer::timeout, this,
                [&] { seen.insert(int(env.devices()->devices().size())); });
        pass.start();
        QVERIFY(page.importDevicesFrom(path));
        pass.stop();
        QCOMPARE(env.devices()->devices().size(), count);
        QCOMPARE(page.deviceItems()->items().size(), count);
        bool partly = false;
        // 1 is the state before the first slice and 120 the final one; only a number in between
        // shows that the loop ran during the registration.
        for (int n : std::as_const(seen))
            partly = partly || (n > 1 && n < count);
        QVERIFY2(partly, "the loop never ran while the list was being registered");
        // The rows must agree with the model, so no slice was left unsaved.
        QCOMPARE(DevicesTestEnv::scalar("SELECT COUNT(*) FROM TDevice").toInt(), count);

        // Stopped part way: those registered stay, the others are not and are deleted.
        QList<QPointer<KVDevice>> offered;
        QList<KVDevice *> more;
        for (int i = 0; i < 60; ++i) {
            auto *d = new KVDevice;
            d->Name = QStringLiteral("M%1").arg(i);
            d->Address = QStringLiteral("10.8.2.%1").arg(i + 1);
            d->Port = 7070;
            more.append(d);
            offered.append(d);
        }
        {
            // Lives only within this block, so that the count below sees the state it leaves
            // behind once destroyed.
            DeviceListRegistration registration(env.devices(), more);
            // Cancels at the first sign of progress, after some devices have been offered and
            // before all have.
            connect(&registration, &DeviceListRegistration::progress, &registration,
                    &DeviceListRegistration::cancel);
            QSignalSpy finished(&registration, &DeviceListRegistration::finished);
            registration.start();
            QVERIFY(finished.wait(kTestWaitMs));
            QVERIFY(registration.offered() > 0 && registration.offered() < more.size());
            // The addresses are all new, so each device offered is also registered.
            QCOMPARE(env.devices()->devices().size(), count + registration.offered());
        }
        int kept = 0;
        for (const QPointer<KVDevice> &d : std::as_const(offered))
            kept += d ? 1 : 0;
        // The survivors are just those the model took in; the rest of the 60 were deleted rather
        // than leaked.
        QCOMPARE(kept, env.devices()->devices().size() - count);
    }

    // A device registered between the judgement and the registration (by another window) is
    // refused by the model: the registration tells which and why, for the import to say it.
    void theRegistrationTellsWhatTheModelRefused()
    {
        DevicesTestEnv env;
        env.registerDevice("Known", "10.8.3.1", 7070);
        QList<KVDevice *> offered;
        // The middle address is the one already registered, so a device after the refusal shows
        // that the registration goes on.
        for (const char *address : {"10.8.3.2", "10.8.3.1", "10.8.3.3"}) {
            auto *d = new KVDevice;
            d->Name = QString::fromLatin1(address);
            d->Address = QString::fromLatin1(address);
            d->Port = 7070;
            offered.append(d);
        }
        DeviceListRegistration registration(env.devices(), offered);
        QSignalSpy finished(&registration, &DeviceListRegistration::finished);
        registration.start();
        // The signal may have been emitted within start(). wait() looks only for a further one and
        // would then run into its time limit, so the count is asked first.
        QVERIFY(finished.count() == 1 || finished.wait(kTestWaitMs));
        QStringList refused;
        for (const DeviceListRegistration::Refused &r : registration.refused())
            refused << QStringLiteral("%1:%2").arg(r.at).arg(r.textId);
        // The place counts from 0 here, whereas the report shown to the operator counts from 1.
        QCOMPARE(refused, QStringList({"1:960"}));
        // The one registered beforehand and the two that were accepted.
        QCOMPARE(env.devices()->devices().size(), 3);
    }

    // What the model refused at the registration is said in its own words: an address
    // registered meanwhile as that, a store the database refused as the database's, never as
    // an address another device holds.
    void theRegistrationSaysTheModelsOwnReason()
    {
        DevicesTestEnv env;
        env.registerDevice("Known", "10.8.4.1", 7070);
        // The database refuses one row; the judgement before it cannot know.
        ModelTestEnv::query("CREATE TRIGGER RefuseOne BEFORE INSERT ON TDevice "
                            "WHEN NEW.Name = 'Refused' BEGIN SELECT RAISE(ABORT, 'full'); END");
        Widget_Wizard_ImportGroup page;
        QTemporaryDir dir;
        const QString path = dir.filePath("list.xml");
        QVERIFY(writeFile(path,
                          "<list>"
                          "<NO DeviceName=\"First\" IP=\"10.8.4.2\" MediaPort=\"7070\" "
                          "UserName=\"u\"/>"
                          "<NO DeviceName=\"Refused\" IP=\"10.8.4.3\" MediaPort=\"7070\" "
                          "UserName=\"u\"/>"
                          "<NO DeviceName=\"Last\" IP=\"10.8.4.4\" MediaPort=\"7070\" "
                          "UserName=\"u\"/>"
                          "</list>"));
        // The trigger aborts the insertion of "Refused" alone. Its address is free and its entry
        // sound, so the refusal can only arise when the row is stored.
        QVERIFY(page.importDevicesFrom(path));
        QCOMPARE(env.devices()->devices().size(), 3);
        // Entry 2 of 3 gets 5553, the database's reason, and not 960, which stands for an address
        // already taken.
        QCOMPARE(env.lastToast(), DeviceListJudge::report({{2, "Refused", getText(5553)}}, 3));
    }

    // Writes and reads without the page or the model in between, so the two halves of the file
    // format are checked against each other.
    void anExportReadsBackTheSameDevices()
    {
        DevicesTestEnv env;
        KVDevice *a = env.registerDevice("A", "10.7.2.1", 9000);
        QTemporaryDir dir;
        const QString path = dir.filePath("Device.xml");
        QVERIFY(KVDeviceListFile::write(path, {a}));
        QList<KVDevice *> read;
        QVERIFY(KVDeviceListFile::read(path, &read));
        QCOMPARE(read.size(), 1);
        QCOMPARE(read.first()->Name, a->Name);
        QCOMPARE(read.first()->Address, a->Address);
        QCOMPARE(read.first()->Port, a->Port);
        QCOMPARE(read.first()->User, a->User);
        QCOMPARE(read.first()->Password, a->Password);
        // The devices made by read() were not handed to a model, so the caller has to delete them.
        qDeleteAll(read);
    }

    // A report asks the logged-in devices, waits on a timer for their answers and then writes one
    // line per device, including those that could not be asked.
    void reportAsksSessionsAndListsEveryDevice()
    {
        DevicesTestEnv env;
        DevicesTestEnv::setEdition("DRISK");
        env.addSim(KVSimDevice::Dvr4, "North", "192.168.77.81");
        env.addSim(KVSimDevice::Dvr4, "South", "192.168.77.82");
        KVDevice *north = env.registerDevice("North", "192.168.77.81");
        KVDevice *south = env.registerDevice("South", "192.168.77.82");
        // No simulated recorder stands at this address, so the device stays offline.
        env.registerDevice("Away", "192.168.77.83");
        // Both logins must be complete before the click, since only logged-in devices are sent the
        // requests.
        QTRY_COMPARE(north->status(), int(KVDevice::LoggedIn));
        QTRY_COMPARE(south->status(), int(KVDevice::LoggedIn));
        Widget_Wizard_ImportGroup page;
        QDir reports(KVConfig::instance()->reportDir());
        // Emptied first, so that the one file found below is this report.
        reports.removeRecursively();

        // The sessions ask 614 for themselves too: only the report's own requests count.
        const int before614 = reportCommands(env, 614);
        page.reportButton()->click();
        QCOMPARE(reportCommands(env, 614) - before614, 2);
        // Counted without a baseline, so the test relies on nothing but the report sending this
        // command.
        QCOMPARE(reportCommands(env, 616), 2);
        QVERIFY(page.reportTimer()->isActive());
        // The timer stops once the report is written; the file can be looked for only after that.
        QTRY_VERIFY(!page.reportTimer()->isActive());
        const QStringList files = reports.entryList({"Drisk_*.txt"}, QDir::Files);
        QCOMPARE(files.size(), 1);
        QVERIFY(QRegularExpression("^Drisk_\\d{8}_\\d{6}\\.txt$").match(files.first()).hasMatch());
        QFile file(reports.filePath(files.first()));
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        // One heading line and the three devices, in the order of their registration.
        QCOMPARE(lines.size(), 4);
        // Only the beginning is compared: the last columns depend on what the recorder answered.
        // The offline device has fixed zeros there, so its line is compared whole.
        QVERIFY(lines.at(1).startsWith("North\t192.168.77.81\t7070\tonline\t4\t"));
        QVERIFY(lines.at(2).startsWith("South\t192.168.77.82\t7070\tonline\t4\t"));
        QCOMPARE(lines.at(3), QString("Away\t192.168.77.83\t7070\toffline\t4\t0\t0"));
        // The flags were cleared with the writing.
        QVERIFY(!DevMsgDistributor::current()->statusReportComplete());
        // With both flags cleared, answers to this report cannot make the next one seem complete
        // from the start.
        QVERIFY(!DevMsgDistributor::current()->lastReportComplete());
    }

    void reportWithoutTheRightSendsNothing()
    {
        DevicesTestEnv env(KVUser::Operator);
        DevicesTestEnv::setEdition("DRISK");
        env.addSim(KVSimDevice::Dvr4, "North", "192.168.77.81");
        KVDevice *north = env.registerDevice("North", "192.168.77.81");
        QTRY_COMPARE(north->status(), int(KVDevice::LoggedIn));
        Widget_Wizard_ImportGroup page;
        // Unlike export and import, this button stays enabled for an operator: the click reaches
        // the slot, which refuses with a toast.
        page.reportButton()->click();
        QCOMPARE(env.lastToast(), QString("You have no permition!"));
        // 616 is the command to look at, because the sessions send 614 on their own account.
        QCOMPARE(reportCommands(env, 616), 0);
        QVERIFY(!page.reportTimer()->isActive());
    }
};

// As the class with Q_OBJECT is declared in a .cpp, its generated .moc must be included below it
// for the program to link.
DEVICES_TEST_MAIN(TestImportFiles)
#include "tst_importfiles.moc"
