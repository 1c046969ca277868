#pragma once

#include "Widget_DialogBase.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class RefusalLine;

// Fills a new IP-channel record for a channel without a camera; OK hands it back
// (doneRequest 1) unless the address is neither IPv4 nor a host name or the port no port: the
// dialog's own line and a hint at the field say which.
class IPCAdd : public Widget_DialogBase
{
    Q_OBJECT
public:
    explicit IPCAdd(QWidget *parent = nullptr);

    QLineEdit *addressEdit() const { return m_pEditIP; }
    QLineEdit *portEdit() const { return m_pEditPort; }
    QLineEdit *userEdit() const { return m_pEditName; }
    QLineEdit *passwordEdit() const { return m_pEditPwd; }
    QComboBox *protocolCombo() const { return m_pComProtocol; }
    QPushButton *okButton() const { return m_pBtnOK; }
    RefusalLine *refusalLine() const { return m_pRefusal; }

public slots:
    void OnClickOk();
    void OnClickCancel();

private:
    QLineEdit *m_pEditIP = nullptr;
    QLineEdit *m_pEditPort = nullptr;
    QComboBox *m_pComProtocol = nullptr;
    QLineEdit *m_pEditName = nullptr;
    QLineEdit *m_pEditPwd = nullptr;
    QPushButton *m_pBtnOK = nullptr;
    QPushButton *m_pBtnCancel = nullptr;
    RefusalLine *m_pRefusal = nullptr;
};
