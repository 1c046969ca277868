#pragma once

#include "NewDVRScheduleBoard.h"
#include "WeekScheduleFrame.h"

// The frame of the DVR week schedule board; the type mask goes to the board.
class NewDVRScheduleFrame : public WeekScheduleFrame
{
public:
    NewDVRScheduleFrame(QWidget *parent, int typeMask)
        : WeekScheduleFrame(parent)
    {
        install(new NewDVRScheduleBoard(this, typeMask));
    }
};
