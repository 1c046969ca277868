/*
 * Checks that ticking a box and then unticking it, with a save after each click, leaves an unusual
 * device byte as it was. The data function crosses the fleet's devices with three fill bytes, and
 * each row fills the device's records, opens its pages and probes their tick inputs one at a time.
 * A probe compares the byte in the device's current image before the first click, after the first
 * save and after the second. The fleet object and two running totals are shared by all rows, so
 * setup has to succeed before any row runs.
 */
#include "ConfigPageFixture.h"
#include "InputSweep.h"
#include "RecordEdits.h"
#include "RecordSweep.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QtTest>

using namespace ConfigTestEnv;
using namespace RecordSweep;

namespace {

// The tick boxes the operator reaches on the page that alone edit one byte of a record the
// device holds, with the page that binds each.
QList<QPair<ParamDlg *, RecordEdits::Binding>> tickInputs(ParamDlg *page)
{
    QList<QPair<ParamDlg *, RecordEdits::Binding>> list;
    for (ParamDlg *owner : InputSweep::pagesOf(page)) {
        const QList<RecordEdits::Binding> &all = owner->edits().bindings();
        for (const RecordEdits::Binding &b : all) {
            // Only a flag stored in a single one-byte field qualifies, because the probe compares
            // exactly one byte with the fill value.
            if (b.kind != RecordEdits::Kind::Flag || b.fields.size() != 1
                || b.fields.first().width != 1 || isOrderRecord(b.paramId)
                || deviceOwned(b.paramId, b.fields.first().offset)
                || !InputSweep::reachable(b.input, page))
                continue;
            auto *box = qobject_cast<QCheckBox *>(b.input.data());
            auto *group = qobject_cast<QGroupBox *>(b.input.data());
            // A group box counts only when it is checkable; a plain one has no tick to click.
            if (!(box && box->isCheckable()) && !(group && group->isCheckable()))
                continue;
            bool alone = true;
            // Drops a tick whose byte is also covered by another input of the same parameter,
            // since a save could then write that byte from either. A field at offset 4 with width
            // 4 covers bytes 4 to 7: a tick at 6 is dropped (4 <= 6 and 8 > 6), one at 8 is kept
            // (8 > 8 fails). Items are not compared, so an overlap in a different item also drops
            // the tick.
            for (const RecordEdits::Binding &o : all) {
                for (const RecordEdits::Field &f : o.fields) {
                    if (o.input != b.input && o.paramId == b.paramId
                        && f.offset <= b.fields.first().offset
                        && f.offset + f.width > b.fields.first().offset)
                        alone = false;
                }
            }
            if (alone)
                list.append({owner, b});
        }
    }
    return list;
}

void clickTick(QWidget *input)
{
    if (auto *box = qobject_cast<QCheckBox *>(input))
        clickBox(box);
    else if (auto *group = qobject_cast<QGroupBox *>(input))
        InputSweep::clickGroup(group);
    // Queued events run here, so that the caller saves or reads the input only after they have
    // been handled.
    QCoreApplication::processEvents();
}

bool ticked(const QWidget *input)
{
    // QCheckBox derives from QAbstractButton but QGroupBox does not, hence the two casts. A null
    // input fails both and reads as clear.
    if (auto *button = qobject_cast<const QAbstractButton *>(input))
        return button->isChecked();
    auto *group = qobject_cast<const QGroupBox *>(input);
    return group && group->isChecked();
}

} // namespace

// A tick box shows a byte as ticked or clear; a byte the device holds other than the page's
// own 0 and 1 (0x7F, 0xFF, 0xC3) is the device's. Every tick box of every page of every
// default-fleet device, on records filled with such bytes: clicked, saved, clicked back and
// saved again (the image page saves each click by itself), the device holds its byte again.
class tst_TickBytes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_fleet.start()); }
    void cleanupTestCase()
    {
        qInfo("tick boxes clicked and back over two Saves: %d probes, %d wrote another byte",
              m_probes, m_faults);
        m_fleet.fixture.stop();
    }
    void init() { m_fleet.fixture.reset(); }
    // Qt Test calls this after each data row, also when a check in the row failed, so the next
    // device does not depend on how the last row ended.
    void cleanup() { m_fleet.restore(); }

    void tickedAndBackWritesTheDevicesByte_data();
    void tickedAndBackWritesTheDevicesByte();

private:
    RecordSweep::Fleet m_fleet;
    int m_probes = 0;
    int m_faults = 0;
};

void tst_TickBytes::tickedAndBackWritesTheDevicesByte_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("fill");
    for (const QString &name : std::as_const(m_fleet.devices)) {
        // The fill goes into the row name in hex, so 0xC3 gives a name ending in ", c3".
        for (int fill : {0x7F, 0xFF, 0xC3})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(name).arg(fill, 2, 16)))
                << name << fill;
    }
}

void tst_TickBytes::tickedAndBackWritesTheDevicesByte()
{
    QFETCH(QString, device);
    QFETCH(int, fill);
    KVSimFleet *fleet = KVSimFleet::instance();
    Records stored;
    QVERIFY(m_fleet.prepare(device, fill, &stored));
    RemoteSetWidget *frame = m_fleet.fixture.open(device);
    QStringList problems;
    int probes = 0;
    for (int index = 0; index < RemoteSetWidget::PageCount; ++index) {
        ParamDlg *page = ConfigPageFixture::openSavablePage(frame, index);
        if (!page)
            continue;
        const int count = int(tickInputs(page).size());
        for (int n = 0; n < count; ++n) {
            // Every probe starts from the same filled records, whatever the previous one saved.
            // The inputs are then collected again instead of being kept from the count above, and
            // the index is checked against the new list because it may be shorter.
            fleet->editDevice(device, [&stored](KVSimDevice &d) {
                d.setAllCurrentImages(stored);
            });
            frame->brush();
            const auto inputs = tickInputs(page);
            if (n >= inputs.size())
                break;
            const auto &[owner, b] = inputs.at(n);
            // The item is settled before the first click, so all later reads look at the same
            // record.
            const int item = b.item == RecordEdits::ShownItem
                ? owner->edits().shownItem(b.paramId)
                : b.item;
            const int at = b.fields.first().offset;
            const auto held = [&] {
                const KVSimParamImage image = fleet->device(device).currentImage(b.paramId);
                const QByteArray record =
                    item == RecordEdits::Header ? image.header : image.items.value(item);
                // The cast to quint8 keeps 0xFF at 255; as a signed char it could become -1, the
                // value that stands for a record too short to hold the byte.
                return at < record.size() ? int(quint8(record.at(at))) : -1;
            };
            // A byte that does not hold the fill at the start, or is absent (-1), cannot show
            // whether the fill comes back.
            if (held() != fill)
                continue;
            const bool first = ticked(b.input);
            m_fleet.fixture.questions.clear();
            clickTick(b.input);
            frame->paramSetSlot();
            QCoreApplication::processEvents();
            // A click that wrote nothing (the page refused it, or asked first) probes nothing.
            if (held() == fill || !b.input || ticked(b.input) == first)
                continue;
            // Here the first save is known to have changed the byte. With a fill of 0xC3, this
            // second click and save must bring back 0xC3; a plain 0 or 1 is reported as a problem.
            clickTick(b.input);
            frame->paramSetSlot();
            QCoreApplication::processEvents();
            ++probes;
            if (held() != fill)
                problems << QStringLiteral("page %1, param %2 item %3 byte %4 (%5 first): "
                                           "%6 written back")
                                .arg(index).arg(b.paramId).arg(item).arg(at)
                                .arg(first ? QStringLiteral("ticked") : QStringLiteral("clear"))
                                .arg(held(), 2, 16, QLatin1Char('0'));
        }
    }
    m_fleet.fixture.dialog.reset();
    // The totals are added before the final check, because QVERIFY2 returns from the function on
    // failure and the failing rows would otherwise be missing from the summary.
    m_probes += probes;
    m_faults += int(problems.size());
    for (const QString &p : std::as_const(problems))
        qInfo("%s", qPrintable(p));
    qInfo("%s: %d tick boxes probed, %d wrote another byte", qPrintable(QTest::currentDataTag()),
          probes, int(problems.size()));
    QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("%1 faults").arg(problems.size())));
}

QTEST_MAIN(tst_TickBytes)
#include "tst_tickbytes.moc"
