/*
 * Asks one question in a small fixed-size dialog and turns the answer into a result. The
 * constructor stacks a centred text over a framed button row and connects each button to a slot.
 * The slots do no more than emit doneRequest() with ResultAccepted or ResultCancelled and a null
 * second argument, so no preset is touched here.
 */
#include "widget_mainview_ptz_preset_informatiom.h"

#include "LanguageTable.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

widget_mainview_ptz_preset_informatiom::widget_mainview_ptz_preset_informatiom(QWidget *parent)
    : Widget_DialogBase(parent)
{
    setObjectName(QStringLiteral("widget_mainview_ptz_preset_informatiom"));
    setFixedSize(291, 100);
    auto *column = new QVBoxLayout(this);
    column->setObjectName(QStringLiteral("verticalLayout"));
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    // The spacer heights are only hints: of the fixed 100 px the frame takes at least 40 and the
    // label at least 31, so at most 29 are left for both spacers, which shrink and keep the text
    // between them.
    column->addSpacerItem(new QSpacerItem(20, 27, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto *label = new QLabel(getText(1404), this);
    label->setObjectName(QStringLiteral("preinflabel"));
    label->setMinimumSize(131, 31);
    label->setAlignment(Qt::AlignCenter);
    column->addWidget(label);
    column->addSpacerItem(new QSpacerItem(20, 26, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("preinfoframe"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    frame->setMinimumHeight(40);
    auto *inner = new QVBoxLayout(frame);
    inner->setObjectName(QStringLiteral("verticalLayout_2"));
    inner->setContentsMargins(0, 3, 0, 3);
    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout"));
    // Used before, between and after the two buttons, so that three equal expanding gaps keep the
    // pair centred.
    auto spacer = [row]() {
        row->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    };
    // The frame is the parent of each button, so Qt deletes them with the dialog.
    auto button = [frame](const char *name, int textId) {
        auto *b = new QPushButton(getText(textId), frame);
        b->setObjectName(QString::fromLatin1(name));
        b->setMinimumSize(100, 20);
        b->setMaximumHeight(20);
        return b;
    };
    m_yes = button("m_btnYes", 1498);
    m_cancel = button("m_btnCancel", 1496);
    spacer();
    row->addWidget(m_yes);
    spacer();
    row->addWidget(m_cancel);
    spacer();
    inner->addLayout(row);
    column->addWidget(frame);
    connect(m_yes, &QPushButton::clicked, this, &widget_mainview_ptz_preset_informatiom::additems);
    connect(m_cancel, &QPushButton::clicked, this, &widget_mainview_ptz_preset_informatiom::cancel);
}

void widget_mainview_ptz_preset_informatiom::additems()
{
    emit doneRequest(ResultAccepted, nullptr);
}

void widget_mainview_ptz_preset_informatiom::cancel()
{
    emit doneRequest(ResultCancelled, nullptr);
}
