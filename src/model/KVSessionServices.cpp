/*
 * Holds one replaceable callback per upper-layer service and tests it before each lookup, because
 * calling an empty std::function throws std::bad_function_call.
 */
#include "KVSessionServices.h"

#include <QObject>

namespace {
KVSessionServices::PageSource s_pageSource;
KVSessionServices::CellLookup s_cellLookup;
KVSessionServices::UpgradeListSource s_upgradeListSource;
}

void KVSessionServices::setPageSource(PageSource source)
{
    s_pageSource = std::move(source);
}

// Asks the source afresh on each call and keeps its order. The name must match exactly, case
// included, so "MainView" does not find "mainview"; null entries are skipped.
QList<QObject *> KVSessionServices::pages(const QString &objectName)
{
    QList<QObject *> result;
    if (!s_pageSource)
        return result;
    const QList<QObject *> all = s_pageSource();
    for (QObject *page : all) {
        if (page && page->objectName() == objectName)
            result.append(page);
    }
    return result;
}

void KVSessionServices::setCellLookup(CellLookup lookup)
{
    s_cellLookup = std::move(lookup);
}

// A null channel gives null without reaching the lookup.
KVLiveCell *KVSessionServices::cellShowing(KVGroupChannel *channel)
{
    return s_cellLookup && channel ? s_cellLookup(channel) : nullptr;
}

void KVSessionServices::setUpgradeListSource(UpgradeListSource source)
{
    s_upgradeListSource = std::move(source);
}

KVUpgradeList *KVSessionServices::upgradeList(bool create)
{
    return s_upgradeListSource ? s_upgradeListSource(create) : nullptr;
}

void KVSessionServices::reset()
{
    s_pageSource = nullptr;
    s_cellLookup = nullptr;
    s_upgradeListSource = nullptr;
}
