#include "RemoteSetBar.h"

#include "EnterKey.h"
#include "LanguageTable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

QWidget *boxFor(QWidget *child, const QSize &size)
{
    auto *box = new QWidget;
    box->setFixedSize(size);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    return box;
}

QPushButton *barButton(int textId, const QSize &size)
{
    auto *button = new QPushButton(getText(textId));
    button->setObjectName(QStringLiteral("pushbutton"));
    button->setFixedSize(size);
    // The application's style sheet asks buttons for 22 pixels inside their border, 24 in
    // all, one more than the bar's boxes hold: its lower edge was cut.
    button->setStyleSheet(
        QStringLiteral("QPushButton { min-height: %1px; }").arg(size.height() - 2));
    return button;
}

} // namespace

RemoteSetBar::RemoteSetBar(bool stellwick, QWidget *parent)
    : QWidget(parent)
{
    const QSize wide = stellwick ? QSize(90, 23) : QSize(120, 23);
    // The status line takes the bar's width left of its buttons and at least two lines of its
    // font: a refusal names its field and the range, longer than the room beside the buttons.
    // A longer text (a failed Save names the device and why) takes the lines it needs: the
    // bar grows up into the page above, and no line is cut at its top or bottom.
    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("statusLine"));
    m_status->setWordWrap(true);
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    m_status->setSizePolicy(policy);
    m_status->setMinimumHeight(qMax(23, 2 * m_status->fontMetrics().lineSpacing() + 2));
    m_refresh = barButton(612, wide);
    m_default = barButton(871, QSize(90, 23));
    // Enter in a page's field never loads the device's defaults over what was typed.
    EnterKey::keepOff(m_default);
    m_save = barButton(613, wide);
    m_saveAll = barButton(614, wide);
    m_save->setEnabled(false);
    m_saveAll->setEnabled(false);
    m_refreshBox = boxFor(m_refresh, wide);
    m_defaultBox = boxFor(m_default, QSize(90, 23));
    m_saveBox = boxFor(m_save, wide);
    m_saveAllBox = boxFor(m_saveAll, wide);
    m_defaultBox->hide();

    auto *bar = new QHBoxLayout(this);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(10);
    bar->addWidget(m_status, 1);
    bar->addWidget(m_defaultBox);
    bar->addWidget(m_refreshBox);
    bar->addWidget(m_saveAllBox);
    bar->addWidget(m_saveBox);
}
