/*
 * A popup in which the operator picks a day from the calendar and a time from a half-hour list or
 * a time field. The list only writes into the time field, so calendar and time field together hold
 * the value. setDateTime loads both before the popup is shown, and yesResponse reads both back and
 * sends the result.
 */
#include "KvDateTimeEditPopup.h"

#include "VexaLog.h"

#include "KvCalendar.h"
#include "LanguageTable.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

KvDateTimeEditPopup::KvDateTimeEditPopup(QWidget *parent)
    : QFrame(parent)
{
    m_pCalendar = new KvCalendar(QDate::currentDate(), this);

    m_pTimeFrame = new QFrame(this);
    m_pTimeFrame->setObjectName(QStringLiteral("frame"));
    m_pTimeFrame->setFixedHeight(200);
    m_pTitle = new QLabel(getText(676), m_pTimeFrame);
    m_pTitle->setObjectName(QStringLiteral("title"));
    m_pTitle->setFixedHeight(28);
    m_pTitle->setAlignment(Qt::AlignCenter);
    m_pTimeList = new QListWidget(m_pTimeFrame);
    m_pTimeList->setFocusPolicy(Qt::NoFocus);
    // 48 entries, 00:00 to 23:30.
    for (int s = 0; s < 24 * 3600; s += 1800)
        m_pTimeList->addItem(QTime(0, 0).addSecs(s).toString(QStringLiteral("hh:mm")));
    m_pTimeEdit = new QTimeEdit(m_pTimeFrame);
    m_pTimeEdit->setDisplayFormat(QStringLiteral("HH:mm:ss"));

    m_pTimeLayout = new QVBoxLayout(m_pTimeFrame);
    m_pTimeLayout->setContentsMargins(3, 1, 3, 3);
    m_pTimeLayout->setSpacing(0);
    m_pTimeLayout->addWidget(m_pTitle);
    m_pTimeLayout->addWidget(m_pTimeList);
    m_pTimeLayout->addWidget(m_pTimeEdit);

    m_pBtnYes = new QPushButton(getText(1498), this);
    m_pBtnYes->setObjectName(QStringLiteral("pushbutton"));
    m_pBtnYes->setFixedHeight(25);

    m_pMainLayout = new QVBoxLayout(this);
    m_pMainLayout->setContentsMargins(4, 4, 4, 4);
    m_pTopLayout = new QHBoxLayout;
    m_pTopLayout->addWidget(m_pCalendar);
    m_pTopLayout->addWidget(m_pTimeFrame);
    m_pBottomLayout = new QHBoxLayout;
    m_pBottomLayout->addStretch(1);
    m_pBottomLayout->addWidget(m_pBtnYes);
    m_pMainLayout->addLayout(m_pTopLayout);
    m_pMainLayout->addLayout(m_pBottomLayout);

    setFixedSize(323, 238);
    // Makes this a top-level window that closes on a press outside it; such a close sends no date.
    setWindowFlags(Qt::Popup);
    setObjectName(QStringLiteral("KvDateTimeEditPopup"));

    connect(m_pTimeList, &QListWidget::currentItemChanged, this,
            &KvDateTimeEditPopup::currentItemChanged);
    connect(m_pBtnYes, &QPushButton::clicked, this, &KvDateTimeEditPopup::yesResponse);
}

void KvDateTimeEditPopup::setDateTime(const QDateTime &dateTime)
{
    m_pTimeEdit->setTime(dateTime.time());
    m_pCalendar->setSelectedDate(dateTime.date());
}

// With 14:30 picked and 7 seconds in the time field the text is 14:30:7, which the unpadded
// seconds of the format read back.
void KvDateTimeEditPopup::currentItemChanged(QListWidgetItem *current, QListWidgetItem *)
{
    if (!current)
        return;
    // The half hour comes from the list; the seconds the operator typed are kept.
    const QString text = current->text() + QLatin1Char(':')
                         + QString::number(m_pTimeEdit->time().second());
    const QTime t = QTime::fromString(text, QStringLiteral("H:mm:s"));
    m_pTimeEdit->setTime(t);
    qCDebug(lcWidgets) << "KvDateTimeEditPopup: time" << t;
}

// Joins day and time as text, for example 2024-3-5 9:05:00, so the result is in whole seconds.
// Without a valid day nothing is sent, but the popup still closes.
void KvDateTimeEditPopup::yesResponse()
{
    const QDate date = m_pCalendar->firstSelectedDate();
    if (date.isValid()) {
        const QString text = date.toString(QStringLiteral("yyyy-M-d")) + QLatin1Char(' ')
                             + m_pTimeEdit->time().toString(QStringLiteral("H:mm:ss"));
        emit currentDateTimeChanged(
            QDateTime::fromString(text, QStringLiteral("yyyy-M-d H:mm:ss")));
    }
    hide();
}

// Runs however the popup is closed, by its button or by a press outside; the field compares this
// time with its next click to tell whether that click closed the popup.
void KvDateTimeEditPopup::hideEvent(QHideEvent *event)
{
    m_hideTime = QDateTime::currentDateTime();
    QFrame::hideEvent(event);
}
