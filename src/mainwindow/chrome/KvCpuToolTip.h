#pragma once

#include <QFrame>

class QFormLayout;
class QLabel;

// The panel under the clock that shows who is logged in while the mouse is over the clock.
class KvCpuToolTip : public QFrame
{
    Q_OBJECT

public:
    explicit KvCpuToolTip(QWidget *parent = nullptr);

    QLabel *m_pLbName = nullptr;
    QLabel *m_pLbType = nullptr;
    QLabel *m_pLbTime = nullptr;

private:
    QFormLayout *m_pLayout = nullptr;
};
