#include "AlarmPage.h"
#include "CheckBox.h"
#include "ConfigPageFixture.h"
#include "FrameTexts.h"
#include "KvComboBox.h"
#include "PageCatalogue.h"
#include "RecordEdits.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

using namespace ConfigTestEnv;

namespace {

struct ParamCall
{
    QString operation;
    quint32 id = 0;
};

// The parameter reads and writes of the journal, in call order.
QList<ParamCall> paramCalls(const QStringList &operations)
{
    static const QRegularExpression idPattern(QStringLiteral("param (\\d+)"));
    QList<ParamCall> list;
    for (const KVSimFleet::JournalEntry &e : KVSimFleet::instance()->journal()) {
        if (!operations.contains(e.operation))
            continue;
        const QRegularExpressionMatch m = idPattern.match(e.arguments);
        if (m.hasMatch())
            list.append({e.operation, m.captured(1).toUInt()});
    }
    return list;
}

const QStringList kReads = {QStringLiteral("QueryParam"), QStringLiteral("QueryParamEx")};
const QStringList kWrites = {QStringLiteral("SetParam")};

// The next read of the parameter on the device fails.
void failRead(const QString &device, quint32 id)
{
    for (const QString &op : kReads)
        KVSimFleet::instance()->failOperation(op, 1, device, int(id), true);
}

// Records whose write is an order to the device (restore, log search, file install), not a
// copy of what it holds.
bool isOrder(quint32 id)
{
    const KVSimParamShape *shape = KVSimParamTable::find(id);
    return !shape || !shape->readable || id == 580;
}

// Where two blocks first differ, or empty when they are equal.
QString firstDifference(const QString &block, const QByteArray &read, const QByteArray &now)
{
    if (read == now)
        return QString();
    int k = 0;
    while (k < read.size() && k < now.size() && read[k] == now[k])
        ++k;
    return QStringLiteral("%1 byte %2 of %3: read %4, now %5")
        .arg(block).arg(k).arg(read.size())
        .arg(QString::fromLatin1(read.mid(k, 8).toHex()),
             QString::fromLatin1(now.mid(k, 8).toHex()));
}

// What was written differs from what was read: the first differing block, or empty.
QString writtenDiffers(const QString &device, quint32 id)
{
    KVSimFleet *fleet = KVSimFleet::instance();
    const KVSimParamImage read = fleet->answered(device, id);
    const KVSimParamImage now = fleet->device(device).currentImage(id);
    bool anyRead = !read.header.isEmpty();
    if (anyRead) {
        const QString diff = firstDifference(QStringLiteral("header"), read.header, now.header);
        if (!diff.isEmpty())
            return diff;
    }
    for (int k = 0; k < read.items.size(); ++k) {
        if (read.items[k].isEmpty())
            continue;
        anyRead = true;
        const QString diff = firstDifference(QStringLiteral("item %1").arg(k), read.items[k],
                                             now.items.value(k));
        if (!diff.isEmpty())
            return diff;
    }
    return anyRead ? QString() : QStringLiteral("written without being read");
}

// The controls an operator can change on the page: its shown, enabled tick boxes, then its
// shown, enabled lists of more than one entry (none inside a table).
QList<QWidget *> usableControls(QWidget *page)
{
    const auto usable = [page](QWidget *w) {
        for (QWidget *p = w->parentWidget(); p && p != page; p = p->parentWidget()) {
            if (qobject_cast<QAbstractItemView *>(p))
                return false;
        }
        return w->isVisibleTo(page) && w->isEnabled();
    };
    QList<QWidget *> list;
    for (QCheckBox *box : page->findChildren<QCheckBox *>()) {
        if (usable(box))
            list << box;
    }
    for (QComboBox *combo : page->findChildren<QComboBox *>()) {
        if (usable(combo) && combo->count() > 1)
            list << combo;
    }
    return list;
}

// What the control shows, to compare after the dialog was opened again.
QString shownValue(QWidget *control)
{
    if (auto *box = qobject_cast<QCheckBox *>(control))
        return box->isChecked() ? QStringLiteral("ticked") : QStringLiteral("clear");
    const auto *combo = static_cast<QComboBox *>(control);
    return QStringLiteral("entry %1 %2").arg(combo->currentIndex()).arg(combo->currentText());
}

QString describe(const QList<QWidget *> &controls)
{
    QStringList names;
    for (QWidget *w : controls) {
        auto *box = qobject_cast<QCheckBox *>(w);
        names << (box ? box->text() : shownValue(w));
    }
    return names.join(QStringLiteral(" | "));
}

// The bytes in which two sets of parameter images differ, as (parameter, item, offset).
QList<std::tuple<quint32, int, int>> changedBytes(const QHash<quint32, KVSimParamImage> &before,
                                                  const QHash<quint32, KVSimParamImage> &after)
{
    QList<std::tuple<quint32, int, int>> list;
    const auto compare = [&list](quint32 id, int item, const QByteArray &a, const QByteArray &b) {
        for (int k = 0; k < qMax(a.size(), b.size()); ++k) {
            if (k >= a.size() || k >= b.size() || a[k] != b[k])
                list.append({id, item, k});
        }
    };
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const KVSimParamImage now = after.value(it.key());
        compare(it.key(), RecordEdits::Header, it.value().header, now.header);
        for (int k = 0; k < qMax(it.value().items.size(), now.items.size()); ++k)
            compare(it.key(), k, it.value().items.value(k), now.items.value(k));
    }
    return list;
}

// Shows the listed pages of the open dialog one by one and hands each that opened with Save
// on its bottom bar to `visit`; the journal then holds what showing the page called (for the
// page shown at opening, what the opening called).
template<typename Visit>
void forEachSavingPage(RemoteSetWidget *frame, Visit visit)
{
    for (int index = 0; index < RemoteSetWidget::PageCount; ++index) {
        if (!frame->isButtonListed(index))
            continue;
        if (!frame->page(index))
            KVSimFleet::instance()->clearJournal();
        frame->pageButton(index)->click();
        if (frame->page(index) && frame->shownIndex() == index
            && frame->saveContainer()->isVisibleTo(frame))
            visit(index);
    }
}

QString where(const QString &device, int index, quint32 id = 0)
{
    return QStringLiteral("%1, page %2%3").arg(device).arg(index)
        .arg(id ? QStringLiteral(", parameter %1").arg(id) : QString());
}

} // namespace

// The whole page catalogue on every device of the simulated fleet: a save without an edit
// gives the device back exactly the bytes it sent, and a page whose read failed (at its first
// showing or on Refresh) sends nothing.
class tst_CatalogSaves : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { m_fixture.stop(); }
    void init() { m_fixture.reset(); }
    void cleanup() { setEdition(QStringLiteral("tarvelon")); }

    void plainSaveWritesBackWhatWasRead_data();
    void plainSaveWritesBackWhatWasRead();
    void failedReadSendsNothing_data();
    void failedReadSendsNothing();
    void valueOutsideListGoesBack_data();
    void valueOutsideListGoesBack();
    void sensorRecordPerAlarmInput();
    void operatorEditKeptAlone_data();
    void operatorEditKeptAlone();

private:
    // The listed pages of the device with Save on their bottom bar, each with the parameters
    // its first showing read.
    QList<QPair<int, QList<quint32>>> savingPages(const QString &device);
    // The page the dialog shows as it opens.
    int firstPageIndex(const QString &device);
    void addDeviceRows();

    ConfigPageFixture::Fixture m_fixture;
    QStringList m_devices;
};

void tst_CatalogSaves::initTestCase()
{
    // One of each model, and the kinds the fleet names apart (a recorder of factory type 1,
    // one that asks for a new factory password, ...).
    const QList<KVSimDevice> fleet = ConfigPageFixture::defaultFleetProfiles();
    QVERIFY(fleet.size() >= 7);
    QVERIFY(m_fixture.start(fleet));
    for (const KVSimDevice &d : fleet)
        m_devices << d.name;
}

void tst_CatalogSaves::addDeviceRows()
{
    QTest::addColumn<QString>("device");
    for (const QString &name : std::as_const(m_devices))
        QTest::newRow(qPrintable(name)) << name;
}

QList<QPair<int, QList<quint32>>> tst_CatalogSaves::savingPages(const QString &device)
{
    QList<QPair<int, QList<quint32>>> list;
    KVSimFleet::instance()->clearJournal();
    forEachSavingPage(m_fixture.open(device), [&list](int index) {
        QList<quint32> ids;
        for (const ParamCall &c : paramCalls(kReads)) {
            if (!ids.contains(c.id))
                ids << c.id;
        }
        list.append({index, ids});
    });
    m_fixture.dialog.reset();
    return list;
}

int tst_CatalogSaves::firstPageIndex(const QString &device)
{
    RemoteSetWidget *frame = m_fixture.open(device);
    const int index = frame->shownIndex();
    m_fixture.dialog.reset();
    return index;
}

void tst_CatalogSaves::plainSaveWritesBackWhatWasRead_data()
{
    // Every edition whose flags change what the pages show or offer; VEXA_CATALOG_EDITIONS
    // (names, comma-separated) takes some of them, so that several processes share the walk.
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("edition");
    QStringList editions = {QStringLiteral("tarvelon"), QStringLiteral("Castrow"),
                            QStringLiteral("Brenlow"),  QStringLiteral("Stellwick"),
                            QStringLiteral("Havisk"),   QStringLiteral("Nolt")};
    const QString chosen = qEnvironmentVariable("VEXA_CATALOG_EDITIONS");
    if (!chosen.isEmpty()) {
        const QStringList names = chosen.split(QLatin1Char(','));
        editions.removeIf([&names](const QString &e) { return !names.contains(e); });
        QVERIFY2(editions.size() == names.size(), qPrintable(chosen));
    }
    for (const QString &edition : std::as_const(editions)) {
        for (const QString &name : std::as_const(m_devices))
            QTest::newRow(qPrintable(edition + QStringLiteral(": ") + name)) << name << edition;
    }
}

void tst_CatalogSaves::plainSaveWritesBackWhatWasRead()
{
    QFETCH(QString, device);
    QFETCH(QString, edition);
    setEdition(edition);
    KVSimFleet *fleet = KVSimFleet::instance();
    fleet->clearJournal();
    RemoteSetWidget *frame = m_fixture.open(device);
    QStringList problems;
    int saved = 0;
    forEachSavingPage(frame, [&](int index) {
        if (frame->needsFirstQuery(index)) {
            problems << where(device, index) + QStringLiteral(": did not load");
            return;
        }
        frame->paramSetSlot();
        for (const ParamCall &c : paramCalls(kWrites)) {
            if (isOrder(c.id))
                continue;
            const QString diff = writtenDiffers(device, c.id);
            if (!diff.isEmpty())
                problems << where(device, index, c.id) + QStringLiteral(": ") + diff;
            ++saved;
        }
    });
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    QVERIFY2(saved > 0, qPrintable(device));
}

void tst_CatalogSaves::failedReadSendsNothing_data()
{
    addDeviceRows();
}

void tst_CatalogSaves::failedReadSendsNothing()
{
    QFETCH(QString, device);
    KVSimFleet *fleet = KVSimFleet::instance();
    QStringList problems;
    const auto pages = savingPages(device);
    const int opening = firstPageIndex(device);
    for (const auto &entry : pages) {
        const int index = entry.first;
        for (quint32 id : entry.second) {
            const QString at = where(device, index, id);
            // The read fails at the page's first showing (for the first page, as the dialog
            // opens).
            const bool firstPage = index == opening;
            if (firstPage)
                failRead(device, id);
            RemoteSetWidget *frame = m_fixture.open(device);
            fleet->clearJournal();
            if (!firstPage) {
                failRead(device, id);
                frame->pageButton(index)->click();
            }
            fleet->clearFaults();
            if (!frame->needsFirstQuery(index))
                problems << at + QStringLiteral(": a failed first read counts as loaded");
            if (frame->saveButton()->isEnabled())
                problems << at + QStringLiteral(": Save enabled after a failed first read");
            frame->paramSetSlot();
            frame->allParamSetSlot();
            if (!paramCalls(kWrites).isEmpty())
                problems << at + QStringLiteral(": sent after a failed first read");

            // A read that succeeds, then a Refresh whose read fails.
            frame->brush();
            if (frame->needsFirstQuery(index)) {
                problems << at + QStringLiteral(": Refresh did not load");
                m_fixture.dialog.reset();
                continue;
            }
            failRead(device, id);
            frame->brush();
            fleet->clearFaults();
            fleet->clearJournal();
            if (frame->saveButton()->isEnabled())
                problems << at + QStringLiteral(": Save enabled after a failed Refresh");
            if (frame->statusText()
                != FrameTexts::refresh(ConfigPageFixture::pageTitle(frame, index), false))
                problems << at + QStringLiteral(": no failure text after a failed Refresh");
            frame->paramSetSlot();
            if (!paramCalls(kWrites).isEmpty())
                problems << at + QStringLiteral(": sent after a failed Refresh");
            m_fixture.dialog.reset();
        }
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

void tst_CatalogSaves::valueOutsideListGoesBack_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("paramId");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("value");
    const QString dvr = QStringLiteral("Shop DVR 4");
    QTest::newRow("record length 7") << dvr << 3 << 519 << 5 << QByteArray("\x07", 1);
    QTest::newRow("e-mail mode 2") << dvr << 10 << 514 << 224 << QByteArray("\x02", 1);
    QTest::newRow("maintenance period 9") << dvr << 29 << 525 << 9 << QByteArray("\x09", 1);
    QTest::newRow("mobile number 2^31 + 5")
        << QStringLiteral("Bus Recorder 4") << 46 << 538 << 44 << QByteArray("\x05\0\0\x80", 4);
}

// A value the page's controls do not offer is shown as it is and goes back unchanged.
void tst_CatalogSaves::valueOutsideListGoesBack()
{
    QFETCH(QString, device);
    QFETCH(int, index);
    QFETCH(int, paramId);
    QFETCH(int, offset);
    QFETCH(QByteArray, value);
    KVSimFleet *fleet = KVSimFleet::instance();
    QVERIFY(fleet->editDevice(device, [&](KVSimDevice &d) {
        d.currentImage(quint32(paramId)).header.replace(offset, value.size(), value);
    }));
    RemoteSetWidget *frame = m_fixture.open(device);
    QVERIFY(frame->isButtonListed(index));
    frame->pageButton(index)->click();
    QVERIFY(!frame->needsFirstQuery(index));
    // The journal keeps what the device answered: the writes are counted, not cleared.
    const int before = int(paramCalls(kWrites).size());
    frame->paramSetSlot();
    QCOMPARE(paramCalls(kWrites).size(), before + 1);
    const QByteArray header = fleet->device(device).currentImage(quint32(paramId)).header;
    QCOMPARE(header.mid(offset, value.size()), value);
    QCOMPARE(writtenDiffers(device, quint32(paramId)), QString());
}

// A recorder with more alarm inputs than channels: every input's record is read and written.
void tst_CatalogSaves::sensorRecordPerAlarmInput()
{
    const QString device = QStringLiteral("Shop DVR 4");
    KVSimFleet *fleet = KVSimFleet::instance();
    QVERIFY(fleet->editDevice(device, [](KVSimDevice &d) {
        d.info.alarmInCount = 8;
        d.resetParameter(AlarmPage::ParamId);
    }));
    RemoteSetWidget *frame = m_fixture.open(device);
    frame->pageButton(AlarmPage::CatalogueIndex)->click();
    auto *page = qobject_cast<AlarmPage *>(frame->page(AlarmPage::CatalogueIndex));
    QVERIFY(page);
    QCOMPARE(page->inputCombo()->count(), 8);
    page->inputCombo()->setCurrentIndex(5);
    const bool before = page->recordBox()->isChecked();
    clickBox(page->recordBox());
    fleet->clearJournal();
    frame->paramSetSlot();
    QCOMPARE(paramCalls(kWrites).size(), 1);
    const KVSimParamImage now = fleet->device(device).currentImage(AlarmPage::ParamId);
    QCOMPARE(now.items.size(), 8);
    QCOMPARE(now.items[5].at(36) != 0, !before);
    QVERIFY(fleet->editDevice(device, [](KVSimDevice &d) {
        d.info.alarmInCount = 4;
        d.resetParameter(AlarmPage::ParamId);
    }));
}

void tst_CatalogSaves::operatorEditKeptAlone_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("index");
    // Which of the page's usable controls is changed.
    QTest::addColumn<int>("nth");
    const QString dvr = QStringLiteral("Shop DVR 4");
    const QString nvr = QStringLiteral("Campus NVR 32");
    const QString hybrid = QStringLiteral("Office Hybrid 16");
    const QString camera = QStringLiteral("Gate Camera");
    QTest::newRow("recorder: record parameters") << dvr << 3 << 1;
    QTest::newRow("recorder: sensor alarms") << dvr << 16 << 0;
    QTest::newRow("NVR: maintenance") << nvr << 29 << 0;
    QTest::newRow("NVR: network") << nvr << 6 << 0;
    QTest::newRow("hybrid: analog channels") << hybrid << 48 << 1;
    QTest::newRow("hybrid: disks") << hybrid << 17 << 0;
    QTest::newRow("camera: image") << camera << 35 << 0;
    QTest::newRow("camera: network") << camera << 6 << 0;
}

// As an operator would: change one value on a page, save, close the dialog and open it again:
// the page shows the change, and the device holds nothing else new.
void tst_CatalogSaves::operatorEditKeptAlone()
{
    QFETCH(QString, device);
    QFETCH(int, index);
    QFETCH(int, nth);
    KVSimFleet *fleet = KVSimFleet::instance();
    const QHash<quint32, KVSimParamImage> before = fleet->device(device).allCurrentImages();
    RemoteSetWidget *frame = m_fixture.open(device);
    QVERIFY(frame->isButtonListed(index));
    frame->pageButton(index)->click();
    QVERIFY(!frame->needsFirstQuery(index));
    const QList<QWidget *> controls = usableControls(frame->page(index));
    QVERIFY2(nth < controls.size(), qPrintable(describe(controls)));
    QWidget *control = controls.at(nth);
    const QString was = shownValue(control);
    if (auto *box = qobject_cast<QCheckBox *>(control)) {
        // The pointer is over the box when it is clicked.
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QCoreApplication::sendEvent(box, &enter);
        box->click();
    } else {
        // As a pick from the open list does.
        auto *combo = static_cast<QComboBox *>(control);
        const int next = (combo->currentIndex() + 1) % combo->count();
        combo->setCurrentIndex(next);
        emit combo->activated(next);
    }
    const QString edited = shownValue(control);
    QVERIFY2(edited != was, qPrintable(describe(controls)));
    // The field the control edits, in the record it shows.
    ParamDlg *page = frame->page(index);
    const RecordEdits::Binding *binding = page->edits().bindingOf(control);
    QVERIFY2(binding, qPrintable(describe(controls)));
    const RecordEdits::Binding field = *binding;
    const int item = field.item == RecordEdits::ShownItem
        ? page->edits().shownItem(field.paramId)
        : field.item;
    QTRY_VERIFY2(frame->saveButton()->isEnabled(), qPrintable(describe(controls)));
    frame->saveButton()->click();
    QCOMPARE(frame->statusText(),
             FrameTexts::saveSent(ConfigPageFixture::pageTitle(frame, index)));
    m_fixture.dialog.reset();

    frame = m_fixture.open(device);
    frame->pageButton(index)->click();
    QCOMPARE(shownValue(usableControls(frame->page(index)).value(nth)), edited);
    m_fixture.dialog.reset();
    // Nothing else changed: every changed byte lies in the control's field.
    const QHash<quint32, KVSimParamImage> after = fleet->device(device).allCurrentImages();
    const QList<std::tuple<quint32, int, int>> changed = changedBytes(before, after);
    QVERIFY(!changed.isEmpty());
    for (const auto &[id, at, offset] : changed) {
        bool inField = id == field.paramId && at == item;
        if (inField) {
            inField = false;
            for (const RecordEdits::Field &f : field.fields)
                inField = inField || (offset >= f.offset && offset < f.offset + f.width);
        }
        QVERIFY2(inField, qPrintable(QStringLiteral("parameter %1 item %2 byte %3")
                                         .arg(id).arg(at).arg(offset)));
    }
    QVERIFY(fleet->editDevice(device,
                              [&before](KVSimDevice &d) { d.setAllCurrentImages(before); }));
}

QTEST_MAIN(tst_CatalogSaves)
#include "tst_catalogsaves.moc"
