#pragma once

#include <QWidget>

// The wizard's last step: the information panel above it says everything.
class Widget_Wizard_Completed : public QWidget
{
    Q_OBJECT
public:
    explicit Widget_Wizard_Completed(QWidget *parent = nullptr);
};
