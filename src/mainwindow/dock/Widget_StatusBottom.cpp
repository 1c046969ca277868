/*
 * Builds a fixed 40 px row of four check boxes, captioned from consecutive text ids and ticked
 * from the start, so the filter begins with nothing cleared.
 */
#include "Widget_StatusBottom.h"

#include "LanguageTable.h"

#include <QCheckBox>
#include <QHBoxLayout>

Widget_StatusBottom::Widget_StatusBottom(QWidget *parent)
    : QFrame(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(10);
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    for (int i = 0; i < 4; ++i) {
        m_boxes[i] = new QCheckBox(getText(1182 + i), this);
        m_boxes[i]->setChecked(true);
        layout->addWidget(m_boxes[i]);
    }
    layout->addStretch();
    // Box 3, captioned with text 1185 (1182 + 3), keeps its slot in the array.
    m_boxes[3]->hide();
    setFixedHeight(40);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}
