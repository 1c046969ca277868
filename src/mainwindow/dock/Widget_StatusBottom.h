#pragma once

#include <QFrame>

class QCheckBox;

// The dock's filter row: one check box per alarm type (the fourth has no type and stays
// hidden).
class Widget_StatusBottom : public QFrame
{
    Q_OBJECT
public:
    explicit Widget_StatusBottom(QWidget *parent = nullptr);

    QCheckBox *box(int index) const { return m_boxes[index]; }

private:
    QCheckBox *m_boxes[4] = {};
};
