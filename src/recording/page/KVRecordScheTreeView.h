#pragma once

#include "KvTreeView.h"

// The group tree of the schedule editor: the schedule check box on every row, through which
// the group model assigns channels to the strategy being edited.
class KVRecordScheTreeView : public KvTreeView
{
    Q_OBJECT
public:
    explicit KVRecordScheTreeView(QWidget *parent = nullptr);

    // Shows the group tree (when there is one) with the schedule boxes.
    void setUpTree();
};
