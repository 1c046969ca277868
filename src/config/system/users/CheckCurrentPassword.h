#pragma once

#include "Widget_DialogBase.h"

class QLineEdit;
class QPushButton;

// Asks for the current password before account changes take effect. It checks nothing
// itself: OK hands the typed text to the caller as the result object (a QObject whose
// objectName holds it), Cancel ends the dialog without one.
class CheckCurrentPassword : public Widget_DialogBase
{
    Q_OBJECT
public:
    explicit CheckCurrentPassword(QWidget *parent = nullptr);

    QLineEdit *lineEdit() const { return m_pEdit; }

    // Runs the dialog ("Password Verification") modally; true with the entered text on OK.
    static bool ask(QWidget *parent, QString *entered);

private slots:
    void OnBtnOkClicked();
    void OnBtnCancelClicked();

private:
    QLineEdit *m_pEdit = nullptr;
    QPushButton *m_pBtnOK = nullptr;
    QPushButton *m_pBtnCancel = nullptr;
};
