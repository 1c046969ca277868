/*
 * Words the toast for refused channels: a lone channel is named, otherwise one of two general
 * texts is taken from the language table.
 */
#include "KVChannelRefusal.h"

#include "KVGroupChannel.h"
#include "LanguageTable.h"

namespace {
constexpr int kOneChannelText = 576;
constexpr int kSomeChannelsText = 577;
constexpr int kNoChannelText = 4731;
}

QString KVChannelRefusal::prefix(const QList<KVGroupChannel *> &refused, bool noneWentAhead)
{
    // A single null entry falls through to the general texts, and for one named channel
    // noneWentAhead has no effect.
    if (refused.size() == 1 && refused.first())
        return getText(kOneChannelText) + refused.first()->Name + QLatin1Char(' ');
    return getText(noneWentAhead ? kNoChannelText : kSomeChannelsText);
}

QString KVChannelRefusal::text(const QList<KVGroupChannel *> &refused, bool noneWentAhead,
                               const QString &reason)
{
    if (refused.isEmpty())
        return QString();
    return prefix(refused, noneWentAhead) + reason;
}
