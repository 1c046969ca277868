#pragma once

#include "Widget_DialogBase.h"

class KVDevice;
class QLabel;
class QLineEdit;
class QPushButton;

// Makes the operator replace a device's factory-default password before the device is used.
// On success it ends with a copy of the device carrying the new password and the changed
// state (result 1 with the copy); a failed change ends with result 1 and no object.
class Widget_ChangePwd : public Widget_DialogBase
{
    Q_OBJECT
public:
    explicit Widget_ChangePwd(KVDevice *device, QWidget *parent = nullptr);
    ~Widget_ChangePwd() override;

    void focusNewPassword();

    // Runs the dialog for a device (frame titled with the text id) and stores an accepted
    // change through the devices model, then shows okTextId or failTextId. True when the
    // device took the new password.
    static bool changeAndStore(KVDevice *device, int titleId, int okTextId, int failTextId);
    // Runs the dialog only: the changed copy (the caller owns it), or null when the operator
    // gave up or the device refused.
    static KVDevice *askForNewPassword(KVDevice *device, int titleId);

    QLineEdit *newPasswordEdit() const { return m_pNewPwd; }
    QLineEdit *confirmEdit() const { return m_pConfirmPwd; }
    QPushButton *okButton() const { return m_pBtnOk; }
    QPushButton *cancelButton() const { return m_pBtnCancel; }
    int lastErrorTextId() const { return m_lastErrorTextId; }

private slots:
    void OnModifyPwd();
    void OnCancel();

private:
    void setupForm();
    bool checkPasswords();

    KVDevice *m_pWorking = nullptr;
    int m_lastErrorTextId = 0;
    QLabel *m_pInfo = nullptr;
    QLineEdit *m_pNewPwd = nullptr;
    QLineEdit *m_pConfirmPwd = nullptr;
    QPushButton *m_pBtnOk = nullptr;
    QPushButton *m_pBtnCancel = nullptr;
};
