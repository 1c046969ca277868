#pragma once

#include "KVMediaLoop.h"
#include "KVMediaPacket.h"

#include <QElapsedTimer>

#include <atomic>
#include <functional>
#include <memory>

// A simulated camera's stream: the packets of its loop at real-time pace, stamped on the
// device clock, with a G.711 mu-law tone beside them when asked. Sources are driven by
// KVMediaPump on its own thread; `deliver` runs there.
class KVPacketSource
{
public:
    struct Settings
    {
        std::shared_ptr<const KVMediaLoop> loop;
        qint64 deviceNowUs = 0;            // the device clock when the stream starts
        int firstFrameDelayMs = 0;
        int startGop = 0;                  // which second of the loop comes first
        bool audio = false;
    };
    using Deliver = std::function<void(const KVMediaPacket&)>;

    KVPacketSource(const Settings& settings, Deliver deliver);

    const Settings& settings() const { return m_settings; }

    // For the pump (under its lock).
    qint64 nextDueMs() const;
    // Produces every packet due by now; returns them in order.
    void takeDue(QVector<KVMediaPacket>* out);
    void deliver(const KVMediaPacket& packet) { m_deliver(packet); }

    // Device µs of frame `index` of this stream.
    qint64 frameDeviceUs(qint64 index) const;

    static QByteArray muLawTone(qint64 firstSample, int count);
    static qint16 muLawToLinear(quint8 value);

    std::atomic<bool> frozen{false};      // a lost stream sends nothing more

private:
    Settings m_settings;
    Deliver m_deliver;
    QElapsedTimer m_clock;
    qint64 m_startDeviceUs = 0;
    qint64 m_next = 0;                    // next frame index
};

// The thread that paces every running source.
class KVMediaPump
{
public:
    static KVMediaPump* instance();

    void add(const std::shared_ptr<KVPacketSource>& source);
    // After it returns the source's deliver never runs again.
    void remove(const std::shared_ptr<KVPacketSource>& source);
    void setFrozen(const std::shared_ptr<KVPacketSource>& source, bool frozen);

private:
    KVMediaPump();
    class Thread;
    struct Private;
    Private* d;
};
