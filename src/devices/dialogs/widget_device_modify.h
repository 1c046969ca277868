#pragma once

#include "Widget_DialogBase.h"

struct FoundDeviceInfo;
class QLineEdit;
class QPushButton;
class RefusalLine;

// The network settings of a found device: new address and ports, with the device's account.
// Modify checks the input, writes it into the record (owned by the search dialog) and asks the
// search dialog to send it; the outcome comes from there.
class widget_device_modify : public Widget_DialogBase
{
    Q_OBJECT
public:
    widget_device_modify(QWidget *parent, FoundDeviceInfo *info);

    QLineEdit *ipField() const { return m_EditIP; }
    QLineEdit *gatewayField() const { return m_EditGateWay; }
    QLineEdit *maskField() const { return m_EditNetMask; }
    QLineEdit *webPortField() const { return m_EditWebPort; }
    QLineEdit *mediaPortField() const { return m_EditMediaPort; }
    QLineEdit *nameField() const { return m_EditName; }
    QLineEdit *passwordField() const { return m_EditPwd; }
    RefusalLine *refusalLine() const { return m_pRefusal; }
    QPushButton *modifyButton() const { return m_btnModify; }
    QPushButton *cancelButton() const { return m_btnCancel; }

signals:
    void ModifyClicked(void *info);

public slots:
    void Modify();
    void cancel();

private:
    FoundDeviceInfo *m_pInfo = nullptr;
    QLineEdit *m_EditIP = nullptr;
    QLineEdit *m_EditGateWay = nullptr;
    QLineEdit *m_EditNetMask = nullptr;
    QLineEdit *m_EditWebPort = nullptr;
    QLineEdit *m_EditMediaPort = nullptr;
    QLineEdit *m_EditName = nullptr;
    QLineEdit *m_EditPwd = nullptr;
    RefusalLine *m_pRefusal = nullptr;
    QPushButton *m_btnModify = nullptr;
    QPushButton *m_btnCancel = nullptr;
};
