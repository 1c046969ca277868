#include "AnalyticsRulePage.h"
#include "GroupBox.h"
#include "InputSweep.h"
#include "KVDevice.h"
#include "MainStreamPage.h"
#include "MotionPage.h"
#include "PageProtocol.h"

#include <QComboBox>
#include <QMap>
#include <QSet>
#include <QtTest>

using namespace ConfigTestEnv;
using namespace RecordSweep;
using namespace InputSweep;

namespace {

using DeviceRecords = RecordSweep::Records;

// A bound input the operator reaches on the page as it first shows.
struct SaveProbeTarget
{
    QPointer<ParamDlg> owner;
    QPointer<QWidget> input;

    const RecordEdits::Binding *binding() const
    {
        return owner ? owner->edits().bindingOf(input) : nullptr;
    }
};

enum class SaveFailure { Refused, Dropped };

// Whether `after` differs from `before` in the input's own field(s) of the record it shows.
bool fieldWritten(const RecordEdits::Binding &b, const RecordEdits &edits,
                  const DeviceRecords &before, const DeviceRecords &after)
{
    const int item = b.item == RecordEdits::ShownItem ? edits.shownItem(b.paramId) : b.item;
    const auto record = [&](const DeviceRecords &records) {
        const KVSimParamImage image = records.value(b.paramId);
        return item == RecordEdits::Header ? image.header : image.items.value(item);
    };
    const QByteArray was = record(before);
    const QByteArray now = record(after);
    for (const RecordEdits::Field &f : b.fields) {
        if (was.mid(f.offset, f.width) != now.mid(f.offset, f.width))
            return true;
    }
    return false;
}

// The video an analytics page's rules are drawn on.
bool isRulePanel(const QWidget *input)
{
    for (QWidget *w = input ? input->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto *page = qobject_cast<AnalyticsRulePage *>(w))
            return page->videoPanel() == input;
    }
    return false;
}

// The accounts a device checks a login against.
constexpr quint32 AccountsId = 505;


} // namespace

// A Save the device does not take, on every page of every default-fleet device with its
// records as shipped and filled with bytes no list or range knows: each input the page first
// shows is changed, the Save fails (the device refusing it, or the device dropping and
// coming back), the edit stays on screen with Save on, and the next Save writes exactly what
// a Save that went through the first time writes.
class tst_FailedSaves : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_fleet.start()); }
    void cleanupTestCase();
    void init() { m_fleet.fixture.reset(); }
    void cleanup() { m_fleet.restore(); }

    void failedSaveKeepsTheEdit_data();
    void failedSaveKeepsTheEdit();
    // Save all, the device refusing: the image page's scene list keeps its edit.
    void failedSaveAllKeepsTheEdit();
    // The records as shipped but for one list's byte the list has no entry for, one list at a
    // time (0x7F, then 0xC1): every input of the page changed alone, the Save fails and is
    // made again.
    void failedSaveBesideAnUnlistedByte_data();
    void failedSaveBesideAnUnlistedByte();
    // The main stream page of each recorder whose records hold a frame rate the page does not
    // list: every bit rate it offers picked, saved (the rate written, and shown as read back)
    // and saved after a failed Save (shown all along, and written by the next Save).
    void mainStreamRateBesideAnUnlistedFrameRate_data();
    void mainStreamRateBesideAnUnlistedFrameRate();
    void mainStreamRateBesideAnUnlistedResolution_data();
    void mainStreamRateBesideAnUnlistedResolution();

private:
    QList<SaveProbeTarget> targetsOf(ParamDlg *page) const;
    // Drawn areas the operator reaches that take no drawing on this device, named with why.
    void noteUndrawable(int index, ParamDlg *page);
    // The device's records as kept for the case, and the page read again.
    void resetPage();
    // One change, a Save that fails, then a Save that goes through; false when the change
    // reaches nothing even without a failure (nothing to probe). The recipe's steps (a
    // channel picked) are taken before the change, each time the page is read again.
    bool probe(int index, const QList<SaveProbeTarget> &targets, SaveFailure failure,
               QStringList *problems, const Recipe &recipe = {});
    // The motion page's picture drawn on the first channel that shows a grid and, where the
    // device has areas, the first that shows areas (motion detection ticked first where it is
    // off), each Save failing both ways; a way of drawing no channel offers is named.
    int probeMotionPicture(int index, MotionPage *page, QStringList *problems);
    // Changes every input, in order, as the operator would; what each shows then.
    QStringList change(int index, const QList<SaveProbeTarget> &targets);
    bool recover(SaveFailure failure);
    // Each bit rate of the main stream page picked beside a byte of the channel record that
    // its list shows as "Other" (the frame rate, the resolution): saved, and saved again
    // after a failed Save.
    void rateBesideUnlisted(int byte, const QList<int> &values,
                            ComboBox *(MainStreamPage::*list)() const);

    RecordSweep::Fleet m_fleet;
    QString m_device;
    RemoteSetWidget *m_frame = nullptr;
    DeviceRecords m_stored;
    // The records as shipped: the accounts a device checks when it takes the client back.
    DeviceRecords m_shipped;
    QList<QPointer<ParamDlg>> m_enabledAtFirst;
    // Probes, and those that lost the edit, by SaveFailure.
    int m_probes[2] = {};
    int m_lost[2] = {};
    // Drawn areas probed alone, and those that lost the edit.
    int m_areaProbes = 0;
    int m_areaLost = 0;
    // Of them, analytics rules drawn on a page's video; and drawn areas that wrote nothing.
    int m_ruleProbes = 0;
    int m_ruleLost = 0;
    int m_areaIdle = 0;
    // Drawn areas reached that take no drawing, by the reason.
    QMap<QString, int> m_areaUndrawable;
    // The motion picture's probes and losses, on a grid and on areas; devices where a way of
    // drawing was not found.
    int m_motionProbes[2] = {};
    int m_motionLost[2] = {};
    QStringList m_motionUnprobed;
    // Inputs changed beside an unlisted byte, and pages losing an edit there, of pages checked.
    int m_unlistedProbes = 0;
    int m_unlistedLost = 0;
    QSet<QString> m_unlistedPages;
    QSet<QString> m_unlistedLosing;
    // Bit rates picked beside an unlisted frame rate, those lost or written otherwise, and
    // the recorders and frame rates where one was.
    int m_rateProbes = 0;
    int m_rateFaults = 0;
    QSet<QString> m_rateRecorders;
    QSet<QString> m_rateLosingRecorders;
    QSet<int> m_rateLosingValues;
};

void tst_FailedSaves::cleanupTestCase()
{
    qInfo("device refusing: %d probes, %d lost the edit", m_probes[0], m_lost[0]);
    qInfo("device dropping and returning: %d probes, %d lost the edit", m_probes[1], m_lost[1]);
    qInfo("drawn areas alone: %d probes, %d lost the edit; %d wrote nothing", m_areaProbes,
          m_areaLost, m_areaIdle);
    qInfo("of them analytics rules: %d probes, %d lost the edit", m_ruleProbes, m_ruleLost);
    for (auto it = m_areaUndrawable.cbegin(); it != m_areaUndrawable.cend(); ++it)
        qInfo("drawn areas reached that take no drawing: %d, %s", it.value(),
              qPrintable(it.key()));
    qInfo("the motion picture on a channel picked: cells of a grid %d probes, %d lost; "
          "rectangle areas %d probes, %d lost", m_motionProbes[0], m_motionLost[0],
          m_motionProbes[1], m_motionLost[1]);
    for (const QString &u : std::as_const(m_motionUnprobed))
        qInfo("motion picture not drawn: %s", qPrintable(u));
    qInfo("inputs beside an unlisted byte: %d probes, %d lost the edit; pages losing an edit: "
          "%d of %d", m_unlistedProbes, m_unlistedLost, int(m_unlistedLosing.size()),
          int(m_unlistedPages.size()));
    qInfo("bit rates beside an unlisted frame rate: %d probes, %d faults; recorders losing "
          "one: %d of %d; frame rates: %d", m_rateProbes, m_rateFaults,
          int(m_rateLosingRecorders.size()), int(m_rateRecorders.size()),
          int(m_rateLosingValues.size()));
    m_fleet.fixture.stop();
}

void tst_FailedSaves::failedSaveKeepsTheEdit_data()
{
    // VEXA_FAILED_SAVES_FILLS names the fills to walk ("shipped", "00", "7f", "c1"; all of
    // them when unset), so that several processes share the walk.
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("fill");
    const QString only = qEnvironmentVariable("VEXA_FAILED_SAVES_FILLS");
    const QStringList fills = only.isEmpty() ? fillNames() : only.split(QLatin1Char(','));
    for (const QString &name : std::as_const(m_fleet.devices))
        addFillRows(name, fills);
}

QList<SaveProbeTarget> tst_FailedSaves::targetsOf(ParamDlg *page) const
{
    QList<SaveProbeTarget> targets;
    for (ParamDlg *owner : pagesOf(page)) {
        for (const RecordEdits::Binding &b : owner->edits().bindings()) {
            if (b.input && !deviceOwned(b.paramId, b.fields.value(0).offset)
                && drivable(b, page) && unchangeable(b).isEmpty())
                targets.append({owner, b.input});
        }
    }
    return targets;
}

void tst_FailedSaves::noteUndrawable(int index, ParamDlg *page)
{
    for (ParamDlg *owner : pagesOf(page)) {
        for (const RecordEdits::Binding &b : owner->edits().bindings()) {
            if (!b.input || b.kind != RecordEdits::Kind::Area
                || deviceOwned(b.paramId, b.fields.value(0).offset) || !drivable(b, page))
                continue;
            const QString why = unchangeable(b);
            if (why.isEmpty())
                continue;
            ++m_areaUndrawable[why];
            qInfo("page %d %s (param %u at %d): takes no drawing, %s", index,
                  b.input->metaObject()->className(), b.paramId, b.fields.value(0).offset,
                  qPrintable(why));
        }
    }
}

void tst_FailedSaves::resetPage()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    fleet->clearFaults();
    fleet->editDevice(m_device, [this](KVSimDevice &d) { d.setAllCurrentImages(m_stored); });
    fleet->clearJournal();
    m_frame->brush();
    settlePage(m_frame, m_enabledAtFirst);
}

bool tst_FailedSaves::recover(SaveFailure failure)
{
    KVSimFleet *fleet = KVSimFleet::instance();
    if (failure == SaveFailure::Refused) {
        fleet->clearFaults();
        return true;
    }
    // A filled accounts record lets nobody in: the device checks the login against the
    // accounts it shipped with, and holds the filled ones again once the client is back.
    const KVSimParamImage accounts = fleet->device(m_device).currentImage(AccountsId);
    fleet->editDevice(m_device, [this](KVSimDevice &d) {
        d.currentImage(AccountsId) = m_shipped.value(AccountsId);
    });
    KVDevice *device = m_fleet.fixture.devices.value(m_device);
    fleet->deviceUp(m_device);
    const bool back = QTest::qWaitFor(
        [device] { return device->status() == KVDevice::LoggedIn; }, 10000);
    fleet->editDevice(m_device,
                      [&accounts](KVSimDevice &d) { d.currentImage(AccountsId) = accounts; });
    // The frame hears of the return from the device's own signal: let it run.
    QCoreApplication::processEvents();
    return back;
}

QStringList tst_FailedSaves::change(int index, const QList<SaveProbeTarget> &targets)
{
    QStringList shown;
    for (const SaveProbeTarget &t : targets) {
        if (t.binding() && drivable(*t.binding(), m_frame->page(index)))
            changeInput(*t.binding(), t.owner->edits());
        QCoreApplication::processEvents();
    }
    for (const SaveProbeTarget &t : targets)
        shown << shownOf(t.input);
    return shown;
}

bool tst_FailedSaves::probe(int index, const QList<SaveProbeTarget> &targets,
                            SaveFailure failure, QStringList *problems, const Recipe &recipe)
{
    KVSimFleet *fleet = KVSimFleet::instance();
    const RecordEdits::Binding *b = targets.isEmpty() ? nullptr : targets.first().binding();
    if (!b)
        return false;
    const auto prepared = [&] {
        resetPage();
        for (const Opening &o : recipe) {
            if (!applyOpening(o, m_frame->page(index)))
                return false;
        }
        QCoreApplication::processEvents();
        return true;
    };
    const QString at = QStringLiteral("page %1 %2 (param %3 at %4)%5%6").arg(index)
                           .arg(QString::fromLatin1(targets.first().input->metaObject()
                                                        ->className()))
                           .arg(b->paramId).arg(b->fields.value(0).offset)
                           .arg(targets.size() > 1
                                    ? QStringLiteral(" and %1 more inputs").arg(targets.size() - 1)
                                    : QString())
                           .arg(failure == SaveFailure::Dropped ? QStringLiteral(", dropped")
                                                                : QString())
                           + (recipe.isEmpty() ? QString()
                                               : QStringLiteral(" after %1 steps (entry %2)")
                                                     .arg(recipe.size())
                                                     .arg(recipe.first().value));
    // What a Save that goes through writes.
    if (!prepared())
        return false;
    const QStringList edited = change(index, targets);
    m_frame->paramSetSlot();
    QCoreApplication::processEvents();
    const DeviceRecords expected = fleet->device(m_device).allCurrentImages();
    // What the page shows once that Save went: an input the Save itself sets by the page's
    // rule (a password field it clears) is no edit a failure can lose.
    QStringList saved;
    for (const SaveProbeTarget &t : targets)
        saved << shownOf(t.input);
    if (strayBytes(m_stored, expected, {}, Walk::Both).isEmpty())
        return false;
    // A drawn area alone counts where the drawing itself reached its field, not only what the
    // operator did to be let draw there (a box ticked, room made for a rule).
    if (targets.size() == 1 && b->kind == RecordEdits::Kind::Area
        && !fieldWritten(*b, targets.first().owner->edits(), m_stored, expected))
        return false;

    // The same changes, and the Save fails.
    if (!prepared())
        return false;
    if (failure == SaveFailure::Refused) {
        fleet->failOperation(QStringLiteral("SetParam"), KV_ERR_OFFLINE, m_device);
    } else {
        KVDevice *device = m_fleet.fixture.devices.value(m_device);
        fleet->deviceDown(m_device);
        if (!QTest::qWaitFor([device] { return device->status() != KVDevice::LoggedIn; },
                             kTestWaitMs)) {
            *problems << at + QStringLiteral(": the device did not drop");
            recover(failure);
            return false;
        }
    }
    if (change(index, targets) != edited) {
        recover(failure);
        return false;
    }
    m_frame->paramSetSlot();
    QCoreApplication::processEvents();
    QStringList faults;
    const auto showsEdits = [&](const QString &when) {
        for (int k = 0; k < targets.size(); ++k) {
            const QString now = shownOf(targets[k].input);
            if (now != edited[k] && now != saved[k]) {
                faults << QStringLiteral("input %1 shows %2 %3, not %4").arg(k).arg(now, when,
                                                                                 edited[k]);
                return;
            }
        }
    };
    if (!strayBytes(m_stored, fleet->device(m_device).allCurrentImages(), {},
                    Walk::Both).isEmpty())
        faults << QStringLiteral("the failed Save wrote");
    showsEdits(QStringLiteral("after the failed Save"));
    if (!m_frame->saveButton()->isEnabled() || !RemoteConfig::pageModified(index))
        faults << QStringLiteral("Save is off after the failed Save (%1)")
                      .arg(m_frame->statusText());
    if (!recover(failure))
        faults << QStringLiteral("the device did not come back");
    else
        showsEdits(QStringLiteral("once the device is back"));
    m_frame->paramSetSlot();
    const QStringList wrong =
        strayBytes(expected, fleet->device(m_device).allCurrentImages(), {}, Walk::Both);
    if (!wrong.isEmpty())
        faults << QStringLiteral("the next Save wrote ")
                      + wrong.mid(0, 3).join(QStringLiteral(", "));
    ++m_probes[int(failure)];
    const bool area = targets.size() == 1 && b->kind == RecordEdits::Kind::Area;
    m_areaProbes += area ? 1 : 0;
    if (!faults.isEmpty()) {
        ++m_lost[int(failure)];
        m_areaLost += area ? 1 : 0;
        m_ruleLost += area && isRulePanel(targets.first().input) ? 1 : 0;
        *problems << at + QStringLiteral(": ") + faults.join(QStringLiteral("; "));
    }
    return true;
}

int tst_FailedSaves::probeMotionPicture(int index, MotionPage *page, QStringList *problems)
{
    constexpr quint32 Motion = MotionPage::ParamId;
    constexpr int RowsByte = 52;
    constexpr int ColumnsByte = 53;
    // Only a grid mode that sizes each channel's grid from its record offers areas.
    constexpr int AreasMode = 2;
    QComboBox *channels = page->channelCombo();
    RubberWidget *picture = page->videoArea();
    const int modes = page->gridMode() == AreasMode ? 2 : 1;
    const Records stored = m_stored;
    int probed = 0;
    bool done[2] = {};
    QStringList unprobed[2];
    // The records as the case keeps them; then, where a fill left a way of drawing unoffered,
    // the same records with each channel's grid size as shipped.
    for (int pass = 0; pass < 2; ++pass) {
        QString how;
        if (pass == 1) {
            if (!m_stored.contains(Motion) || !m_shipped.contains(Motion))
                break;
            KVSimParamImage &image = m_stored[Motion];
            const KVSimParamImage &shipped = m_shipped[Motion];
            bool changed = false;
            for (int k = 0; k < image.items.size() && k < shipped.items.size(); ++k) {
                for (int at : {RowsByte, ColumnsByte}) {
                    if (at >= image.items[k].size() || at >= shipped.items[k].size())
                        continue;
                    changed = changed || image.items[k][at] != shipped.items[k][at];
                    image.items[k][at] = shipped.items[k][at];
                }
            }
            if (!changed)
                break;
            how = QStringLiteral(" (grid sizes as shipped)");
        }
        // The first channel entry that shows each way of drawing, reachable as the operator
        // finds it: the entry picked, and motion detection ticked where the channel has it off.
        Recipe recipes[2];
        QString why[2] = {QStringLiteral("no channel shows a grid"),
                          QStringLiteral("no channel shows areas")};
        for (int k = 0; k < channels->count(); ++k) {
            resetPage();
            Recipe recipe{{channels, k}};
            if (!applyOpening(recipe.first(), page))
                continue;
            if (!page->motionGroup()->isChecked()) {
                recipe.append({page->motionGroup(), 1});
                if (!applyOpening(recipe.last(), page))
                    continue;
            }
            const int mode = page->rectangleMode() ? 1 : 0;
            const RecordEdits::Binding *b = page->edits().bindingOf(picture);
            if (!b || done[mode] || !recipes[mode].isEmpty())
                continue;
            if (!reachable(picture, page))
                why[mode] = QStringLiteral("the picture is hidden or off");
            else if (const QString u = unchangeable(*b); !u.isEmpty())
                why[mode] = u;
            else
                recipes[mode] = recipe;
        }
        for (int mode = 0; mode < modes; ++mode) {
            if (done[mode])
                continue;
            const QString way = mode ? QStringLiteral("areas") : QStringLiteral("a grid");
            if (recipes[mode].isEmpty()) {
                unprobed[mode] << QStringLiteral("%1%2: %3")
                                      .arg(QTest::currentDataTag(), how, why[mode]);
                continue;
            }
            for (SaveFailure failure : {SaveFailure::Refused, SaveFailure::Dropped}) {
                const int lost = m_lost[int(failure)];
                if (!probe(index, {SaveProbeTarget{page, picture}}, failure, problems,
                           recipes[mode])) {
                    unprobed[mode] << QStringLiteral("%1%2: a drawing on %3 changes nothing")
                                          .arg(QTest::currentDataTag(), how, way);
                    continue;
                }
                done[mode] = true;
                ++probed;
                ++m_motionProbes[mode];
                m_motionLost[mode] += m_lost[int(failure)] - lost;
            }
        }
        if (done[0] && (modes == 1 || done[1]))
            break;
    }
    for (int mode = 0; mode < modes; ++mode) {
        if (!done[mode])
            m_motionUnprobed << unprobed[mode];
    }
    m_stored = stored;
    resetPage();
    return probed;
}

void tst_FailedSaves::failedSaveKeepsTheEdit()
{
    QFETCH(QString, device);
    QFETCH(int, fill);
    m_device = device;
    QVERIFY(m_fleet.prepare(device, fill, &m_stored, &m_shipped));
    m_frame = m_fleet.fixture.open(device);
    QStringList problems;
    int probes = 0;
    int pages = 0;
    drawingsNotTaken() = 0;
    for (int index = 0; index < RemoteSetWidget::PageCount; ++index) {
        ParamDlg *page = ConfigPageFixture::openSavablePage(m_frame, index);
        if (!page)
            continue;
        m_enabledAtFirst = enabledPagesOf(page);
        const QList<SaveProbeTarget> targets = targetsOf(page);
        noteUndrawable(index, page);
        // Every input the page first shows changed at once, the device refusing the Save and
        // the device dropping and coming back; where the changes together reach nothing (a
        // rule between them refuses them), the first input alone that does.
        int probed = 0;
        for (SaveFailure failure : {SaveFailure::Refused, SaveFailure::Dropped}) {
            if (probe(index, targets, failure, &problems)) {
                ++probed;
                continue;
            }
            for (const SaveProbeTarget &t : targets) {
                if (probe(index, {t}, failure, &problems)) {
                    ++probed;
                    break;
                }
            }
        }
        // And each input alone, the device refusing the Save; an analytics page's video alone
        // even where it is the page's only input, the device refusing and dropping. Where the
        // operator can draw a rule there (unchangeable() passed it), a drawing that writes
        // nothing is a fault of the sweep's operator or of the page, named: the panel never
        // drops out of the count unsaid.
        for (const SaveProbeTarget &t : targets) {
            const bool rules = isRulePanel(t.input);
            const bool area = t.binding() && t.binding()->kind == RecordEdits::Kind::Area;
            if (targets.size() < 2 && !area)
                continue;
            // A field a drawn area shares with another input is never set back for that
            // input (RecordEdits::setBack): the rule area is the rules' bytes alone.
            for (const RecordEdits::Binding &o : rules ? t.owner->edits().bindings()
                                                       : QList<RecordEdits::Binding>()) {
                if (!o.input || o.input == t.input || o.paramId != t.binding()->paramId)
                    continue;
                for (const RecordEdits::Field &f : o.fields) {
                    if (PageRules::overlaps(f, t.binding()->fields.value(0)))
                        problems << QStringLiteral("page %1: the rule area overlaps a %2 at %3")
                                        .arg(index)
                                        .arg(QString::fromLatin1(o.input->metaObject()
                                                                     ->className()))
                                        .arg(f.offset);
                }
            }
            for (SaveFailure failure : {SaveFailure::Refused, SaveFailure::Dropped}) {
                if (failure == SaveFailure::Dropped && !area)
                    break;
                if (probe(index, {t}, failure, &problems)) {
                    ++probed;
                    m_ruleProbes += rules ? 1 : 0;
                } else if (rules) {
                    problems << QStringLiteral("page %1: a rule drawn on the video wrote nothing")
                                    .arg(index);
                } else if (area) {
                    // The sweep drew as the operator does and reached no byte of the area's
                    // own: its drawing misses what the operator grabs, or the page drops it.
                    ++m_areaIdle;
                    problems << QStringLiteral("page %1 %2 (param %3 at %4)%5: drawn alone, "
                                               "wrote nothing")
                                    .arg(index)
                                    .arg(QString::fromLatin1(t.input->metaObject()
                                                                 ->className()))
                                    .arg(t.binding()->paramId)
                                    .arg(t.binding()->fields.value(0).offset)
                                    .arg(failure == SaveFailure::Dropped
                                             ? QStringLiteral(", dropped") : QString());
                }
            }
        }
        if (auto *motion = qobject_cast<MotionPage *>(page))
            probed += probeMotionPicture(index, motion, &problems);
        probes += probed;
        pages += probed > 0 ? 1 : 0;
        resetPage();
    }
    if (drawingsNotTaken() > 0)
        problems << QStringLiteral("%1 rules or zones drawn on a page's video were not taken")
                        .arg(drawingsNotTaken());
    m_fleet.fixture.dialog.reset();
    m_frame = nullptr;
    qInfo("%s: %d pages, %d probes", qPrintable(QTest::currentDataTag()), pages, probes);
    for (const QString &p : std::as_const(problems))
        qInfo("%s", qPrintable(p));
    QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("%1 faults").arg(problems.size())));
    QVERIFY(probes > 0);
}

void tst_FailedSaves::failedSaveAllKeepsTheEdit()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    const QString device = QStringLiteral("Gate Camera");
    constexpr int ImagePage = 35;
    constexpr int SceneByte = 8;
    m_device = device;
    m_fleet.keep(device);
    m_frame = m_fleet.fixture.open(device);
    QVERIFY(m_frame->isButtonListed(ImagePage));
    m_frame->pageButton(ImagePage)->click();
    ParamDlg *page = m_frame->page(ImagePage);
    QVERIFY(page);
    QComboBox *scene = nullptr;
    quint32 paramId = 0;
    for (const RecordEdits::Binding &b : page->edits().bindings()) {
        if (b.fields.value(0).offset == SceneByte && qobject_cast<QComboBox *>(b.input.data())) {
            scene = qobject_cast<QComboBox *>(b.input.data());
            paramId = b.paramId;
        }
    }
    QVERIFY(scene && scene->count() > 1);
    const int next = (scene->currentIndex() + 1) % scene->count();
    fleet->failOperation(QStringLiteral("SetParam"), KV_ERR_OFFLINE, device);
    pickEntry(scene, next);
    QCoreApplication::processEvents();
    m_frame->allParamSetSlot();
    QCOMPARE(scene->currentIndex(), next);
    QVERIFY(RemoteConfig::pageModified(ImagePage));
    fleet->clearFaults();
    m_frame->allParamSetSlot();
    const KVSimParamImage image = fleet->device(device).currentImage(paramId);
    const QByteArray record = image.header.isEmpty() ? image.items.value(0) : image.header;
    QCOMPARE(int(quint8(record.at(SceneByte))), next);
    m_fleet.fixture.dialog.reset();
    m_frame = nullptr;
}

void tst_FailedSaves::failedSaveBesideAnUnlistedByte_data()
{
    // Two values no list of the fleet offers: a high ASCII byte, and one past every signed
    // byte's range that no page writes itself.
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("unlistedByte");
    for (const int byte : {0x7F, 0xC1}) {
        for (const QString &name : std::as_const(m_fleet.devices))
            QTest::newRow(qPrintable(QStringLiteral("%1, 0x%2").arg(name).arg(byte, 2, 16)))
                << name << byte;
    }
}

void tst_FailedSaves::failedSaveBesideAnUnlistedByte()
{
    QFETCH(QString, device);
    QFETCH(int, unlistedByte);
    m_device = device;
    Records shipped;
    QVERIFY(m_fleet.prepare(device, -1, &shipped, &m_shipped));
    m_frame = m_fleet.fixture.open(device);
    QStringList problems;
    int unlisted = 0;
    for (int index = 0; index < RemoteSetWidget::PageCount; ++index) {
        ParamDlg *page = ConfigPageFixture::openSavablePage(m_frame, index);
        if (!page)
            continue;
        m_enabledAtFirst = enabledPagesOf(page);
        // The lists of the page, as it first shows.
        QList<SaveProbeTarget> lists;
        for (const SaveProbeTarget &t : targetsOf(page)) {
            if (qobject_cast<QComboBox *>(t.input.data()))
                lists << t;
        }
        for (const SaveProbeTarget &l : std::as_const(lists)) {
            const RecordEdits::Binding *lb = l.binding();
            if (!lb || !shipped.contains(lb->paramId) || isOrderRecord(lb->paramId))
                continue;
            // The list's first byte holds a value none of its entries stands for.
            m_stored = shipped;
            KVSimParamImage &image = m_stored[lb->paramId];
            const int at = lb->fields.value(0).offset;
            QList<QByteArray *> records;
            if (lb->item == RecordEdits::Header)
                records << &image.header;
            else
                for (QByteArray &item : image.items)
                    records << &item;
            for (QByteArray *r : std::as_const(records)) {
                if (at >= 4 && at < r->size())
                    (*r)[at] = char(unlistedByte);
            }
            resetPage();
            auto *combo = qobject_cast<QComboBox *>(l.input.data());
            if (!combo || !reachable(combo, page) || !FormKit::showsOtherValue(combo))
                continue;
            ++unlisted;
            const QString pageName = QStringLiteral("%1 page %2").arg(device).arg(index);
            m_unlistedPages << pageName;
            // Every input of the page changed alone as it shows beside the unlisted byte, the
            // list that holds it included (an entry picked in place of the device's value).
            for (const SaveProbeTarget &t : targetsOf(page)) {
                const int lost = m_lost[0];
                QStringList found;
                if (!probe(index, {t}, SaveFailure::Refused, &found))
                    continue;
                ++m_unlistedProbes;
                if (m_lost[0] != lost) {
                    ++m_unlistedLost;
                    m_unlistedLosing << pageName;
                    for (const QString &f : std::as_const(found))
                        problems << QStringLiteral("byte %1 of param %2 unlisted: %3").arg(at)
                                        .arg(lb->paramId).arg(f);
                }
            }
        }
        m_stored = shipped;
        resetPage();
    }
    m_fleet.fixture.dialog.reset();
    m_frame = nullptr;
    qInfo("%s: %d lists shown holding an unlisted byte", qPrintable(device), unlisted);
    for (const QString &p : std::as_const(problems))
        qInfo("%s", qPrintable(p));
    QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("%1 faults").arg(problems.size())));
}

void tst_FailedSaves::mainStreamRateBesideAnUnlistedFrameRate_data()
{
    // The default edition, and one whose frame-rate list skips rates (1, 2, 4, 6, ...) and
    // offers one bit rate a rate.
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("edition");
    for (const QString &edition : {QStringLiteral("tarvelon"), QStringLiteral("Havisk")}) {
        for (const QString &name : std::as_const(m_fleet.devices))
            QTest::newRow(qPrintable(name + QStringLiteral(", ") + edition)) << name << edition;
    }
}

void tst_FailedSaves::mainStreamRateBesideAnUnlistedFrameRate()
{
    // Outside every frame-rate list, and between the entries of the lists that skip rates.
    rateBesideUnlisted(13, {0x7F, 0xC1, 0x00, 0xFF, 31, 26, 3, 5, 7},
                       &MainStreamPage::frameRateCombo);
}

void tst_FailedSaves::mainStreamRateBesideAnUnlistedResolution_data()
{
    mainStreamRateBesideAnUnlistedFrameRate_data();
}

void tst_FailedSaves::mainStreamRateBesideAnUnlistedResolution()
{
    // Codes past every resolution list, and codes between the entries of the lists that
    // skip codes.
    rateBesideUnlisted(12, {0x7F, 0xC1, 0xFF, 30, 21, 15, 8, 6, 5, 4, 2},
                       &MainStreamPage::resolutionCombo);
}

void tst_FailedSaves::rateBesideUnlisted(int byte, const QList<int> &values,
                                         ComboBox *(MainStreamPage::*list)() const)
{
    constexpr quint32 MainStream = MainStreamPage::ParamId;
    constexpr int Index = MainStreamPage::CatalogueIndex;
    constexpr int RateByte = 8;
    const int FrameRateByte = byte;
    KVSimFleet *fleet = KVSimFleet::instance();
    QFETCH(QString, device);
    QFETCH(QString, edition);
    m_device = device;
    Records shipped;
    QVERIFY(m_fleet.prepare(device, -1, &shipped, &m_shipped));
    ConfigTestEnv::setEdition(edition);
    // The page as the operator opens it on the device's records as they are now.
    MainStreamPage *page = nullptr;
    const auto open = [&] {
        fleet->clearFaults();
        fleet->editDevice(device, [this](KVSimDevice &d) { d.setAllCurrentImages(m_stored); });
        fleet->clearJournal();
        m_frame = m_fleet.fixture.open(device);
        page = qobject_cast<MainStreamPage *>(
            ConfigPageFixture::openSavablePage(m_frame, Index));
        return page != nullptr;
    };
    m_stored = shipped;
    if (!shipped.contains(MainStream) || !open())
        QSKIP("the device lists no main stream page");
    QStringList problems;
    int unlisted = 0;
    for (const int frameRate : values) {
        m_stored = shipped;
        for (QByteArray &item : m_stored[MainStream].items)
            item[FrameRateByte] = char(frameRate);
        QVERIFY(open());
        if (!FormKit::showsOtherValue((page->*list)()))
            continue;
        ++unlisted;
        m_rateRecorders << device;
        const int channel = page->shownChannel();
        const auto written = [&] {
            const QByteArray item =
                fleet->device(device).currentImage(MainStream).items.value(channel);
            return item.size() >= RateByte + 4 ? ConfigPageFixture::u32(item, RateByte)
                                               : quint32(0xFFFFFFFF);
        };
        const int entries = page->bitRateCombo()->count()
            - (FormKit::showsOtherValue(page->bitRateCombo()) ? 1 : 0);
        for (int q = 0; q < entries; ++q) {
            for (SaveFailure failure : {SaveFailure::Refused, SaveFailure::Dropped}) {
                QVERIFY(open());
                QComboBox *rates = page->bitRateCombo();
                if (q >= rates->count() || q == rates->currentIndex())
                    continue;
                const QString text = rates->itemText(q);
                const quint32 code = rates->itemData(q).toUInt();
                const QString at = QStringLiteral("byte %5 = %1, \"%2\" (code %3)%4")
                                       .arg(frameRate).arg(text).arg(code)
                                       .arg(failure == SaveFailure::Dropped
                                                ? QStringLiteral(", dropped") : QString())
                                       .arg(byte);
                QStringList faults;
                ++m_rateProbes;
                if (failure == SaveFailure::Refused) {
                    // A Save that goes through writes the rate; read back, the page shows it.
                    pickEntry(rates, q);
                    QCoreApplication::processEvents();
                    m_frame->paramSetSlot();
                    QCoreApplication::processEvents();
                    if (written() != code)
                        faults << QStringLiteral("the Save wrote %1").arg(written());
                    m_frame->brush();
                    if (rates->currentText() != text || FormKit::showsOtherValue(rates))
                        faults << QStringLiteral("read back as %1: %2")
                                      .arg(rates->currentIndex()).arg(rates->currentText());
                    QVERIFY(open());
                    rates = page->bitRateCombo();
                    fleet->failOperation(QStringLiteral("SetParam"), KV_ERR_OFFLINE, device);
                } else {
                    KVDevice *kv = m_fleet.fixture.devices.value(device);
                    fleet->deviceDown(device);
                    QVERIFY(QTest::qWaitFor(
                        [kv] { return kv->status() != KVDevice::LoggedIn; }, kTestWaitMs));
                }
                // The Save fails: the pick stays shown, and the next Save writes it.
                pickEntry(rates, q);
                QCoreApplication::processEvents();
                m_frame->paramSetSlot();
                QCoreApplication::processEvents();
                const auto shows = [&](const QString &when) {
                    if (rates->currentIndex() < 0 || rates->currentText() != text)
                        faults << QStringLiteral("%1 shows %2: %3 (%4)").arg(when)
                                      .arg(rates->currentIndex())
                                      .arg(rates->currentText(), m_frame->statusText());
                };
                shows(QStringLiteral("after the failed Save"));
                QVERIFY(recover(failure));
                shows(QStringLiteral("once the device is back"));
                m_frame->paramSetSlot();
                QCoreApplication::processEvents();
                if (written() != code)
                    faults << QStringLiteral("the next Save wrote %1 (%2)").arg(written())
                                  .arg(m_frame->statusText());
                if (!faults.isEmpty()) {
                    ++m_rateFaults;
                    m_rateLosingRecorders << device;
                    m_rateLosingValues << frameRate;
                    problems << at + QStringLiteral(": ") + faults.join(QStringLiteral("; "));
                }
            }
        }
    }
    m_stored = shipped;
    m_fleet.fixture.dialog.reset();
    m_frame = nullptr;
    qInfo("%s: %d values of byte %d unlisted", qPrintable(QTest::currentDataTag()), unlisted,
          byte);
    for (const QString &p : std::as_const(problems))
        qInfo("%s", qPrintable(p));
    QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("%1 faults").arg(problems.size())));
}

QTEST_MAIN(tst_FailedSaves)
#include "tst_failedsaves.moc"
