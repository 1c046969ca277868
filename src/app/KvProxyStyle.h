#pragma once

#include <QProxyStyle>

// Wraps the platform style so that any mouse button on a slider groove jumps the handle there.
class KvProxyStyle : public QProxyStyle
{
    Q_OBJECT

public:
    KvProxyStyle();

    int styleHint(StyleHint hint, const QStyleOption *option = nullptr,
                  const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
};
