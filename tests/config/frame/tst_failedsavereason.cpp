#include "ConfigPageFixture.h"
#include "KVDevice.h"
#include "KVSkin.h"
#include "LineEdit.h"
#include "LivePage.h"
#include "NameRules.h"
#include "TextFit.h"
#include "WidgetGeometry.h"

#include <QLabel>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

using namespace ConfigTestEnv;

namespace {

const QString kDvr = QStringLiteral("Shop DVR 4");

enum class Failure { Refused, Dropped };

// What the status line hides of its text, empty when the whole text shows.
QString statusSpill(const QLabel *status)
{
    QString problem = TextFit::spill(status, status->text());
    if (status->hasHeightForWidth() || status->wordWrap()) {
        const int needed = status->heightForWidth(status->width());
        if (needed > status->height())
            problem += QStringLiteral(" needs %1 px of height, has %2").arg(needed)
                           .arg(status->height());
    }
    return problem;
}

// The frame's timers that are still to fire: one of them would take the reason away.
QStringList pendingTimers(const QObject *frame)
{
    QStringList pending;
    for (const QTimer *t : frame->findChildren<QTimer *>()) {
        if (t->isActive())
            pending << QStringLiteral("%1 ms").arg(t->interval());
    }
    return pending;
}

} // namespace

// A Save the device does not take, as the operator meets it on a screen of 800 x 600: the
// reason shows whole in the status line, and stands there until the operator's next action,
// also once the device is back.
class tst_FailedSaveReason : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(KVSkin::apply(qApp));
        QVERIFY(m_fixture.start(ConfigPageFixture::defaultFleetProfiles()));
    }
    void cleanupTestCase() { m_fixture.stop(); }
    // A case that failed while the device was down leaves none for the next.
    void init()
    {
        m_fixture.reset();
        QVERIFY(bringBack());
    }

    void reasonShowsWholeAndStays_data();
    void reasonShowsWholeAndStays();
    void nextActionTakesTheReason();

private:
    // Opens the DVR's live page, renames its channel and presses Save with the device failing.
    // Returns the status line's text right after the Save.
    QString failSave(Failure failure);
    bool bringBack();

    ConfigPageFixture::Fixture m_fixture;
    RemoteSetWidget *m_frame = nullptr;
    LivePage *m_page = nullptr;
};

QString tst_FailedSaveReason::failSave(Failure failure)
{
    m_page = m_fixture.openPage<LivePage>(kDvr, LivePage::CatalogueIndex);
    m_frame = m_fixture.dialog ? m_fixture.dialog->frame() : nullptr;
    if (!m_page || !m_frame) {
        qWarning("no live page on %s", qPrintable(kDvr));
        return QString();
    }
    QLineEdit *name = m_page->nameEdit();
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Yard"));
    QPushButton *save = m_frame->saveButton();
    if (!QTest::qWaitFor([save] { return save->isEnabled(); }, kTestWaitMs)) {
        qWarning("Save is off after the edit (%s)", qPrintable(name->text()));
        return QString();
    }
    KVSimFleet *fleet = KVSimFleet::instance();
    if (failure == Failure::Refused) {
        fleet->failOperation(QStringLiteral("SetParam"), KV_ERR_OFFLINE, kDvr);
    } else {
        KVDevice *device = m_fixture.devices.value(kDvr);
        fleet->deviceDown(kDvr);
        if (!QTest::qWaitFor([device] { return device->status() != KVDevice::LoggedIn; },
                             kTestWaitMs))
            return QString();
    }
    QTest::mouseClick(m_frame->saveButton(), Qt::LeftButton);
    return m_frame->statusText();
}

bool tst_FailedSaveReason::bringBack()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    fleet->clearFaults();
    KVDevice *device = m_fixture.devices.value(kDvr);
    fleet->deviceUp(kDvr);
    const bool back = QTest::qWaitFor(
        [device] { return device->status() == KVDevice::LoggedIn; }, 20000);
    // The frame hears of the return from the device's own signal.
    QCoreApplication::processEvents();
    return back;
}

void tst_FailedSaveReason::reasonShowsWholeAndStays_data()
{
    QTest::addColumn<Failure>("failure");
    // The session's end names the device: a name as long as the registry takes runs the
    // reason over more lines than the status line's two.
    QTest::addColumn<QString>("deviceName");
    const QString longest = QStringLiteral("Warehouse North Loading Dock Recorder, Building 7 East")
                                .leftJustified(NameRules::DeviceNameLimit, QLatin1Char('x'));
    QTest::newRow("refused") << Failure::Refused << QString();
    QTest::newRow("dropped") << Failure::Dropped << QString();
    QTest::newRow("dropped, longest name") << Failure::Dropped << longest;
}

void tst_FailedSaveReason::reasonShowsWholeAndStays()
{
    QFETCH(Failure, failure);
    QFETCH(QString, deviceName);
    KVDevice *device = m_fixture.devices.value(kDvr);
    QVERIFY(device);
    const QString shippedName = device->Name;
    const auto restore = qScopeGuard([device, shippedName] { device->Name = shippedName; });
    if (!deviceName.isEmpty())
        device->Name = deviceName;
    const QString reason = failSave(failure);
    QVERIFY(m_frame);
    QVERIFY2(!reason.isEmpty(), "the failed Save said nothing");
    QVERIFY(m_frame->saveButton()->isEnabled());
    QLabel *status = m_frame->statusLabel();
    // Laid out as the window shows it: the layouts run from the event loop.
    QTest::qWaitFor([status] { return statusSpill(status).isEmpty(); }, 5000);
    QVERIFY(status->isVisible());
    QVERIFY(WidgetGeometry::visibleInside(status, m_frame->window()));
    const QString spill = statusSpill(status);
    QVERIFY2(spill.isEmpty(), qPrintable(spill));
    // Nothing is left to take it away by time.
    const QStringList pending = pendingTimers(m_frame);
    QVERIFY2(pending.isEmpty(), qPrintable(pending.join(QLatin1String(", "))));
    // The device back (the connection's own news, no action of the operator's) leaves it.
    QVERIFY(bringBack());
    QCOMPARE(m_frame->statusText(), reason);
    QVERIFY2(pendingTimers(m_frame).isEmpty(),
             qPrintable(pendingTimers(m_frame).join(QLatin1String(", "))));
}

// The reason stands until the operator acts again: a Refresh, another page, a Save. An edit
// leaves it: it says why the values being put right did not reach the device.
void tst_FailedSaveReason::nextActionTakesTheReason()
{
    const QList<std::pair<QString, std::function<void()>>> actions = {
        {QStringLiteral("refresh"), [this] {
             QTest::mouseClick(m_frame->refreshButton(), Qt::LeftButton);
         }},
        {QStringLiteral("save"), [this] {
             QTest::mouseClick(m_frame->saveButton(), Qt::LeftButton);
         }},
        {QStringLiteral("other page"), [this] {
             for (int index = 0; index < RemoteSetWidget::PageCount; ++index) {
                 if (index != LivePage::CatalogueIndex && m_frame->isButtonListed(index)) {
                     m_frame->pageButton(index)->click();
                     return;
                 }
             }
         }},
    };
    for (const auto &[what, act] : actions) {
        m_fixture.reset();
        QVERIFY(bringBack());
        const QString reason = failSave(Failure::Refused);
        QVERIFY2(!reason.isEmpty(), qPrintable(what));
        KVSimFleet::instance()->clearFaults();
        act();
        QVERIFY2(m_frame->statusText() != reason, qPrintable(what));
    }
}

int main(int argc, char **argv)
{
    // The client's own English words: the reasons as the operator reads them.
    ModelTestEnv::prepareHome(QStringLiteral("vexacfgfailedsavereason"));
    QApplication app(argc, argv);
    tst_FailedSaveReason tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_failedsavereason.moc"
