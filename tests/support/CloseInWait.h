#pragma once

// Deletes a window as the wait of one of its file reads hears from the read (its progress or
// its end): the window is closed inside the wait, at a moment every read reaches whatever the
// machine's speed. The reads run on threads of their own under a wait that serves the window's
// events (FileReadProgress), so a tab closed meanwhile deletes its page inside that wait.

#include "FileReadThread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QProgressDialog>
#include <QWidget>

class CloseInWait : public QObject
{
public:
    explicit CloseInWait(QWidget *page)
        : m_page(page)
    {
        qApp->installEventFilter(this);
    }
    ~CloseInWait() override { qApp->removeEventFilter(this); }

    bool closed = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!closed && m_page && event->type() == QEvent::MetaCall
            && qobject_cast<FileReadThread *>(watched)
            && m_page->findChild<QProgressDialog *>()) {
            closed = true;
            delete m_page.data();
        }
        return false;
    }

private:
    QPointer<QWidget> m_page;
};
