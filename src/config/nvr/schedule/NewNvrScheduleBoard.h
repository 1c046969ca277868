#pragma once

#include "WeekScheduleBoard.h"

// The Nvr week schedule board: up to five record types; every drag reports its edit.
class NewNvrScheduleBoard : public WeekScheduleBoard
{
public:
    NewNvrScheduleBoard(QWidget *parent, int typeMask)
        : WeekScheduleBoard(parent, typeMask, 5, true)
    {
    }
};
