/*
 * Shows one month as a grid of day buttons, lets the operator pick a day and step through months
 * and years, and converts dates to the Solar Hijri calendar. The constructor builds the widgets;
 * after that, navigation and picks alike go through rebuild, which refills the buttons from the
 * date passed and from m_selected and ends with dateChanged. Marks sit on the buttons, so the
 * owner sets them again after that signal.
 */
#include "KvCalendar.h"

#include "KVConfig.h"
#include "KvCalendarButton.h"
#include "LanguageTable.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A century year is leap only when 400 divides it: 2000 is, 1900 is not.
bool isGregorianLeap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

} // namespace

QString KvPersianDate::toString() const
{
    return QStringLiteral("%1-%2-%3").arg(year).arg(month).arg(day);
}

// Needs a valid date, as the month indexes the tables. Works from the day of the year: up to day
// 79 the date lies in the Persian year begun the March before, from day 80 in the new one. 20
// March 2024 is day 20 + 60 = 80, so k is 1 and the result is 1403-1-1.
KvPersianDate KvCalendar::toPersian(const QDate &date)
{
    static const int common[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    static const int leap[12] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};
    const int y = date.year();
    const int m = date.month();
    const int n = date.day() + (isGregorianLeap(y) ? leap : common)[m - 1];

    KvPersianDate p;
    // These days fall in months 10 to 12, counted in thirties. The 10 or 11 added are the days of
    // month 10 that passed before 1 January, one more after a leap year: 1 January 2024 gives k =
    // 11, hence 1402-10-11.
    if (n <= 79) {
        const int k = n + (isGregorianLeap(y - 1) ? 11 : 10);
        p.year = y - 622;
        const int q = k / 30;
        const int r = k % 30;
        // A remainder of 0 is the last day of a month, not day 0 of the next: k = 30 gives q = 1
        // and r = 0, so day 30 of month 10.
        p.month = r > 0 ? q + 10 : q + 9;
        p.day = r > 0 ? r : 30;
        return p;
    }
    int k = n - 79;
    p.year = y - 621;
    // The first six months have 31 days each, 186 together; the rest are counted in thirties from
    // month 7, so k = 187 gives day 1 of month 7.
    if (k <= 186) {
        const int q = k / 31;
        const int r = k % 31;
        p.month = r > 0 ? q + 1 : q;
        p.day = r > 0 ? r : 31;
    } else {
        k -= 186;
        const int q = k / 30;
        const int r = k % 30;
        p.month = r > 0 ? q + 7 : q + 6;
        p.day = r > 0 ? r : 30;
    }
    return p;
}

KvCalendar::KvCalendar(const QDate &date, QWidget *parent)
    : QFrame(parent)
    , m_curDate(date)
{
    // Has to precede rebuild, which reads the selection to find the button to highlight.
    m_selected.append(date);
    setupForm();

    for (QToolButton *b : {m_pBtnMonthBack, m_pBtnMonthForward, m_pBtnYearBack, m_pBtnYearForward})
        b->setObjectName(QStringLiteral("toolbutton"));
    for (int id = 1553; id <= 1564; ++id)
        m_monthNames.append(getText(id));
    for (int i = 0; i < ButtonCount; ++i) {
        auto *b = new KvCalendarButton(i, this);
        b->setIconSize(QSize(16, 16));
        b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Expanding);
        b->setFocusPolicy(Qt::NoFocus);
        m_buttons.append(b);
        // Seven buttons to a row: button 17 sits in row 2, column 3.
        m_pGrid->addWidget(b, i / 7, i % 7);
    }
    m_pGrid->setHorizontalSpacing(0);
    m_pGrid->setVerticalSpacing(0);

    connect(m_pBtnMonthBack, &QToolButton::clicked, this, &KvCalendar::backTOLastMonth);
    connect(m_pBtnMonthForward, &QToolButton::clicked, this, &KvCalendar::forwordToMonth);
    connect(m_pBtnYearBack, &QToolButton::clicked, this, &KvCalendar::backTolastyear);
    connect(m_pBtnYearForward, &QToolButton::clicked, this, &KvCalendar::forwordToyear);
    for (KvCalendarButton *b : std::as_const(m_buttons))
        connect(b, &QPushButton::clicked, this, &KvCalendar::currentDateChanged);

    rebuild(date);

    for (int i = 0; i < m_weekLabels.size(); ++i)
        m_weekLabels.at(i)->setText(getText(1539 + i));
    m_pPersian->setVisible(KVConfig::instance()->isTrosk());
}

void KvCalendar::setupForm()
{
    setFixedSize(183, 200);
    setFont(QFont(QStringLiteral("System")));
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_4"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);

    m_pTitle = new QFrame(this);
    m_pTitle->setObjectName(QStringLiteral("title"));
    m_pTitle->setFixedHeight(28);
    m_pTitle->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont navFont;
    navFont.setPointSize(8);
    auto makeNav = [&](int x, const QString &icon) {
        auto *b = new QToolButton(m_pTitle);
        b->setGeometry(x, 5, 20, 20);
        b->setIcon(QIcon(icon));
        b->setIconSize(QSize(20, 20));
        b->setFont(navFont);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    const QString back = QStringLiteral(":/icons/res/gray/mainview_ptz_13.png");
    const QString forward = QStringLiteral(":/icons/res/gray/mainview_ptz_16.png");
    QFont labelFont(QStringLiteral("微软雅黑"));
    labelFont.setPointSize(9);
    labelFont.setBold(false);
    auto makeLabel = [&](int x, const char *name) {
        auto *l = new QLabel(m_pTitle);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(x, 5, 35, 20);
        l->setAlignment(Qt::AlignCenter);
        l->setFont(labelFont);
        return l;
    };
    m_pBtnMonthBack = makeNav(5, back);
    m_pMonthLabel = makeLabel(20, "label_mon_2");
    m_pBtnMonthForward = makeNav(55, forward);
    m_pBtnYearBack = makeNav(100, back);
    m_pYearLabel = makeLabel(120, "label_year_2");
    m_pBtnYearForward = makeNav(155, forward);
    outer->addWidget(m_pTitle);

    auto *inner = new QVBoxLayout;
    inner->setObjectName(QStringLiteral("verticalLayout_3"));
    const QMargins def = inner->contentsMargins();
    inner->setContentsMargins(3, def.top(), 3, def.bottom());

    m_pPersian = new QLabel(this);
    m_pPersian->setObjectName(QStringLiteral("label_persian"));
    m_pPersian->setFixedHeight(20);
    m_pPersian->setAlignment(Qt::AlignCenter);
    inner->addWidget(m_pPersian);

    m_pWeekFrame = new QFrame(this);
    m_pWeekFrame->setObjectName(QStringLiteral("frame"));
    m_pWeekFrame->setFixedHeight(25);
    m_pWeekFrame->setFrameShape(QFrame::StyledPanel);
    m_pWeekFrame->setFrameShadow(QFrame::Raised);
    auto *weekLayout = new QHBoxLayout(m_pWeekFrame);
    weekLayout->setObjectName(QStringLiteral("horizontalLayout_3"));
    weekLayout->setSpacing(0);
    weekLayout->setContentsMargins(0, 0, 0, 0);
    const QFont weekFont(QStringLiteral("Arial"));
    for (int i = 0; i < 7; ++i) {
        auto *l = new QLabel(m_pWeekFrame);
        l->setObjectName(QStringLiteral("label_%1").arg(8 + i));
        l->setAlignment(Qt::AlignCenter);
        l->setFont(weekFont);
        weekLayout->addWidget(l);
        m_weekLabels.append(l);
    }
    inner->addWidget(m_pWeekFrame);

    m_pGrid = new QGridLayout;
    m_pGrid->setObjectName(QStringLiteral("gridLayout"));
    inner->addLayout(m_pGrid);
    outer->addLayout(inner);
}

QDate KvCalendar::firstSelectedDate() const
{
    return m_selected.isEmpty() ? QDate() : m_selected.first();
}

QString KvCalendar::monthLabelText() const
{
    return m_pMonthLabel->text();
}

QString KvCalendar::yearLabelText() const
{
    return m_pYearLabel->text();
}

// Replaces the selection and turns the grid to the month of the date; an invalid date changes
// nothing.
void KvCalendar::setSelectedDate(const QDate &date)
{
    if (!date.isValid())
        return;
    m_selected = {date};
    rebuild(date);
}

void KvCalendar::markDate(const QDate &date)
{
    for (KvCalendarButton *b : std::as_const(m_buttons)) {
        if (b->date() == date) {
            b->setMarked(true);
            b->update();
            return;
        }
    }
}

void KvCalendar::clearMarks()
{
    for (KvCalendarButton *b : std::as_const(m_buttons)) {
        b->setMarked(false);
        b->update();
    }
}

// Sets m_filled, so that the fillDay calls that follow in rebuild pass this button by and the
// highlight stays.
void KvCalendar::fillSelected(int buttonIndex, const QDate &date)
{
    KvCalendarButton *b = m_buttons.at(buttonIndex);
    b->setDate(date);
    b->setStyleState(KvCalendarButton::Selected);
    b->m_filled = true;
}

void KvCalendar::fillDay(int buttonIndex, const QDate &date, int style)
{
    KvCalendarButton *b = m_buttons.at(buttonIndex);
    if (b->m_filled)
        return;
    // The mark was set for the date the button held before, so it goes with that date.
    b->setMarked(false);
    b->update();
    b->setDate(date);
    b->setStyleState(style);
    b->m_filled = true;
}

// The date must be valid, since button indexes are computed from it. For each of the three months
// on the grid the selected day is placed first, then ordinary days fill the buttons left. The
// Persian label shows the date passed: the picked day after a pick, the first of the month after
// navigation.
void KvCalendar::rebuild(const QDate &date)
{
    const int y = date.year();
    const int m = date.month();
    m_pYearLabel->setText(QString::number(y));
    m_pMonthLabel->setText(m_monthNames.value(m - 1));
    if (KVConfig::instance()->isTrosk())
        m_pPersian->setText(toPersian(date).toString());

    for (KvCalendarButton *b : std::as_const(m_buttons)) {
        b->m_filled = false;
        b->setEnabled(true);
    }

    const QDate first(y, m, 1);
    // Runs from 1 for Monday to 7 for Sunday and is used as the button index of the 1st, which
    // puts Sundays in column 0. A month beginning on a Sunday starts at index 7, below a full row
    // of the month before; even then 7 + 31 = 38 fits the 42 buttons.
    const int f = first.dayOfWeek();
    m_firstWeekday = f;
    const int n = first.daysInMonth();
    const QDate sel = firstSelectedDate();

    // May 2024 begins on a Wednesday, so f = 3 and a selected 15 May gets button 3 + 15 - 1 = 17.
    if (sel.year() == y && sel.month() == m)
        fillSelected(f + sel.day() - 1, sel);
    for (int d = 1; d <= n; ++d) {
        const QDate day(y, m, d);
        const int dow = day.dayOfWeek();
        fillDay(f + d - 1, day,
                (dow == 6 || dow == 7) ? KvCalendarButton::Weekend : KvCalendarButton::Weekday);
    }

    const QDate prev = first.addMonths(-1);
    const int p = prev.daysInMonth();
    // The last f days of the month before are shown. With f = 3 and p = 30 these are 28 to 30: a
    // selected 28th passes, as 30 - 28 < 3, and gets button 3 + 28 - 30 - 1 = 0.
    if (sel.year() == prev.year() && sel.month() == prev.month() && p - sel.day() < f)
        fillSelected(f + sel.day() - p - 1, sel);
    for (int i = f - 1, d = p; i >= 0; --i, --d) {
        const QDate day(prev.year(), prev.month(), d);
        KvCalendarButton *b = m_buttons.at(i);
        if (b->m_filled) {
            b->setDate(day);
            continue;
        }
        fillDay(i, day, KvCalendarButton::OtherMonth);
    }

    const QDate next = first.addMonths(1);
    // With f = 3 and n = 31, 42 - 34 = 8 buttons are left for the 1st to the 8th.
    const int remaining = ButtonCount - (f + n);
    if (sel.year() == next.year() && sel.month() == next.month() && sel.day() <= remaining)
        fillSelected(f + n + sel.day() - 1, sel);
    for (int i = f + n, d = 1; i < ButtonCount; ++i, ++d)
        fillDay(i, QDate(next.year(), next.month(), d), KvCalendarButton::OtherMonth);

    // Kept as the first of the month, so that stepping by months or years does not meet a month
    // too short for the day.
    m_curDate = first;
    emit dateChanged();
}

// Stops at January of FirstYear. Navigation leaves the selection alone; rebuild highlights it
// again whenever it is on the grid.
void KvCalendar::backTOLastMonth()
{
    if (m_curDate.year() == FirstYear && m_curDate.month() == 1)
        return;
    rebuild(m_curDate.addMonths(-1));
}

void KvCalendar::forwordToMonth()
{
    if (m_curDate.year() == LastYear && m_curDate.month() == 12)
        return;
    rebuild(m_curDate.addMonths(1));
}

void KvCalendar::backTolastyear()
{
    if (m_curDate.year() == FirstYear)
        return;
    rebuild(m_curDate.addYears(-1));
}

void KvCalendar::forwordToyear()
{
    if (m_curDate.year() == LastYear)
        return;
    rebuild(m_curDate.addYears(1));
}

// Takes the day from the button that sent the signal, so a click on a day of a neighbouring month
// also turns the grid to that month.
void KvCalendar::currentDateChanged()
{
    auto *b = qobject_cast<KvCalendarButton *>(sender());
    if (!b || !b->date().isValid())
        return;
    setSelectedDate(b->date());
}
