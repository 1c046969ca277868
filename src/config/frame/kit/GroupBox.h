#pragma once

#include <QGroupBox>

// Page input kit: a checkable group box whose check (clicked, the operator's signal) reports
// an edit while the page is ready.
class GroupBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit GroupBox(QWidget *parent = nullptr);
    ~GroupBox() override;

    bool isHovered() const { return m_hovered; }

protected:
    bool event(QEvent *event) override;

private slots:
    void doGroupClicked();

private:
    bool m_hovered = false;
};
