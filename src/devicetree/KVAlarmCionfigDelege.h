#pragma once

#include "KVCheckRoleDelegate.h"

// The alarm configuration page's assignment check box; its focused row is drawn disabled.
class KVAlarmCionfigDelege : public KVCheckRoleDelegate
{
    Q_OBJECT
public:
    explicit KVAlarmCionfigDelege(QObject *parent = nullptr);
};
