#include "Widget_DialogBase.h"

#include <QPainter>
#include <QStyleOption>

Widget_DialogBase::Widget_DialogBase(QWidget *parent)
    : Widget_DialogBase(nullptr, parent)
{
}

Widget_DialogBase::Widget_DialogBase(void *data, QWidget *parent)
    : QWidget(parent)
    , m_pData(data)
{
    // Every content passes here before it can emit doneRequest(), so the frame needs no
    // registration of its own.
    qRegisterMetaType<ResultType>("ResultType");
}

void Widget_DialogBase::paintEvent(QPaintEvent *)
{
    // A plain QWidget subclass ignores style-sheet backgrounds unless it draws PE_Widget itself.
    QStyleOption opt;
    opt.initFrom(this);
    QPainter p(this);
    style()->drawPrimitive(QStyle::PE_Widget, &opt, &p, this);
}
