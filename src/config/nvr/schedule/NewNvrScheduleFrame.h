#pragma once

#include "NewNvrScheduleBoard.h"
#include "WeekScheduleFrame.h"

// The frame of the Nvr week schedule board; the type mask goes to the board.
class NewNvrScheduleFrame : public WeekScheduleFrame
{
public:
    NewNvrScheduleFrame(QWidget *parent, int typeMask)
        : WeekScheduleFrame(parent)
    {
        install(new NewNvrScheduleBoard(this, typeMask));
    }
};
