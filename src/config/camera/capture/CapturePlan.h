#pragma once

#include "WeekSchedulePage.h"

// The snapshot plan of hybrid recorders (parameter 599): per channel, the week of three capture
// kinds on the DVR schedule board. A record's block holds an eighth row the board never shows;
// it travels with the plan when one is copied. The device offers no defaults for it.
class CapturePlan : public WeekSchedulePage
{
    Q_OBJECT
public:
    enum { CatalogueIndex = 50, ParamId = 599, RecordSize = 392, BlockOffset = 8 };

    explicit CapturePlan(QWidget *parent = nullptr);

    int queryParam() override;
    int queryDefaultParam() override { return 0; }
    int setParam() override;
    void initControls() override;

    // Text 1487 + number for analog channels, text 527, a space, text 1487 + number for IP ones.
    static QString channelName(int channel, int analogCount);
};
