#pragma once

#include "Widget_Popup.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QStringList>

// The text of every toast shown while it lives, in the order they came, whether or not the toast
// is still open: a toast closes and deletes itself 3 s after it shows, and on a loaded machine
// a check may come later than that. Made before what shows the toasts.
class ToastLog : public QObject
{
public:
    ToastLog() { qApp->installEventFilter(this); }
    ~ToastLog() override { qApp->removeEventFilter(this); }

    QStringList texts() const { return m_texts; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *toast = qobject_cast<Widget_Popup *>(watched); toast && toast->textLabel())
                m_texts.append(toast->textLabel()->text());
        }
        return false;
    }

private:
    QStringList m_texts;
};
