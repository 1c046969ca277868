#pragma once

#include <QObject>

class KVVideoScreenLayout;

// The 12 window layouts of local playback, one process-wide set; child i is layout i.
class KVPlayBackVideoScreenLayoutManager : public QObject
{
    Q_OBJECT
public:
    static constexpr int kLayoutCount = 12;
    static KVPlayBackVideoScreenLayoutManager *instance();

    KVVideoScreenLayout *layoutAt(int index) const;

private:
    KVPlayBackVideoScreenLayoutManager();
};
