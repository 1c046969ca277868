#pragma once

#include <QPushButton>

// Page input kit: a click (only the operator clicks) reports an edit while the page is ready.
class PushButton : public QPushButton
{
    Q_OBJECT
public:
    explicit PushButton(QWidget *parent = nullptr);
    ~PushButton() override;

private slots:
    void doClickPushButton();
};
