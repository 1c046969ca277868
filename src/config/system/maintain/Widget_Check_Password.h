#pragma once

#include "Widget_DialogBase.h"

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for the device's login password again before a reboot; accepts only the exact text it
// was given (kept in memory only, never logged).
class Widget_Check_Password : public Widget_DialogBase
{
    Q_OBJECT
public:
    Widget_Check_Password(const QString &expected, QWidget *parent = nullptr);

    QLineEdit *passwordEdit() const { return m_pEdtPassword; }
    QLabel *promptLabel() const { return m_pLabel; }
    QPushButton *okButton() const { return m_pBtnLogin; }
    QPushButton *cancelButton() const { return m_pBtnCancel; }

public slots:
    void loginResponse();
    void cancelResponse();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_expected;
    QLabel *m_pLabel = nullptr;
    QLineEdit *m_pEdtPassword = nullptr;
    QPushButton *m_pBtnLogin = nullptr;
    QPushButton *m_pBtnCancel = nullptr;
};
