#include "KvDateTimeEdit.h"

#include "KvDateTimeEditPopup.h"

#include <QMouseEvent>

KvDateTimeEdit::KvDateTimeEdit(QWidget *parent)
    : QDateTimeEdit(parent)
    , m_pPopup(new KvDateTimeEditPopup)
{
    connect(m_pPopup, &KvDateTimeEditPopup::currentDateTimeChanged, this,
            &KvDateTimeEdit::currentDateTimeChanged);
}

KvDateTimeEdit::~KvDateTimeEdit()
{
    // The popup is a parentless top-level window, so nothing else would free it.
    delete m_pPopup;
}

void KvDateTimeEdit::currentDateTimeChanged(const QDateTime &datetime)
{
    setDateTime(datetime);
    emit dateChangeEvent(datetime);
}

void KvDateTimeEdit::mousePressEvent(QMouseEvent *event)
{
    if (event->position().x() <= width() - PopupStrip) {
        QDateTimeEdit::mousePressEvent(event);
        return;
    }
    const QDateTime hidden = m_pPopup->hideTime();
    if (hidden.isValid()) {
        const qint64 since = hidden.msecsTo(QDateTime::currentDateTime());
        if (since < 0 || since <= ReopenGuardMs)
            return;
    }
    m_pPopup->setGeometry(QRect(mapToGlobal(QPoint(0, height())), QSize(323, 238)));
    m_pPopup->setDateTime(dateTime());
    m_pPopup->show();
}
