#pragma once

#include <QTimeEdit>

// Page input kit: reports a time change to its page while the page is ready and some
// TimeEdit has the keyboard focus, so a clock the page advances itself is not an edit.
class TimeEdit : public QTimeEdit
{
    Q_OBJECT
public:
    explicit TimeEdit(QWidget *parent = nullptr);
    ~TimeEdit() override;

protected:
    bool event(QEvent *event) override;

private slots:
    void doTimeChanged();
};
