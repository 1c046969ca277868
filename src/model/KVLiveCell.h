#pragma once

class KVGroupChannel;

// What the device side needs of one cell of a live grid. The live view's cell implements it.
class KVLiveCell
{
public:
    virtual ~KVLiveCell() = default;
    // The channel the cell shows, null for an empty cell.
    virtual KVGroupChannel *channel() const = 0;
    // Stream the cell plays: 0 main stream.
    virtual int streamType() const = 0;
    // Stops the stream and clears the cell; nothing for an empty cell.
    virtual void stop() = 0;
    // Shows or removes one alarm letter (codes 191, 192, 194, 195, 204, 212, 213; slot 0-7).
    virtual void setAlarmOsd(int code, bool on, int slot, int colour) = 0;
};
