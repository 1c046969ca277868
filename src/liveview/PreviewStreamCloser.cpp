/*
 * Keeps a first-in, first-out list of streams to stop and works it off in short slices queued on
 * the application's event loop. A flag shared by stopLater() and runSlice() keeps at most one
 * slice queued, while flush() empties the list on the spot.
 */
#include "PreviewStreamCloser.h"

#include "QKVAdapter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QMetaObject>

namespace {

struct PendingStop
{
    void *connection = nullptr;
    void *preview = nullptr;
};

QList<PendingStop> &pendingStops()
{
    static QList<PendingStop> stops;
    return stops;
}

bool &sliceQueued()
{
    static bool queued = false;
    return queued;
}

} // namespace

void PreviewStreamCloser::stopLater(void *connection, void *preview)
{
    if (!preview)
        return;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        QKVAdapterStopPreview(connection, preview);
        return;
    }
    pendingStops().append(PendingStop{connection, preview});
    if (sliceQueued())
        return;
    sliceQueued() = true;
    QMetaObject::invokeMethod(app, &PreviewStreamCloser::runSlice, Qt::QueuedConnection);
}

void PreviewStreamCloser::runSlice()
{
    // Cleared before the stops run, so that a stream handed over during one of them can queue the
    // next slice itself.
    sliceQueued() = false;
    QElapsedTimer slice;
    slice.start();
    // At least one stop a slice, however slow the adapter is.
    while (!pendingStops().isEmpty()) {
        const PendingStop stop = pendingStops().takeFirst();
        QKVAdapterStopPreview(stop.connection, stop.preview);
        if (slice.elapsed() >= SliceMs)
            break;
    }
    // A slice queued during the stops above already covers the rest of the list.
    if (pendingStops().isEmpty() || sliceQueued())
        return;
    if (QCoreApplication *app = QCoreApplication::instance()) {
        sliceQueued() = true;
        QMetaObject::invokeMethod(app, &PreviewStreamCloser::runSlice, Qt::QueuedConnection);
    } else {
        // With no event loop left to run another slice, the remaining streams are stopped here.
        flush();
    }
}

void PreviewStreamCloser::flush()
{
    // Taken first: a stop may run an event handler that hands over another stream.
    while (!pendingStops().isEmpty()) {
        const PendingStop stop = pendingStops().takeFirst();
        QKVAdapterStopPreview(stop.connection, stop.preview);
    }
}

int PreviewStreamCloser::pendingCount()
{
    return int(pendingStops().size());
}
