#pragma once

#include <QToolButton>

// A borderless tool button that reports itself as soon as it is pressed (no pressed look).
class KvToolButton : public QToolButton
{
    Q_OBJECT
public:
    explicit KvToolButton(QWidget *parent = nullptr);

signals:
    void clicked(KvToolButton *toolButton);

public slots:
    void clickResponse();

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
