/*
 * Checks that pinning with TZ unset keeps local times at the same instants, and that a TZ already
 * set survives. Each test sets TZ itself first, as the variable is shared by the whole process.
 */
#include "LocalTimeZone.h"

#include <QDateTime>
#include <QTest>

class tst_LocalTimeZone : public QObject
{
    Q_OBJECT

private slots:
    void pinKeepsTheSameZone();
    void pinLeavesASetZoneAlone();
};

void tst_LocalTimeZone::pinKeepsTheSameZone()
{
    qunsetenv("TZ");
    // Unsetting the variable alone leaves the C library's cached zone in place.
    tzset();
    // A winter and a summer day, so a zone with daylight saving shows both offsets.
    const QList<QDateTime> local = {QDateTime(QDate(2026, 1, 15), QTime(12, 0)),
                                    QDateTime(QDate(2026, 7, 15), QTime(12, 0))};
    QList<qint64> before;
    for (const QDateTime &t : local)
        before << t.toMSecsSinceEpoch();

    LocalTimeZone::pin();
    QCOMPARE(qgetenv("TZ"), QByteArray(":/etc/localtime"));
    for (int i = 0; i < local.size(); ++i) {
        // Built anew from date and time, since the earlier objects may still carry the offset
        // found before the pin.
        const QDateTime again(local.at(i).date(), local.at(i).time());
        QCOMPARE(again.toMSecsSinceEpoch(), before.at(i));
    }
}

void tst_LocalTimeZone::pinLeavesASetZoneAlone()
{
    qputenv("TZ", "UTC");
    LocalTimeZone::pin();
    QCOMPARE(qgetenv("TZ"), QByteArray("UTC"));
}

QTEST_APPLESS_MAIN(tst_LocalTimeZone)
#include "tst_localtimezone.moc"
