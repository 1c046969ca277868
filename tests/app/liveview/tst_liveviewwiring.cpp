// The running client's registrations reach the live panes: the device side finds the cell that
// shows a channel through the panes' registry, and stops it.
#include "DevMsgDistributor.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVLiveCell.h"
#include "KVSessionServices.h"
#include "PageRegistrations.h"
#include "PreviewVideo.h"

#include <QtTest>

namespace {

// Stands in for a live cell: channel, stream type and stop go to a real PreviewVideo, so the
// lookup and the stop run through the pane's own code, while the alarm overlay call is ignored.
class Cell : public KVLiveCell
{
public:
    // The pane is given this cell as its KVLiveCell, which is how a lookup by channel can return
    // the cell and not the pane.
    Cell() : pane(this) {}
    KVGroupChannel *channel() const override { return pane.channel(); }
    int streamType() const override { return pane.streamType(); }
    void stop() override
    {
        ++stops;
        pane.stop();
    }
    void setAlarmOsd(int, bool, int, int) override {}

    PreviewVideo pane;
    int stops = 0;
};

} // namespace

class tst_LiveViewWiring : public QObject
{
    Q_OBJECT

private slots:
    void distributorStopsTheCellShowingAChannel()
    {
        KVSessionServices::reset();
        registerPages();
        KVGroupDevice node(nullptr, 0, nullptr);
        auto *shown = new KVGroupChannel(QStringLiteral("CH1"), 0, 0, 0, &node);
        auto *other = new KVGroupChannel(QStringLiteral("CH2"), 1, 0, 1, &node);
        node.groupChannels() << shown << other;
        Cell cell;
        cell.pane.setChannel(shown);
        QCOMPARE(KVSessionServices::cellShowing(shown), &cell);
        QCOMPARE(KVSessionServices::cellShowing(other), nullptr);

        DevMsgDistributor distributor;
        // Closing the channel that is not shown comes first: the count stays 0, so the later step
        // to 1 can only come from closing the shown one.
        distributor.closeChannel(other);
        QCOMPARE(cell.stops, 0);
        distributor.closeChannel(shown);
        QCOMPARE(cell.stops, 1);
        QCOMPARE(cell.pane.channel(), nullptr);
        // Stopping cleared the pane's channel, so the lookup must no longer find the cell.
        QCOMPARE(KVSessionServices::cellShowing(shown), nullptr);
        KVSessionServices::reset();
    }
};

QTEST_MAIN(tst_LiveViewWiring)
#include "tst_liveviewwiring.moc"
