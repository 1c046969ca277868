#pragma once

#include "KVCheckRoleDelegate.h"

// The local record schedule page's assignment check box; its focused row is drawn disabled.
class KVRecordScheludeDelege : public KVCheckRoleDelegate
{
    Q_OBJECT
public:
    explicit KVRecordScheludeDelege(QObject *parent = nullptr);
};
