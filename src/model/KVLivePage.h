#pragma once

#include <QList>

class KVLiveCell;

// What the device side needs of a live page (object name "mainview"): its grid's cells in order
// and the refreshes that follow when cells stop.
class KVLivePage
{
public:
    virtual ~KVLivePage() = default;
    virtual QList<KVLiveCell *> liveCells() const = 0;
    virtual void hideControlBar() = 0;
    virtual void updatePageInfo() = 0;
    virtual void syncGroupTree() = 0;
    virtual void updateSoundButton() = 0;
};
