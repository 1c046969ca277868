/*
 * Edits a single sensor name in a fixed-size panel: setName fills the line edit and name() reads
 * it back, with no check on length or content.
 */
#include "AlarmKitSub1.h"

#include "LanguageTable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

AlarmKitSub1::AlarmKitSub1(QWidget *parent)
    : QWidget(parent)
{
    setFixedSize(600, 400);
    auto *label = new QLabel(getText(717), this);
    label->setFixedSize(100, 23);
    m_pName = new QLineEdit(this);
    m_pName->setFixedSize(200, 23);
    auto *row = new QHBoxLayout;
    row->addSpacing(10);
    row->addWidget(label);
    row->addSpacing(10);
    row->addWidget(m_pName);
    row->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addLayout(row);
    layout->addStretch();
}

void AlarmKitSub1::setName(const QString &name)
{
    m_name = name;
    m_pName->setText(name);
}

// Reading also refreshes m_name, so that copy follows the edit box only when this is called.
QString AlarmKitSub1::name()
{
    m_name = m_pName->text();
    return m_name;
}
