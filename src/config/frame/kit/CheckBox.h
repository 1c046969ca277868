#pragma once

#include <QCheckBox>

// Page input kit: a click reports an edit while the page is ready and the pointer is over a
// check box (a space-bar toggle with the pointer elsewhere does not count).
class CheckBox : public QCheckBox
{
    Q_OBJECT
public:
    explicit CheckBox(QWidget *parent = nullptr);
    ~CheckBox() override;

protected:
    bool event(QEvent *event) override;

private slots:
    void doClicked();
};
