#pragma once

#include <QObject>

class KVVideoScreenLayout;

// The 18 live layouts in the order the layout menu offers them (1, 4, 6, 8, 9, 10, 10, 13, 13,
// 14, 16, 17, 19, 22, 25, 32, 64 and 128 cells). Built once on first use, never changed.
class KVVideoScreenLayoutManager : public QObject
{
    Q_OBJECT
public:
    static constexpr int LayoutCount = 18;

    static KVVideoScreenLayoutManager *instance();
    // Layout 0-17; null for any other index.
    KVVideoScreenLayout *layoutAt(int index) const;

private:
    KVVideoScreenLayoutManager();
};
