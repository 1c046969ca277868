#pragma once

#include "Widget_DialogBase.h"

class QPushButton;

// The question asked before a preset is cleared: Yes ends with 1, Cancel with -1.
class widget_mainview_ptz_preset_informatiom : public Widget_DialogBase
{
    Q_OBJECT
public:
    explicit widget_mainview_ptz_preset_informatiom(QWidget *parent = nullptr);

    QPushButton *yesButton() const { return m_yes; }
    QPushButton *cancelButton() const { return m_cancel; }

public slots:
    void additems();
    void cancel();

private:
    QPushButton *m_yes = nullptr;
    QPushButton *m_cancel = nullptr;
};
