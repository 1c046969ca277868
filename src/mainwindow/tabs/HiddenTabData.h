#pragma once

#include <QMetaType>
#include <QPointer>
#include <QWidget>

// What an entry of the overflow menu stands for: the hidden tab's page and the width its tab
// had, which decides when there is room to bring it back. Kept by value in the action's data.
struct HiddenTabData
{
    int width = 0;
    QPointer<QWidget> page;
};

Q_DECLARE_METATYPE(HiddenTabData)
