/*
 * Builds a three-row form whose value labels start empty; Widget_Cpu fills and places it each time
 * the mouse enters.
 */
#include "KvCpuToolTip.h"

#include "LanguageTable.h"

#include <QFormLayout>
#include <QLabel>

KvCpuToolTip::KvCpuToolTip(QWidget *parent)
    : QFrame(parent)
{
    m_pLbName = new QLabel;
    m_pLbType = new QLabel;
    m_pLbTime = new QLabel;
    m_pLbTime->setObjectName(QStringLiteral("time"));
    m_pLbTime->setStyleSheet(QStringLiteral("font-size:11px;"));
    m_pLayout = new QFormLayout(this);
    m_pLayout->setSpacing(5);
    m_pLayout->setContentsMargins(5, 5, 5, 5);
    m_pLayout->addRow(getText(673), m_pLbName);
    m_pLayout->addRow(getText(674), m_pLbType);
    m_pLayout->addRow(getText(675), m_pLbTime);
    // Makes the panel a top-level window although it has a parent, so its geometry is in screen
    // coordinates.
    setWindowFlags(Qt::ToolTip);
    if (parent)
        setFixedWidth(parent->width() + 5);
}
