#pragma once

#include "KVCheckRoleDelegate.h"

// The local playback tree's check boxes (the local record tree's check role); no focus frame.
class KVLoaclPlayBackDelege : public KVCheckRoleDelegate
{
    Q_OBJECT
public:
    explicit KVLoaclPlayBackDelege(QObject *parent = nullptr);
};
