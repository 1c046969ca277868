#pragma once

#include <QFrame>

// The processor load bar: red for the used part over green (orange in one edition), with a
// scale line every tenth of its width.
class myProgressBar1 : public QFrame
{
    Q_OBJECT

public:
    explicit myProgressBar1(QWidget *parent = nullptr);

    QSize sizeHint() const override { return QSize(70, 8); }

    double m_minimum = 0.0;
    double m_maximum = 100.0;
    double m_value = 0.0;

    // The x of each scale line for a bar of that width.
    static QList<int> scaleLines(int width);

protected:
    void paintEvent(QPaintEvent *event) override;
};
