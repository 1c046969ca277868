#pragma once

#include "KVAdapterRecords.h"
#include "KVFrameGeometry.h"
#include "KVPtzView.h"

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

class KVRepaintQueue;
class QPainter;

// Shows decoded pictures in a widget it does not own. Decoder threads hand in the newest
// picture (already scaled to the window by present()); the GUI thread paints it from the
// widget's paint event, then the OSD texts and the draw callback, and reports the drawn
// frame. A picture replaced before it was painted counts as dropped. Lives on the widget's
// thread; every method but present(), layoutFor() and the counters is for that thread.
class KVFramePainter : public QObject
{
public:
    typedef int (*DrawFun)(QPainter* dc, int width, int height, void* user, int left, int top);

    explicit KVFramePainter(QWidget* widget);
    ~KVFramePainter() override;

    // ---- any thread
    // Where a picture of this size goes in the window now.
    KVFrameGeometry layoutFor(const QSize& picture) const;
    // The newest picture, scaled for `target` of the window; `frameUs` is the device time
    // of its frame, when known.
    void present(const QImage& image, const QRect& target, qint64 frameUs = 0);
    qint64 painted() const { return m_painted; }
    // Device time of the frame painted last (0 when not known).
    qint64 paintedFrameUs() const { return m_paintedUs; }
    qint64 dropped() const { return m_dropped; }
    void countDropped(qint64 n) { m_dropped += n; }

    // ---- GUI thread
    QWidget* widget() const { return m_widget; }
    void setKeepAspect(bool keep);
    void setViewArea(const QRect& area, const QSize& size);
    // The camera's moving view, for a channel with a PTZ camera.
    void setPtz(const std::shared_ptr<KVPtzView>& ptz);
    void setOsd(int slot, const OsdTextRecord& text);
    void removeOsd(int slot);
    bool hasOsd(int slot) const;
    // Any thread: once it returns with a null callback, the old callback is neither running
    // nor called again.
    void setDrawFun(DrawFun fun, void* user);
    DrawFun drawFun() const;
    // Asks for a repaint; false when there is no widget.
    bool repaint();
    // A picture came in since the last call: the widget is asked to repaint.
    void pictureArrived();
    // Runs after every drawn frame (the stream posts its coalesced 1018 from it).
    std::function<void()> frameDrawn;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void paint();
    // Once a picture covers the widget, Qt need not paint what lies under it first.
    void markOpaque();

    QPointer<QWidget> m_widget;
    std::shared_ptr<KVRepaintQueue> m_repaints;
    mutable QMutex m_mutex;
    QSize m_windowSize;
    KVFrameGeometry::View m_view;
    std::shared_ptr<KVPtzView> m_ptz;
    QImage m_image;
    QRect m_target;
    qint64 m_imageUs = 0;
    std::atomic<qint64> m_paintedUs{0};
    bool m_unpainted = false;
    std::atomic<bool> m_updatePending{false};
    std::atomic<qint64> m_painted{0};
    std::atomic<qint64> m_dropped{0};
    bool m_inPaint = false;
    bool m_madeOpaque = false;        // the widget was not opaque before the first picture
    bool m_osdUsed[7] = {};
    OsdTextRecord m_osd[7] = {};
    mutable QMutex m_drawMutex;       // held while the callback runs
    DrawFun m_drawFun = nullptr;
    void* m_drawUser = nullptr;
};
