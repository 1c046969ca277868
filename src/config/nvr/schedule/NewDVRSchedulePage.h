#pragma once

#include "WeekSchedulePage.h"

// The analytics schedule (parameter 585): per channel, the week of three analytics event
// types on the DVR schedule board; one save sends every channel's record.
class NewDVRSchedulePage : public WeekSchedulePage
{
    Q_OBJECT
public:
    enum { CatalogueIndex = 33, ParamId = 585, RecordSize = 392, MapOffset = 8 };

    // The two integers are the frame's and carry nothing for this page.
    explicit NewDVRSchedulePage(QWidget *parent = nullptr, int unused1 = 0, int unused2 = 0);

    int queryParam() override;
    int queryDefaultParam() override;
    int setParam() override;
    void initControls() override;

private:
    int query(bool defaults);
};
