#include "KvProxyStyle.h"

KvProxyStyle::KvProxyStyle()
    : QProxyStyle()
{
}

int KvProxyStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                            QStyleHintReturn *returnData) const
{
    if (hint == QStyle::SH_Slider_AbsoluteSetButtons)
        return Qt::LeftButton | Qt::RightButton | Qt::MiddleButton;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}
