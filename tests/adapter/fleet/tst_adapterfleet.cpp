#include "AdapterTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

QString writeFile(const QTemporaryDir& dir, const QByteArray& text)
{
    const QString path = dir.filePath(QStringLiteral("fleet.json"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    f.write(text);
    return path;
}

const QByteArray kLabFleet = R"({"devices": [
    {"name": "Lab NVR", "model": "nvr32", "address": "10.0.0.5", "port": 9000,
     "channels": 24, "accounts": [{"user": "op", "password": "s3cret"}],
     "info": {"173": 1, "228": "0x08"}, "lan": false,
     "firmware": {"url": )" "\"ftp://fw:hunter2@127.0.0.1:2121/lab/fw.sw\"" R"(, "check": 5}},
    {"name": "Lab Cam", "model": "ipc", "address": "cam.lab", "factoryType": 1,
     "webLanguages": "ENU;CHS"}
]})";

// The process's resident memory in kilobytes, as the kernel counts it.
qint64 fleetResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

class tst_AdapterFleet : public QObject
{
    Q_OBJECT

private slots:
    void init() { resetFleet(); }
    void cleanupTestCase() { QKVAdapterRelease(); }

    void fleetFromFile();
    void badFilesKeepTheFleet_data();
    void badFilesKeepTheFleet();
    void specialFilesAreRefused();
    void largeFleetHoldsLittleUntilUsed();
};

void tst_AdapterFleet::fleetFromFile()
{
    QTemporaryDir dir;
    KVSimFleet* fleet = KVSimFleet::instance();
    QString error;
    QVERIFY2(fleet->loadFleetFile(writeFile(dir, kLabFleet), &error), qPrintable(error));
    QCOMPARE(fleet->deviceNames(), QStringList({"Lab NVR", "Lab Cam"}));

    // The file's account logs in (long password form from byte 228), the default one not.
    EventRecorder r, refused;
    KVHANDLE h = connectTo(&r, "10.0.0.5", "op", "s3cret", 0, 9000);
    KVHANDLE other = connectTo(&refused, "10.0.0.5", "admin", "admin123", 0, 9000);
    QTRY_COMPARE(r.count(KVSdkEvent::Connection, 101), 1);
    QTRY_VERIFY(refused.count(KVSdkEvent::Connection, 105) >= 1);
    QByteArray info(424, '\0');
    QCOMPARE(QKVAdapterGetDevInfo(h, info.data(), 424), 0);
    QCOMPARE(int(quint8(info[166])), 24);
    QCOMPARE(int(info[173]), 1);
    QCOMPARE(int(quint8(info[228])), 0x08);
    QKVAdapterConnectionStop(other);
    // The firmware entry: where the device fetches it and its answer to the upgrade check.
    QCOMPARE(fleet->device("Lab NVR").firmwareUrl,
             QStringLiteral("ftp://fw:hunter2@127.0.0.1:2121/lab/fw.sw"));
    QVERIFY(fleet->device("Lab Cam").firmwareUrl.isEmpty());
    QCOMPARE(fleet->device("Lab Cam").webLanguages, QStringLiteral("ENU;CHS"));
    QVERIFY(fleet->device("Lab NVR").webLanguages.isEmpty());
    QCOMPARE(QKVAdapterSimpleCmd(h, 610, 890, nullptr, 0), 0);
    QTRY_COMPARE(r.count(KVSdkEvent::DeviceNotify, 610), 1);
    QCOMPARE(int(quint8(r.ofType(KVSdkEvent::DeviceNotify).last().payload.at(332))), 5);

    // Only devices present on the LAN answer a search; the camera keeps its factory type.
    EventRecorder dialog;
    LanSearchRequest search;
    search.receiver = &dialog;
    QCOMPARE(QKVAdapterSearchDev(-1, &search), 0);
    QTRY_VERIFY(!dialog.events.isEmpty() && dialog.events.last().nullData);
    QCOMPARE(dialog.events.size(), 2);
    QCOMPARE(QByteArray(dialog.events.first().payload.constData() + 204), QByteArray("TQ-DVR"));
}

void tst_AdapterFleet::badFilesKeepTheFleet_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("not JSON") << QByteArray("{\"devices\": [");
    QTest::newRow("no devices") << QByteArray("{\"things\": []}");
    QTest::newRow("unknown model") << QByteArray(
        R"({"devices": [{"name": "X", "model": "toaster", "address": "1.2.3.4"}]})");
    QTest::newRow("no address") << QByteArray(
        R"({"devices": [{"name": "X", "model": "dvr4"}]})");
    QTest::newRow("info offset outside the block") << QByteArray(
        R"({"devices": [{"name": "X", "model": "dvr4", "address": "1.2.3.4",
            "info": {"424": 1}}]})");
    QTest::newRow("info value above a byte") << QByteArray(
        R"({"devices": [{"name": "X", "model": "dvr4", "address": "1.2.3.4",
            "info": {"10": 300}}]})");
    QTest::newRow("clock offset beyond any integer") << QByteArray(
        R"({"devices": [{"name": "X", "model": "dvr4", "address": "1.2.3.4",
            "clockOffsetSeconds": 1e300}]})");
    QTest::newRow("web languages not a text") << QByteArray(
        R"({"devices": [{"name": "X", "model": "ipc", "address": "127.0.0.1",
            "webLanguages": ["CHS"]}]})");
    QTest::newRow("web languages too long") << QByteArray(
        R"({"devices": [{"name": "X", "model": "ipc", "address": "127.0.0.1",
            "webLanguages": ")" + QByteArray(65, 'C') + R"("}]})");
    // Firmware entries, some with a password that no error may repeat.
    const auto firmware = [](const char* entry) {
        return QByteArray(R"({"devices": [{"name": "X", "model": "dvr16", "address": "1.2.3.4",
            "firmware": )") + entry + "}]}";
    };
    QTest::newRow("firmware not an object") << firmware("\"ftp://127.0.0.1/fw.sw\"");
    QTest::newRow("firmware without a URL") << firmware(R"({"check": 1})");
    QTest::newRow("firmware not FTP") << firmware("{\"url\": \"http://u:hunter2@127.0.0.1/fw\"}");
    QTest::newRow("firmware on another machine")
        << firmware("{\"url\": \"ftp://u:hunter2@10.0.0.9:21/fw.sw\"}");
    QTest::newRow("firmware names a folder") << firmware("{\"url\": \"ftp://127.0.0.1/fw/\"}");
    QTest::newRow("firmware URL malformed") << firmware("{\"url\": \"ftp://127.0.0.1:99999/a\"}");
    QTest::newRow("firmware check above a byte")
        << firmware("{\"url\": \"ftp://127.0.0.1/fw.sw\", \"check\": 256}");
    QTest::newRow("firmware check not a number")
        << firmware("{\"url\": \"ftp://127.0.0.1/fw.sw\", \"check\": \"new\"}");
    // Within the size limit, but more devices than a fleet may hold.
    QByteArray many = R"({"devices": [)";
    for (int i = 0; i < 10000; ++i)
        many += QStringLiteral(R"(%1{"name": "d%2", "model": "nvr32", "address": "h%2",
            "channels": 255})").arg(i ? "," : "").arg(i).toUtf8();
    many += "]}";
    QTest::newRow("10000 devices") << many;
    QTest::newRow("larger than the limit")
        << QByteArray(R"({"devices": [")") + QByteArray(5 * 1024 * 1024, 'x') + QByteArray(R"("]})");
}

void tst_AdapterFleet::badFilesKeepTheFleet()
{
    QFETCH(QByteArray, text);
    QTemporaryDir dir;
    KVSimFleet* fleet = KVSimFleet::instance();
    const QStringList before = fleet->deviceNames();
    QString error;
    QVERIFY(!fleet->loadFleetFile(writeFile(dir, text), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY2(!error.contains(QLatin1String("hunter2")), qPrintable(error));
    QCOMPARE(fleet->deviceNames(), before);

    // Named by the environment, a bad file gives the default fleet and a warning.
    qputenv("VEXA_FLEET_FILE", writeFile(dir, text).toUtf8());
    fleet->clearDevices();
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("Device fleet file .* not used")));
    fleet->loadConfiguredFleet();
    qunsetenv("VEXA_FLEET_FILE");
    QCOMPARE(fleet->deviceNames().size(), 11);
}

void tst_AdapterFleet::specialFilesAreRefused()
{
    // /dev/zero would be read without end.
    KVSimFleet* fleet = KVSimFleet::instance();
    const QStringList before = fleet->deviceNames();
    QString error;
    QVERIFY(!fleet->loadFleetFile(QStringLiteral("/dev/zero"), &error));
    QVERIFY(error.contains(QStringLiteral("regular file")));
    QCOMPARE(fleet->deviceNames(), before);
}

void tst_AdapterFleet::largeFleetHoldsLittleUntilUsed()
{
    // The documented maximum is 4,096 devices of 255 channels in under 1 GB: a device holds at
    // most a quarter of a megabyte until the client asks it for something.
    const int devices = 512;
    QJsonArray list;
    for (int d = 0; d < devices; ++d) {
        list.append(QJsonObject{{"name", QStringLiteral("Rec %1").arg(d)},
                                {"model", "nvr32"},
                                {"address",
                                 QStringLiteral("10.9.%1.%2").arg(d / 250).arg(d % 250)},
                                {"channels", 255}});
    }
    QTemporaryDir dir;
    const QString path =
        writeFile(dir, QJsonDocument(QJsonObject{{"devices", list}}).toJson());
    KVSimFleet* fleet = KVSimFleet::instance();
    const qint64 before = fleetResidentKb();
    QString error;
    QVERIFY2(fleet->loadFleetFile(path, &error), qPrintable(error));
    const qint64 grown = fleetResidentKb() - before;
    QVERIFY(before > 0);
    QVERIFY2(grown < devices * 256, qPrintable(QStringLiteral("%1 kB").arg(grown)));
    QCOMPARE(fleet->deviceNames().size(), devices);

    // A device of it answers as one built whole: its channels, its accounts, and an analytics
    // rule record for every channel although it has no rules.
    EventRecorder r;
    KVHANDLE h = connectTo(&r, "10.9.2.11", "admin", "admin123", 0, 7070);
    QTRY_COMPARE(r.count(KVSdkEvent::Connection, 101), 1);
    QByteArray info(424, '\0');
    QCOMPARE(QKVAdapterGetDevInfo(h, info.data(), 424), 0);
    QCOMPARE(int(quint8(info[166])), 255);
    QCOMPARE(QKVAdapterSimpleCmd(h, 612, 890, nullptr, 0), 0);
    QTRY_COMPARE(r.count(KVSdkEvent::DeviceNotify, 205), 1);
    QCOMPARE(r.ofType(KVSdkEvent::DeviceNotify).last().payload.size(), 255 * 264);
    QKVAdapterConnectionStop(h);
}

QTEST_MAIN(tst_AdapterFleet)
#include "tst_adapterfleet.moc"
