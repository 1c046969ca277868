/*
 * Builds the fixed set of square layouts by merging blocks into plain rasters, and hands them out
 * by index. The layouts are children of the single manager, so the child list is both their owner
 * and the lookup table.
 */
#include "KVVideoScreenLayoutManager.h"

#include "KVVideoScreenLayout.h"

#include <initializer_list>

namespace {

struct Block
{
    quint8 row;
    quint8 col;
    quint8 size;
};

struct Shape
{
    quint8 side;
    std::initializer_list<Block> blocks;
};

} // namespace

KVVideoScreenLayoutManager::KVVideoScreenLayoutManager()
{
    // Row order is the index layoutAt takes. A shape's cell count is side x side less (size x size
    // - 1) for each block: {5, {{0, 0, 3}, {0, 3, 2}}} gives 25 - 8 - 3 = 14.
    const Shape shapes[LayoutCount] = {
        {1, {}},
        {2, {}},
        {3, {{0, 0, 2}}},
        {4, {{0, 0, 3}}},
        {3, {}},
        {4, {{0, 0, 2}, {0, 2, 2}}},
        {5, {{0, 0, 4}}},
        {4, {{1, 1, 2}}},
        {5, {{0, 0, 2}, {0, 2, 2}, {2, 0, 2}, {2, 2, 2}}},
        {5, {{0, 0, 3}, {0, 3, 2}}},
        {4, {}},
        {5, {{0, 0, 3}}},
        {5, {{0, 0, 2}, {0, 2, 2}}},
        {5, {{0, 0, 2}}},
        {5, {}},
        {7, {{0, 0, 2}, {0, 2, 2}, {2, 0, 2}, {2, 2, 3}}},
        {8, {}},
        {12, {{0, 0, 3}, {0, 3, 3}}},
    };
    for (const Shape &s : shapes) {
        auto *layout = new KVVideoScreenLayout(s.side, s.side, this);
        for (const Block &b : s.blocks)
            layout->merge(b.row, b.col, b.size);
    }
}

// A function-local static: built once, thread-safe on first use, destroyed at exit.
KVVideoScreenLayoutManager *KVVideoScreenLayoutManager::instance()
{
    static KVVideoScreenLayoutManager manager;
    return &manager;
}

KVVideoScreenLayout *KVVideoScreenLayoutManager::layoutAt(int index) const
{
    const QObjectList &list = children();
    // Any other child object added to the manager would shift these indexes.
    if (index < 0 || index >= list.size())
        return nullptr;
    return qobject_cast<KVVideoScreenLayout *>(list.at(index));
}
