#pragma once

#include "KVDeviceInput.h"
#include "Widget_DialogBase.h"

class KVDevice;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The add and modify device dialog content. It checks the entries, derives the address's ID
// type and ends with a working copy of the device as its result object (result 1); it never
// registers or stores a device: the opener hands the copy to the devices model.
class Widget_Device_Add : public Widget_DialogBase
{
    Q_OBJECT
public:
    // Without a device the dialog adds one; with one it edits a copy of it. Batch mode 1 only
    // collects a user name and password for several found devices.
    Widget_Device_Add(KVDevice *device, QWidget *parent = nullptr, int batchMode = 0);
    ~Widget_Device_Add() override;

    void setAddressText(const QString &text);
    void setPortValue(int port);
    void setChannelCount(int count);
    void setFactoryType(int index, bool disabled);
    void disableAddress();
    void disablePort();
    void disableName();
    QString nameText() const;
    QString userNameText() const;
    QString passwordText() const;
    void focusName();
    void focusFirstField();
    void setBatchMode(bool batch);
    int batchMode() const { return m_batchMode; }

    // The text id of the last failed check (0 when none failed).
    int lastErrorTextId() const { return m_lastErrorTextId; }

    QLineEdit *nameEdit() const { return m_pName; }
    QLineEdit *addressEdit() const { return m_pAddress; }
    QLineEdit *portEdit() const { return m_pPort; }
    QLineEdit *userEdit() const { return m_pUser; }
    QLineEdit *passwordEdit() const { return m_pPassword; }
    QLineEdit *channelsEdit() const { return m_pChannels; }
    QComboBox *factoryCombo() const { return m_pFactory; }
    QPushButton *addButton() const { return m_pBtnAdd; }
    QPushButton *cancelButton() const { return m_pBtnCancel; }

    // The password the user-name and password fields start with in the one edition that
    // pre-fills them: an installation key of the program folder's "default.ini", never a value
    // of the program (empty when the key is absent).
    static QString prefillPassword();

private slots:
    void addDevice();
    void cancel();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setupForm();
    void setTexts();
    void showDevice(const KVDevice *device);
    bool checkInput();
    QLineEdit *fieldOf(KVDeviceInput::Field field) const;

    KVDevice *m_pWorking = nullptr;
    bool m_modify = false;
    int m_batchMode = 0;
    int m_lastErrorTextId = 0;

    QLabel *m_pFactoryLabel = nullptr;
    QComboBox *m_pFactory = nullptr;
    QLabel *m_pNameLabel = nullptr;
    QLineEdit *m_pName = nullptr;
    QLabel *m_pAddressLabel = nullptr;
    QLineEdit *m_pAddress = nullptr;
    QLabel *m_pPortLabel = nullptr;
    QLineEdit *m_pPort = nullptr;
    QLabel *m_pUserLabel = nullptr;
    QLineEdit *m_pUser = nullptr;
    QLabel *m_pPasswordLabel = nullptr;
    QLineEdit *m_pPassword = nullptr;
    QLabel *m_pChannelsLabel = nullptr;
    QLineEdit *m_pChannels = nullptr;
    QPushButton *m_pBtnAdd = nullptr;
    QPushButton *m_pBtnCancel = nullptr;
};
