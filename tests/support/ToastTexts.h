#pragma once

#include "Widget_Popup.h"

#include <QApplication>
#include <QLabel>
#include <QStringList>

// The text of every toast still alive, shown or already faded: a test that looks after the
// event finds the toast even when its timer has hidden it.
inline QStringList toastTexts()
{
    QStringList texts;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *popup = qobject_cast<Widget_Popup *>(w); popup && popup->textLabel())
            texts.append(popup->textLabel()->text());
    }
    return texts;
}
