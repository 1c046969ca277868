#include "ConfigPageFixture.h"
#include "RecordSweep.h"

#include <QRegularExpression>
#include <QtTest>

using namespace ConfigTestEnv;
using namespace RecordSweep;

namespace {

// The parameter ids the journal shows written, from its entry `from` on.
QList<quint32> patternWrittenIds(int from)
{
    static const QRegularExpression idPattern(QStringLiteral("param (\\d+)"));
    QList<quint32> ids;
    const QList<KVSimFleet::JournalEntry> journal = KVSimFleet::instance()->journal();
    for (const KVSimFleet::JournalEntry &e : journal.mid(from)) {
        if (e.operation != QLatin1String("SetParam"))
            continue;
        const QRegularExpressionMatch m = idPattern.match(e.arguments);
        if (m.hasMatch() && !ids.contains(m.captured(1).toUInt()))
            ids << m.captured(1).toUInt();
    }
    return ids;
}

// The differing bytes of two blocks of the parameter, as "offset: read -> now", at most eight
// of them; the fields the device owns and the pages' address words are left out.
QString patternDifferences(quint32 id, const QString &block, const QByteArray &read,
                           const QByteArray &now)
{
    QStringList list;
    if (read.size() != now.size())
        list << QStringLiteral("size %1 -> %2").arg(read.size()).arg(now.size());
    for (int k = 0; k < qMin(read.size(), now.size()) && list.size() < 8; ++k) {
        if (read[k] != now[k] && !addressField(id, k) && !deviceOwned(id, k)) {
            list << QStringLiteral("%1: %2 -> %3").arg(k)
                        .arg(quint8(read[k]), 2, 16, QLatin1Char('0'))
                        .arg(quint8(now[k]), 2, 16, QLatin1Char('0'));
        }
    }
    return list.isEmpty() ? QString() : block + QLatin1Char(' ') + list.join(QStringLiteral(", "));
}

// What the device holds now against what it answered to the page's reads.
QString patternChangedBytes(const QString &device, quint32 id)
{
    KVSimFleet *fleet = KVSimFleet::instance();
    const KVSimParamImage read = fleet->answered(device, id);
    const KVSimParamImage now = fleet->device(device).currentImage(id);
    QStringList list;
    if (!read.header.isEmpty()) {
        const QString diff = patternDifferences(id, QStringLiteral("header"), read.header,
                                                now.header);
        if (!diff.isEmpty())
            list << diff;
    }
    for (int k = 0; k < read.items.size(); ++k) {
        if (read.items[k].isEmpty())
            continue;
        const QString diff =
            patternDifferences(id, QStringLiteral("item %1").arg(k), read.items[k],
                               now.items.value(k));
        if (!diff.isEmpty())
            list << diff;
    }
    return list.join(QStringLiteral("; "));
}

} // namespace

// Devices in the field hold values this client has no entry for (newer firmware, other
// editions). Every record of every default-fleet device is filled with such values in turn;
// a Save of each page without an edit must give the device back exactly what it sent.
class tst_PatternSaves : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { m_fleet.fixture.stop(); }
    void init() { m_fleet.fixture.reset(); }
    void cleanup() { m_fleet.restore(); }

    void plainSaveChangesNoByte_data();
    void plainSaveChangesNoByte();

private:
    RecordSweep::Fleet m_fleet;
};

void tst_PatternSaves::initTestCase()
{
    QVERIFY(m_fleet.start());
}

void tst_PatternSaves::plainSaveChangesNoByte_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("edition");
    // Every edition whose flags change what the pages show or offer.
    const QStringList editions = {
        QStringLiteral("tarvelon"), QStringLiteral("Pellimar"), QStringLiteral("Havisk"),
        QStringLiteral("Castrow"), QStringLiteral("Brenlow"), QStringLiteral("Fellspar"),
        QStringLiteral("Mordane"), QStringLiteral("Stellwick"), QStringLiteral("DUNMAR"),
        QStringLiteral("JORN"), QStringLiteral("TROSK"), QStringLiteral("RUVEX"),
        QStringLiteral("QZARN"), QStringLiteral("SENDRA"), QStringLiteral("TYVOLL"),
        QStringLiteral("DRISK"), QStringLiteral("Nolt")};
    for (const QString &edition : editions) {
        for (const QString &name : std::as_const(m_fleet.devices))
            QTest::newRow(qPrintable(edition + QStringLiteral(": ") + name)) << name << edition;
    }
}

// For each pattern in turn, every page reads the filled records (the first at its first
// showing, the others on Refresh) and is saved without an edit.
void tst_PatternSaves::plainSaveChangesNoByte()
{
    QFETCH(QString, device);
    QFETCH(QString, edition);
    setEdition(edition);
    KVSimFleet *fleet = KVSimFleet::instance();
    m_fleet.keep(device);
    QStringList problems;
    int saves = 0;
    RemoteSetWidget *frame = nullptr;
    // Values outside every list and range, and each field's maximum.
    for (int pattern : {0x02, 0x7F, 0xC1, 0xFF}) {
        QVERIFY(fleet->editDevice(device, [pattern](KVSimDevice &d) {
            fillDevice(d, char(pattern));
        }));
        const QString tag = QStringLiteral("%1 ").arg(pattern, 2, 16, QLatin1Char('0'));
        if (!frame) {
            fleet->clearJournal();
            frame = m_fleet.fixture.open(device);
        }
        for (int index = 0; index < RemoteSetWidget::PageCount; ++index) {
            if (!frame->isButtonListed(index))
                continue;
            const bool shownBefore = frame->page(index) != nullptr;
            frame->pageButton(index)->click();
            if (!frame->page(index) || frame->shownIndex() != index
                || !frame->saveContainer()->isVisibleTo(frame))
                continue;
            if (shownBefore)
                frame->brush();
            if (frame->needsFirstQuery(index) || !frame->holdsRead(index)) {
                problems << tag + QStringLiteral("page %1: did not load").arg(index);
                continue;
            }
            // The journal keeps what the device answered to the reads: it is not cleared.
            const int from = int(fleet->journal().size());
            frame->paramSetSlot();
            for (quint32 id : patternWrittenIds(from)) {
                if (isOrderRecord(id))
                    continue;
                ++saves;
                const QString changed = patternChangedBytes(device, id);
                if (!changed.isEmpty())
                    problems << tag + QStringLiteral("page %1, parameter %2: %3").arg(index)
                                    .arg(id).arg(changed);
            }
        }
    }
    m_fleet.fixture.dialog.reset();
    // QtTest cuts long messages: every problem gets a line of its own.
    for (const QString &problem : std::as_const(problems))
        qInfo("%s", qPrintable(problem));
    QVERIFY2(problems.isEmpty(),
             qPrintable(QStringLiteral("%1 records changed").arg(problems.size())));
    QVERIFY(saves > 0);
}

QTEST_MAIN(tst_PatternSaves)
#include "tst_patternsaves.moc"
