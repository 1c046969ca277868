/*
 * Lets the operator choose which record types a ruler row shows, through two type boxes and a
 * three-state box that sums them up. preset() loads a row and its filter, stateChangedResponse()
 * keeps the boxes consistent as they change, and confirm() turns them back into a filter number
 * and emits it with the stored row. Nothing is emitted before confirm(), so a cancelled choice
 * leaves the row's filter alone.
 */
#include "Widget_Playback_TimeCtrl_Popup_Menu.h"

#include "KvCheckBox.h"
#include "LanguageTable.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

Widget_Playback_TimeCtrl_Popup_Menu::Widget_Playback_TimeCtrl_Popup_Menu(QWidget *parent)
    : QFrame(parent, Qt::Popup)
{
    m_all = new KvCheckBox(getText(1144), this);
    m_alarm = new KvCheckBox(getText(1145), this);
    m_normal = new KvCheckBox(getText(1146), this);
    connectBoxes(true);
    m_ok = new QPushButton(getText(1633), this);
    m_cancel = new QPushButton(getText(1496), this);
    m_ok->setFixedSize(60, 20);
    m_cancel->setFixedSize(60, 20);
    connect(m_ok, &QPushButton::clicked, this, &Widget_Playback_TimeCtrl_Popup_Menu::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &Widget_Playback_TimeCtrl_Popup_Menu::cancel);
    auto *column = new QVBoxLayout(this);
    column->addWidget(m_all);
    column->addWidget(m_alarm);
    column->addWidget(m_normal);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    column->addLayout(buttons);
    column->setContentsMargins(20, 20, 20, 20);
    setFixedSize(165, 135);
}

void Widget_Playback_TimeCtrl_Popup_Menu::connectBoxes(bool on)
{
    for (KvCheckBox *box : {m_all, m_alarm, m_normal}) {
        if (on)
            connect(box, &KvCheckBox::stateChanged, this,
                    &Widget_Playback_TimeCtrl_Popup_Menu::stateChangedResponse);
        else
            disconnect(box, &KvCheckBox::stateChanged, this,
                       &Widget_Playback_TimeCtrl_Popup_Menu::stateChangedResponse);
    }
}

// Relies on the boxes being connected: for filter -1 only m_all is set here, and
// stateChangedResponse() passes the check on to the other two.
void Widget_Playback_TimeCtrl_Popup_Menu::preset(int row, int filter)
{
    m_row = row;
    if (filter == -1) {
        m_all->setCheckState(Qt::Checked);
    } else if (filter == 2) {
        m_alarm->setCheckState(Qt::Checked);
        m_normal->setCheckState(Qt::Unchecked);
    } else {
        m_alarm->setCheckState(Qt::Unchecked);
        m_normal->setCheckState(Qt::Checked);
    }
}

void Widget_Playback_TimeCtrl_Popup_Menu::stateChangedResponse(KvCheckBox *sender, int state)
{
    // The setCheckState() calls below change the other boxes, whose signals would re-enter this
    // slot, so all three stay disconnected until the end.
    connectBoxes(false);
    if (sender == m_all) {
        if (state != Qt::PartiallyChecked) {
            m_all->setTristate(false);
            m_alarm->setCheckState(Qt::CheckState(state));
            m_normal->setCheckState(Qt::CheckState(state));
        }
    } else {
        const bool alarm = m_alarm->checkState() == Qt::Checked;
        const bool normal = m_normal->checkState() == Qt::Checked;
        if (alarm && normal) {
            m_all->setTristate(false);
            m_all->setCheckState(Qt::Checked);
        } else if (alarm || normal) {
            m_all->setTristate(true);
            m_all->setCheckState(Qt::PartiallyChecked);
        } else {
            m_all->setTristate(false);
            m_all->setCheckState(Qt::Unchecked);
        }
    }
    connectBoxes(true);
}

// Reads m_all first and asks m_normal only when the choice is mixed. Alarm checked and normal
// unchecked makes m_all partial and gives 2; both checked gives -1. Unlike cancel(), this does not
// hide the popup.
void Widget_Playback_TimeCtrl_Popup_Menu::confirm()
{
    int type = -1;
    if (m_all->checkState() == Qt::Unchecked)
        type = 0;
    else if (m_all->checkState() == Qt::PartiallyChecked)
        type = m_normal->checkState() == Qt::Checked ? 1 : 2;
    emit RecTypeChanged(m_row, type);
}

void Widget_Playback_TimeCtrl_Popup_Menu::cancel()
{
    hide();
}
