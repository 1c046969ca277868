#include "Widget_Wizard_1234.h"

#include "Widget_Wizard_Completed.h"
#include "Widget_Wizard_ImportGroup.h"
#include "Widget_Wizard_Info.h"
#include "Widget_Wizard_Step.h"

#include <QBoxLayout>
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

namespace {

// The width at which a row shares its room so that every item gets its size hint: a row with
// stretch factors gives each stretched item its share of the room whatever its hint, so the
// room must be such that the share of each is at least its hint.
int unsqueezedWidth(QWidget *page)
{
    auto *row = qobject_cast<QBoxLayout *>(page->layout());
    if (!row || (row->direction() != QBoxLayout::LeftToRight
                 && row->direction() != QBoxLayout::RightToLeft))
        return page->sizeHint().width();
    const QMargins margins = row->contentsMargins();
    int fixed = margins.left() + margins.right();
    int totalStretch = 0;
    int shown = 0;
    for (int i = 0; i < row->count(); ++i) {
        QLayoutItem *item = row->itemAt(i);
        if (item->isEmpty())
            continue;
        ++shown;
        if (row->stretch(i) > 0)
            totalStretch += row->stretch(i);
        else
            fixed += item->sizeHint().width();
    }
    fixed += qMax(0, shown - 1) * qMax(0, row->spacing());
    int stretched = 0;
    for (int i = 0; i < row->count(); ++i) {
        QLayoutItem *item = row->itemAt(i);
        if (!item->isEmpty() && row->stretch(i) > 0) {
            const int hint = item->sizeHint().width();
            stretched = qMax(stretched, (hint * totalStretch + row->stretch(i) - 1)
                                            / row->stretch(i));
        }
    }
    return qMax(page->sizeHint().width(), fixed + stretched);
}

} // namespace

int Widget_Wizard_1234::neededWidth() const
{
    int needed = minimumSizeHint().width();
    for (int i = 0; i < m_pPages->count(); ++i)
        needed = qMax(needed, unsqueezedWidth(m_pPages->widget(i)));
    return needed;
}

int Widget_Wizard_1234::currentStep() const
{
    return m_pPages->currentIndex();
}
