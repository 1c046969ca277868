#pragma once

#include "WeekScheduleBoard.h"

// The DVR week schedule board: up to three record types; only the first drag after the page
// re-arms it reports an edit.
class NewDVRScheduleBoard : public WeekScheduleBoard
{
public:
    NewDVRScheduleBoard(QWidget *parent, int typeMask)
        : WeekScheduleBoard(parent, typeMask, 3, false)
    {
    }
};
