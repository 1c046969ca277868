/*
 * Checks how the system pages turn values into stored bytes and back, by calling their static
 * functions directly. The table-driven tests name the expected result in each row, and for days
 * and clock hours the test also converts back, so that a value read from a device is saved
 * unchanged. The last two tests cover the firmware file filter and the fixed-size password field
 * of a user record.
 */
#include "FirmwareUpdatePage.h"
#include "MaintainRules.h"
#include "UserRecord.h"

#include <QRegularExpression>
#include <QtTest>

// The system pages' encodings, without widgets or devices.
class tst_SystemRules : public QObject
{
    Q_OBJECT

private slots:
    void maintainDay_data();
    void maintainDay();
    void twelveHourClock_data();
    void twelveHourClock();
    void upgradeMode_data();
    void upgradeMode();
    void firmwareFilter();
    void shortPasswordFillsField();
};

void tst_SystemRules::maintainDay_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("hybrid");
    QTest::addColumn<bool>("maker");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("stored");
    // Where the day is not stored plainly it is moved up by 6, so 15 becomes 21 and 1 becomes 7.
    // Types 3 and 4 are plain; type 0 becomes plain through the hybrid or the maker flag.
    QTest::newRow("NVR") << 3 << 0 << false << 15 << 15;
    QTest::newRow("DVR") << 0 << 0 << false << 15 << 21;
    QTest::newRow("hybrid recorder") << 0 << 1 << false << 15 << 15;
    QTest::newRow("IP camera") << 4 << 0 << false << 31 << 31;
    QTest::newRow("maker class") << 0 << 0 << true << 1 << 1;
    QTest::newRow("mobile recorder") << 1 << 0 << false << 1 << 7;
}

void tst_SystemRules::maintainDay()
{
    QFETCH(int, type);
    QFETCH(int, hybrid);
    QFETCH(bool, maker);
    QFETCH(int, shown);
    QFETCH(int, stored);
    const bool plain = MaintainRules::storesPlainDay(type, hybrid, maker);
    QCOMPARE(int(MaintainRules::encodeDay(shown, plain)), stored);
    QCOMPARE(MaintainRules::decodeDay(quint8(stored), plain), shown);
}

void tst_SystemRules::twelveHourClock_data()
{
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("meridiem");
    // Midnight and noon both show 12 and differ only in the meridiem, so adding 12 for the second
    // half of the day is not enough: 12 must go back to 0 in the first half and stay 12 in the
    // second.
    QTest::newRow("midnight") << 0 << 12 << 0;
    QTest::newRow("morning") << 9 << 9 << 0;
    QTest::newRow("noon") << 12 << 12 << 1;
    QTest::newRow("evening") << 18 << 6 << 1;
}

void tst_SystemRules::twelveHourClock()
{
    QFETCH(int, hour);
    QFETCH(int, shown);
    QFETCH(int, meridiem);
    const MaintainRules::ClockHour h = MaintainRules::toTwelveHour(hour);
    QCOMPARE(h.hour, shown);
    QCOMPARE(h.meridiem, meridiem);
    QCOMPARE(MaintainRules::fromTwelveHour(h.hour, h.meridiem), hour);
}

void tst_SystemRules::upgradeMode_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("byte230");
    QTest::addColumn<int>("mode");
    QTest::newRow("camera") << 4 << 0x00 << 0;
    QTest::newRow("recorder") << 0 << 0x40 << 1;
    QTest::newRow("NVR") << 3 << 0x00 << 1;
    QTest::newRow("camera, newer") << 4 << 0x80 << 3;
    // Bit 7 of the byte decides first and gives mode 3 whatever the type; 0xC0 has bit 6 set too,
    // which changes nothing. Without bit 7, the camera gets 0 and recorders 1.
    QTest::newRow("recorder, newer") << 0 << 0xC0 << 3;
}

void tst_SystemRules::upgradeMode()
{
    QFETCH(int, type);
    QFETCH(int, byte230);
    QFETCH(int, mode);
    QCOMPARE(FirmwareUpdatePage::upgradeMode(type, quint8(byte230)), mode);
}

void tst_SystemRules::firmwareFilter()
{
    const QString filter = FirmwareUpdatePage::nameFilter();
    QVERIFY(filter.endsWith(QStringLiteral("(*.sw*  *.SW*)")));
    // The patterns a name filter of that form offers.
    const QStringList patterns = filter.section(QLatin1Char('('), -1).chopped(1).split(
        QLatin1Char(' '), Qt::SkipEmptyParts);
    auto offered = [&patterns](const QString &file) {
        for (const QString &p : patterns) {
            // The expression is anchored and case-sensitive: the whole name must match, and fw.SW1
            // is found only through the upper-case pattern.
            const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(p));
            if (re.match(file).hasMatch())
                return true;
        }
        return false;
    };
    QVERIFY(offered(QStringLiteral("fw.sw")));
    QVERIFY(offered(QStringLiteral("fw.swu")));
    QVERIFY(offered(QStringLiteral("fw.SW1")));
    QVERIFY(!offered(QStringLiteral("fw.bin")));
}

void tst_SystemRules::shortPasswordFillsField()
{
    ByteRecord r(UserRecord::Size);
    // A marker in the byte right behind the password field, which covers bytes 8 to 15, to reveal
    // a write that runs over.
    r.setU8(16, 0x55);
    UserRecord::setPassword(r, false, false, QStringLiteral("abcdefghij"));
    QCOMPARE(r.raw(8, 8), QByteArray("abcdefgh"));
    QCOMPARE(r.u8(16), quint8(0x55)); // the confirmation field is not touched
    // Eight characters leave no room for a closing zero, so reading has to stop at the field's end
    // by itself.
    QCOMPARE(UserRecord::password(r, false), QStringLiteral("abcdefgh"));
    // The shorter password must also clear the six characters left over from the longer one.
    UserRecord::setPassword(r, false, false, QStringLiteral("ab"));
    QCOMPARE(r.raw(8, 8), QByteArray("ab\0\0\0\0\0\0", 8));
}

QTEST_MAIN(tst_SystemRules)
#include "tst_systemrules.moc"
