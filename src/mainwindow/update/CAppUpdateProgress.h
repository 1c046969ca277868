#pragma once

#include "Widget_DialogBase.h"

class QLabel;
class QProgressBar;
class QPushButton;

// The content of the dialog shown while the new installer downloads: a notice, the percentage
// and a cancel button.
class CAppUpdateProgress : public Widget_DialogBase
{
    Q_OBJECT

public:
    explicit CAppUpdateProgress(QWidget *parent = nullptr);

    void setProgress(int percent);
    QProgressBar *progressBar() const { return m_pBar; }
    QPushButton *cancelButton() const { return m_pCancel; }

private slots:
    void OnClickCancel();

private:
    QLabel *m_pLabel = nullptr;
    QProgressBar *m_pBar = nullptr;
    QPushButton *m_pCancel = nullptr;
};
