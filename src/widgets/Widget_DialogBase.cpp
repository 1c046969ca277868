#include "Widget_DialogBase.h"

#include <QPainter>
#include <QStyleOption>

Widget_DialogBase::Widget_DialogBase(QWidget *parent)
    : QWidget(parent)
{
    qRegisterMetaType<ResultType>("ResultType");
}

Widget_DialogBase::Widget_DialogBase(void *data, QWidget *parent)
    : QWidget(parent)
    , m_pData(data)
{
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
