#pragma once

#include "KvItemDelegate.h"

// The E-map channel tree's delegate: the map icon role replaces the ordinary decoration.
class KvItemDelegateForHotSpot : public KvItemDelegate
{
    Q_OBJECT
public:
    enum { HotSpotDecorationRole = Qt::UserRole + 4 };

    explicit KvItemDelegateForHotSpot(QObject *parent = nullptr);

protected:
    int decorationRole() const override { return HotSpotDecorationRole; }
};
