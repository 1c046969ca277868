// Opens the remote configuration dialog of every device of the default fleet as the client
// does (the real dialog through RemoteConfigPages::open, its pages registered as the client
// registers them, under the client's style sheet and English texts), first time and again, and
// reports for each: the time from the command to the first page on screen, the time until the
// page shows what it read from the device, and the longest time the event loop was held
// meanwhile (input waits that long).
#include "BenchDevice.h"
#include "BenchFigure.h"
#include "BenchWait.h"

#include "KVDevice.h"
#include "KVSimFleet.h"
#include "KVSkin.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "ModelTestEnv.h"
#include "QKVAdapter.h"
#include "RemoteConfigDialogBase.h"
#include "RemoteConfigPages.h"
#include "RemoteConfigSetup.h"
#include "RemoteSetWidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QStackedWidget>
#include <QTimer>

#include <cstdio>
#include <memory>

using BenchWait::waitFor;

namespace {

// The first page is on screen once it has painted.
class FirstPaint : public QObject
{
public:
    explicit FirstPaint(RemoteConfigDialogBase *dialog)
        : m_dialog(dialog)
    {
        qApp->installEventFilter(this);
    }
    ~FirstPaint() override { qApp->removeEventFilter(this); }
    bool painted() const { return m_painted; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_painted && event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto *w = static_cast<QWidget *>(watched);
            const QStackedWidget *stack = m_dialog->frame()->findChild<QStackedWidget *>();
            QWidget *page = stack ? stack->currentWidget() : nullptr;
            m_painted = page && (w == page || page->isAncestorOf(w));
        }
        return false;
    }

private:
    RemoteConfigDialogBase *m_dialog;
    bool m_painted = false;
};

struct Opening
{
    double shownMs = -1;
    double dataMs = -1;
    double heldMs = 0;
};

// One opening as the device menu's command makes it; the dialog closes once its first page
// shows what it read.
Opening openOnce(RemoteConfigPages *pages, KVDevice *device)
{
    Opening result;
    QElapsedTimer clock;
    // The event loop's pulse: the longest gap between two ticks is how long input waited.
    // It starts with the command: the dialog's construction holds input until its loop runs.
    QTimer pulse;
    pulse.setInterval(1);
    qint64 lastTick = 0;
    QObject::connect(&pulse, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        result.heldMs = qMax(result.heldMs, (now - lastTick) / 1e6);
        lastTick = now;
    });
    std::unique_ptr<FirstPaint> paint;
    QMetaObject::Connection opened = QObject::connect(
        pages, &RemoteConfigPages::dialogOpened, [&](RemoteConfigDialogBase *dialog) {
            paint = std::make_unique<FirstPaint>(dialog);
            QTimer::singleShot(0, dialog, [&, dialog] {
                RemoteSetWidget *frame = dialog->frame();
                waitFor([&] { return paint->painted(); }, 20000, 1);
                if (paint->painted())
                    result.shownMs = clock.nsecsElapsed() / 1e6;
                // The page has its data once it holds what it read.
                const auto read = [frame] {
                    const int shown = frame->shownIndex();
                    return shown >= 0 && !frame->needsFirstQuery(shown);
                };
                waitFor(read, 20000, 1);
                if (read())
                    result.dataMs = clock.nsecsElapsed() / 1e6;
                pulse.stop();
                dialog->doCloseDialog();
            });
        });
    clock.start();
    pulse.start();
    pages->open(device, nullptr);
    QObject::disconnect(opened);
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    ModelTestEnv::prepareHome(QStringLiteral("vexabenchcfg"));
    QApplication app(argc, argv);
    if (!ModelTestEnv::freshDatabase())
            BenchFigure::fail("no database");
    loadLanguage(QStringLiteral(VEXA_PROGRAM_DIR "/Language/ENU.xml"));
    KVSkin::apply(&app);
    RemoteConfigPages pages;
    Model_ServiceLocator::setRemoteConfigPages(&pages);
    RemoteConfigSetup::registerPages(&pages);

    KVSimFleet *fleet = KVSimFleet::instance();
    fleet->clearDevices();
    fleet->loadDefaultFleet();
    fleet->setScripts({});
    QKVAdapterInit();

    const QStringList measured = fleet->deviceNames();
    // The running client has drawn its windows before the operator asks for a dialog: one
    // untimed opening on a device of its own pays what a process pays once (fonts, styles).
    const QString warmUp = QStringLiteral("Bench warm-up DVR");
    fleet->addDevice(KVSimDevice::build(KVSimDevice::Dvr4, warmUp, QStringLiteral("10.9.9.9"),
                                        7070, QStringLiteral("00:1A:7E:00:09:99")));
    int opened = 0;
    for (const QString &name : QStringList{warmUp} + measured) {
        const KVSimDevice sim = fleet->device(name);
        KVDevice device;
        BenchDevice::fillFrom(device, sim, int(sim.channels.size()));
        device.login();
        if (!waitFor([&device] { return device.status() == KVDevice::LoggedIn; }, 10000)) {
            // The TQ-DVR is listed and added only by the edition that knows its factory type.
            std::fprintf(stderr, "%s did not log in; not measured\n", // note, not a check
                         qPrintable(name));
            continue;
        }
        // A recorder's channel states follow its login; the dialog reads them.
        waitFor([&device] { return device.hasChannelStatus(); }, 2000);
        if (name == warmUp) {
            openOnce(&pages, &device);
            device.logout(true);
            continue;
        }
        ++opened;
        for (const char *round : {"first open", "again"}) {
            const Opening o = openOnce(&pages, &device);
            if (o.shownMs < 0)
                BenchFigure::fail("%s: the first page did not show", qPrintable(name));
            const QString what =
                QStringLiteral("remote config %1, %2").arg(name, QLatin1String(round));
            BenchFigure::print(what + QStringLiteral(": first page"), o.shownMs, "ms",
                               BenchFigure::Kind::UserWait, 1, 300);
            if (o.dataMs >= 0)
                BenchFigure::print(what + QStringLiteral(": its data"), o.dataMs, "ms",
                                   BenchFigure::Kind::Other, 1);
            BenchFigure::print(what + QStringLiteral(": longest hold of input"), o.heldMs, "ms",
                               BenchFigure::Kind::UserWait, 1);
        }
        device.logout(true);
    }
    QKVAdapterRelease();
    Model_ServiceLocator::setRemoteConfigPages(nullptr);
    // Only an edition's own unknown device may stay out: most of the fleet is measured.
    BenchFigure::require(opened * 2 > measured.size(), "%d of %d devices measured", opened,
                         int(measured.size()));
    return 0;
}
