#include "Widget_Wizard_1234.h"

#include "Widget_Wizard_Completed.h"
#include "Widget_Wizard_ImportGroup.h"
#include "Widget_Wizard_Info.h"
#include "Widget_Wizard_Step.h"

#include <QStackedWidget>
#include <QVBoxLayout>

Widget_Wizard_1234::Widget_Wizard_1234(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pStep = new Widget_Wizard_Step(this);
    m_pInfo = new Widget_Wizard_Info(this);
    m_pInfo->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_pInfo->setMinimumWidth(250);
    m_pPages = new QStackedWidget(this);
    // The steps page is the import page's window: it has no tab to move.
    m_pImport = new Widget_Wizard_ImportGroup(this);
    m_pPages->addWidget(m_pImport);
    m_pPages->addWidget(new Widget_Wizard_Completed(this));
    m_pPages->setCurrentIndex(0);
    layout->addWidget(m_pStep);
    layout->addWidget(m_pInfo);
    layout->addWidget(m_pPages);
    connect(this, &Widget_Wizard_1234::showInfoRequest, m_pStep,
            &Widget_Wizard_Step::setCurrentIndex);
    connect(this, &Widget_Wizard_1234::showInfoRequest, m_pInfo,
            &Widget_Wizard_Info::setCurrentIndex);
}

void Widget_Wizard_1234::showStep(int index)
{
    emit showInfoRequest(index);
    m_pPages->setCurrentIndex(index);
}

int Widget_Wizard_1234::currentStep() const
{
    return m_pPages->currentIndex();
}
