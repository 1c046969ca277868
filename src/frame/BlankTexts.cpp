#include "BlankTexts.h"

#include <QMutex>

#include <algorithm>

namespace {
// One line a text: `{id, "why it stays empty"}`, sorted by id. tools/unworded-texts.py reads this
// table too, so keep each entry on one line.
const QList<BlankText> kBlankTexts = {
};

// Texts are looked up from worker threads too; the list changes only by install().
QMutex g_mutex;
QList<BlankText> g_blankTexts = kBlankTexts;
} // namespace

QList<BlankText> BlankTexts::all()
{
    QMutexLocker lock(&g_mutex);
    return g_blankTexts;
}

bool BlankTexts::contains(int id)
{
    QMutexLocker lock(&g_mutex);
    return std::any_of(g_blankTexts.cbegin(), g_blankTexts.cend(),
                       [id](const BlankText &b) { return b.id == id; });
}

QList<BlankText> BlankTexts::install(const QList<BlankText> &texts)
{
    QMutexLocker lock(&g_mutex);
    QList<BlankText> previous = g_blankTexts;
    g_blankTexts = texts;
    return previous;
}
