/*
 * Shows a clock beside a processor load meter, both driven by one timer. On each tick
 * xytimerUpDate rewrites the clock labels, then cpuUpDate reads new times, compares them with
 * m_previous and passes the result to the bar. setReader fills m_previous beforehand, so the first
 * tick already has an interval to measure. The hover panel does not depend on the timer: its text
 * is fetched when the mouse enters.
 */
#include "Widget_Cpu.h"

#include "KVUser.h"
#include "KvCpuToolTip.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "ShownTime.h"
#include "myProgressBar1.h"

#include <QDateTime>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

Widget_Cpu::Widget_Cpu(QWidget *parent)
    : QFrame(parent)
{
    // Has to come first: everything below works on the labels and the layout made there.
    setupForm();
    m_pLbCpu->setText(getText(936));
    xytimerUpDate();
    setReader(std::make_unique<KVProcStatReader>());
    m_pLbTime->setStyleSheet(QStringLiteral("QLabel{font:14px;}"));
    m_pLbDate->setStyleSheet(QStringLiteral("QLabel{font:11px;}"));
    m_pLbCpu->setStyleSheet(QStringLiteral("QLabel{font:13px;}"));
    // The form's 76 x 17 is the least room: a font whose lines are taller than 17 px (or whose
    // digits are wider) had the time cut at top and bottom, running into the date below it.
    const std::pair<QLabel *, QString> widest[] = {{m_pLbTime, QStringLiteral("00:00:00 ")},
                                                   {m_pLbDate, QStringLiteral("0000-00-00")}};
    // The time sample ends in a space because the format in xytimerUpDate does too.
    for (const auto &[clock, sample] : widest) {
        // The style sheets set above change the font only once the label is polished; measured
        // earlier, the metrics could still be those of the form's font.
        clock->ensurePolished();
        const QFontMetrics metrics = clock->fontMetrics();
        clock->setFixedSize(qMax(76, metrics.horizontalAdvance(sample)),
                            qMax(17, metrics.height()));
    }

    // 180 px is the form's width; a caption or meter wider in this system's fonts widens the
    // panel rather than pushing the caption into the clock.
    setFixedWidth(qMax(180, m_pLayout->minimumSize().width()));

    m_pTimer = new QTimer(this);
    m_pTimer->setInterval(1000);
    // The clock first, then the load.
    connect(m_pTimer, &QTimer::timeout, this, &Widget_Cpu::xytimerUpDate);
    connect(m_pTimer, &QTimer::timeout, this, &Widget_Cpu::cpuUpDate);
    m_pTimer->start();
}

Widget_Cpu::~Widget_Cpu() = default;

// Builds the clock column and the meter in one row. The expanding spacers above and below the two
// labels keep time and date together at mid-height.
void Widget_Cpu::setupForm()
{
    setFixedSize(180, 38);
    m_pLayout = new QHBoxLayout(this);
    m_pLayout->setObjectName(QStringLiteral("horizontalLayout"));
    m_pLayout->setContentsMargins(9, 0, 9, 0);
    m_pClockLayout = new QVBoxLayout;
    m_pClockLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_pClockLayout->setSpacing(0);
    m_pClockLayout->setContentsMargins(0, 0, 0, 0);
    m_pClockLayout->addItem(new QSpacerItem(0, 13, QSizePolicy::Minimum,
                                            QSizePolicy::Expanding));
    m_pLbTime = new QLabel(this);
    m_pLbTime->setObjectName(QStringLiteral("m_pLbTime"));
    m_pLbTime->setFixedSize(76, 17);
    m_pLbTime->setFont(QFont(QStringLiteral("Arial"), 11));
    m_pLbTime->setAlignment(Qt::AlignCenter);
    m_pClockLayout->addWidget(m_pLbTime);
    m_pLbDate = new QLabel(this);
    m_pLbDate->setObjectName(QStringLiteral("m_pLbDate"));
    m_pLbDate->setFixedSize(76, 17);
    m_pLbDate->setAlignment(Qt::AlignCenter);
    m_pClockLayout->addWidget(m_pLbDate);
    m_pClockLayout->addItem(new QSpacerItem(0, 13, QSizePolicy::Minimum,
                                            QSizePolicy::Expanding));
    m_pLayout->addLayout(m_pClockLayout);
    // The date fills its label: without a gap it runs into the meter's caption.
    m_pLayout->addSpacing(6);
    m_pLbCpu = new QLabel(QStringLiteral(" CPU"), this);
    m_pLbCpu->setObjectName(QStringLiteral("Cpu_label"));
    m_pLbCpu->setFont(QFont(QStringLiteral("Arial"), 10));
    m_pLayout->addWidget(m_pLbCpu);
    m_pBar = new myProgressBar1(this);
    // Keeps the bar at its size hint; the row would otherwise be free to stretch it.
    m_pBar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_pLayout->addWidget(m_pBar);
}

// Takes ownership of the reader. A null one is accepted: cpuUpDate then leaves the meter as it
// stands.
void Widget_Cpu::setReader(std::unique_ptr<KVCpuTimesReader> reader)
{
    m_pReader = std::move(reader);
    if (m_pReader)
        m_pReader->read(&m_previous);
}

// The constructor calls this once as well, so the labels have their text before the first tick.
void Widget_Cpu::xytimerUpDate()
{
    const QDateTime now = QDateTime::currentDateTime();
    m_pLbTime->setText(ShownTime::text(now, QStringLiteral("hh:mm:ss ")));
    m_pLbDate->setText(ShownTime::text(now, QStringLiteral("yyyy-MM-dd")));
}

// When the read or loadPercent fails, m_previous, m_load and the bar stay as they were; the next
// accepted reading is therefore measured from the last accepted one, over a longer interval.
void Widget_Cpu::cpuUpDate()
{
    if (!m_pReader || !m_pReader->read(&m_current))
        return;
    int load = 0;
    if (!KVCpuTimesReader::loadPercent(m_previous, m_current, &load))
        return;
    m_previous = m_current;
    m_load = load;
    m_pBar->m_value = load;
    // m_value is a plain field, so the repaint must be asked for here.
    m_pBar->update();
}

KvCpuToolTip *Widget_Cpu::toolTipPanel()
{
    if (!m_pToolTip) {
        // A child of this widget, deleted with it; later hovers reuse the same panel.
        m_pToolTip = new KvCpuToolTip(this);
        m_pToolTip->hide();
    }
    return m_pToolTip;
}

void Widget_Cpu::enterEvent(QEnterEvent *event)
{
    KvCpuToolTip *panel = toolTipPanel();
    const QPoint g = mapToGlobal(QPoint(0, 0));
    // Directly below the widget, starting 5 px to its left: a widget 180 x 38 at (500, 0) puts the
    // panel at (495, 38), 185 wide.
    panel->setGeometry(g.x() - 5, g.y() + height(), width() + 5, panel->height());
    if (KVUser *user = Model_ServiceLocator::getCurrentUser()) {
        panel->m_pLbName->setText(user->Name);
        panel->m_pLbType->setText(user->typeName());
        panel->m_pLbTime->setText(user->LastLoginTime);
    } else {
        // The panel is kept between hovers, so the details of an earlier user have to be emptied.
        panel->m_pLbName->clear();
        panel->m_pLbType->clear();
        panel->m_pLbTime->clear();
    }
    panel->show();
    QFrame::enterEvent(event);
}

void Widget_Cpu::leaveEvent(QEvent *event)
{
    // Tests the pointer instead of calling toolTipPanel(), which would create a panel only to hide
    // it.
    if (m_pToolTip)
        m_pToolTip->hide();
    QFrame::leaveEvent(event);
}
