#pragma once

#include <QList>
#include <QString>

class KVGroupChannel;

// How a toast about refused channels begins, wherever channels are opened or searched: the
// one channel by its name, else "some channels" while others went ahead, or "none of the
// channels" when nothing did. The reason follows it.
class KVChannelRefusal
{
public:
    static QString prefix(const QList<KVGroupChannel *> &refused, bool noneWentAhead);
    // The whole toast: the prefix and the reason; empty when nothing was refused.
    static QString text(const QList<KVGroupChannel *> &refused, bool noneWentAhead,
                        const QString &reason);
};
