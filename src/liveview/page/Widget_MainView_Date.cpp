/*
 * Builds a small panel of four labels, month and day above weekday and year, and keeps it on the
 * current date. The constructor fills it once and then starts a one-second timer, whose slot
 * doCheckDate hands today's date to showDate. showDate makes the four texts, and setFitted returns
 * early for a label whose text has not changed, so a tick on the same day measures and restyles
 * nothing.
 */
#include "Widget_MainView_Date.h"

#include "LanguageTable.h"

#include <QDate>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

namespace {

QLabel *dateLabel(QWidget *parent, const char *name, const char *style)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFixedSize(43, 19);
    label->setStyleSheet(QString::fromLatin1(style));
    return label;
}

// The labels keep their designed 43 px, which some names outgrow at the designed size ("Wed"
// at 20 px in most fonts): such a name is drawn as many pixels smaller as it needs to fit.
void setFitted(QLabel *label, const QString &text, int designedPx)
{
    if (label->text() == text)
        return;
    label->setText(text);
    QFont font = label->font();
    int px = designedPx;
    // Stops at the first size that fits, or at 8 px even if the text is still too wide. A weekday
    // starts at 20; if 20 and 19 are too wide and 18 fits, the label gets 18.
    for (; px > 8; --px) {
        font.setPixelSize(px);
        if (QFontMetrics(font).horizontalAdvance(text) <= label->contentsRect().width())
            break;
    }
    label->setStyleSheet(QStringLiteral("QLabel{font:%1px;}").arg(px));
}

} // namespace

Widget_MainView_Date::Widget_MainView_Date(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("Widget_MainView_Date"));
    resize(100, 53);
    setFixedWidth(100);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(3);
    grid->setContentsMargins(3, 3, 1, 3);
    auto *top = new QHBoxLayout;
    top->setObjectName(QStringLiteral("horizontalLayout"));
    m_month = dateLabel(this, "m_pDatemonth", "QLabel{font:18px;}");
    m_day = dateLabel(this, "m_pDateday", "QLabel{font:24px;}");
    top->addWidget(m_month);
    top->addWidget(m_day);
    auto *bottom = new QHBoxLayout;
    bottom->setObjectName(QStringLiteral("horizontalLayout_2"));
    m_week = dateLabel(this, "m_pDateweek", "QLabel{font:20px;}");
    m_year = dateLabel(this, "m_pDateyear", "QLabel{font:15px;}");
    bottom->addWidget(m_week);
    bottom->addWidget(m_year);
    grid->addLayout(top, 0, 0);
    grid->addLayout(bottom, 1, 0);
    // Runs after the four labels exist, since showDate writes to each, and fills them without
    // waiting for the first tick.
    doCheckDate();
    auto *timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &Widget_MainView_Date::doCheckDate);
    timer->start(1000);
}

void Widget_MainView_Date::doCheckDate()
{
    showDate(QDate::currentDate());
}

void Widget_MainView_Date::showDate(const QDate &date)
{
    setFitted(m_year, date.toString(QStringLiteral("yyyy")), 15);
    // month() counts from 1, so January is text 1553 and December 1564.
    setFitted(m_month, getText(1552 + date.month()), 18);
    setFitted(m_day, date.toString(QStringLiteral("d")), 24);
    // Monday 1533 to Saturday 1538; Sunday has the id before them.
    const int day = date.dayOfWeek();
    setFitted(m_week, getText(day == 7 ? 1532 : 1532 + day), 20);
}
