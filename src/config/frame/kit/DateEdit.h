#pragma once

#include <QDateEdit>

// Page input kit: reports a date change to its page while the page is ready.
class DateEdit : public QDateEdit
{
    Q_OBJECT
public:
    explicit DateEdit(QWidget *parent = nullptr);
    ~DateEdit() override;

private slots:
    void doDateChange();
};
