#pragma once

// Releases live streams whose cells are going away without making the GUI thread wait for
// them. The adapter's stop blocks until the stream's decoding in flight has ended, a few
// milliseconds each on a busy machine: a window of 64 playing cells would stay on screen for
// hundreds of milliseconds, input frozen, while its streams stop one after the other. Streams
// handed over here are stopped from the event loop instead, a few at a time, so the window is
// gone at once and input is served between the slices.
//
// Everything runs on the GUI thread: the adapter is called from the thread that started the
// stream, as for every other stop.
class PreviewStreamCloser
{
public:
    // Stops the stream from the event loop; at once when there is no application object.
    static void stopLater(void *connection, void *preview);
    // Stops every stream still waiting. A new stream is started only after it (a device may
    // limit its streams, and a stop must never reach a stream started after it), and the
    // adapter is released only after it.
    static void flush();
    static int pendingCount();

    // How long one slice of the event loop may spend on stops.
    static constexpr int SliceMs = 4;

private:
    static void runSlice();
};
