/*
 * Builds a fixed table of screen layouts once, on the first call of instance(), and hands them out
 * by index. The layouts are kept only as the manager's QObject children, so their order of
 * creation is their index.
 */
#include "KVPlayBackVideoScreenLayoutManager.h"

#include "KVVideoScreenLayout.h"

#include <QCoreApplication>

#include <atomic>

namespace {
std::atomic<KVPlayBackVideoScreenLayoutManager *> g_manager{nullptr};

struct Merge
{
    quint8 row;
    quint8 col;
    quint8 size;
};

struct LayoutSpec
{
    quint8 grid;
    QList<Merge> merges;
};
} // namespace

KVPlayBackVideoScreenLayoutManager *KVPlayBackVideoScreenLayoutManager::instance()
{
    KVPlayBackVideoScreenLayoutManager *current = g_manager.load();
    if (current)
        return current;
    auto *made = new KVPlayBackVideoScreenLayoutManager;
    // If another thread stored its manager first, the exchange fails and loads that one into
    // current; the one made here is deleted and the stored one returned.
    if (g_manager.compare_exchange_strong(current, made)) {
        // Gone with the application, before the statics.
        if (QCoreApplication *app = QCoreApplication::instance()) {
            QObject::connect(app, &QObject::destroyed, []() {
                delete g_manager.exchange(nullptr);
            });
        }
        return made;
    }
    delete made;
    return current;
}

KVPlayBackVideoScreenLayoutManager::KVPlayBackVideoScreenLayoutManager()
{
    // The row's position is the index callers use: index 2 is the grid of 3 with one merge. New
    // rows need kLayoutCount raised.
    const LayoutSpec specs[kLayoutCount] = {
        {1, {}},
        {2, {}},
        {3, {{0, 0, 2}}},
        {4, {{0, 0, 3}}},
        {3, {}},
        {5, {{0, 0, 4}}},
        {4, {{1, 1, 2}}},
        {4, {}},
        {5, {{0, 0, 3}}},
        {5, {{0, 0, 2}}},
        {5, {}},
        {7, {{0, 0, 2}, {0, 2, 2}, {2, 0, 2}, {2, 2, 3}}},
    };
    for (const LayoutSpec &spec : specs) {
        auto *layout = new KVVideoScreenLayout(spec.grid, spec.grid, this);
        for (const Merge &m : spec.merges)
            layout->merge(m.row, m.col, m.size);
    }
}

// Null for an index out of range.
KVVideoScreenLayout *KVPlayBackVideoScreenLayoutManager::layoutAt(int index) const
{
    if (index < 0 || index >= kLayoutCount || index >= children().size())
        return nullptr;
    return qobject_cast<KVVideoScreenLayout *>(children().at(index));
}
