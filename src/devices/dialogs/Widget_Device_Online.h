#pragma once

#include "FoundDeviceInfo.h"
#include "Widget_DialogBase.h"

#include <QList>

class KVDevice;
class KvTableView;
class QComboBox;
class QItemSelectionModel;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPushButton;
class Dialog_Base;
class widget_device_modify;

// Finds recorders and cameras on the local network through the adapter, lists them in the
// process-wide found-devices model and hands the rows the operator picks to its opener
// (result 1; Exit gives 0). It registers nothing itself. The search starts with the dialog and
// is stopped at its end event, by the opener after its modal run and at destruction.
class Widget_Device_Online : public Widget_DialogBase
{
    Q_OBJECT
public:
    explicit Widget_Device_Online(int searchParam, QWidget *parent = nullptr);
    ~Widget_Device_Online() override;

    void stopSearch();

    // The devices chosen with Add Selected Device; they belong to the found-devices model and
    // stay valid until its next search starts.
    QList<KVDevice *> m_selectedDevices;
    // 0 by P2P ID, 1 by IP.
    int m_loginType = 0;

    const QList<FoundDeviceInfo *> &foundDevices() const { return m_foundDevices; }
    KvTableView *table() const { return m_pTable; }
    QPushButton *refreshButton() const { return m_pBtnRefresh; }
    QPushButton *selectButton() const { return m_pBtnSelect; }
    QPushButton *exitButton() const { return m_pBtnExit; }
    QLineEdit *ipField() const { return m_pEdtIP; }
    QLineEdit *deviceNameField() const { return m_pDevName; }
    QLineEdit *channelField() const { return m_pChannelNum; }
    // The network dialog while it is open (Havisk edition), else null.
    widget_device_modify *modifyContent() const { return m_pModifyContent; }
    bool lastChangeFailed() const { return m_modifyFailed; }

private slots:
    void refresh();
    void exitOnLineDevice();
    void select();
    void selectionChangedResponse(const QModelIndex &index);
    void ModifyDeviceInfo(const QModelIndex &index);
    void sendModifyInfo(void *RspInfo);

protected:
    void customEvent(QEvent *event) override;

private:
    void setupForm();
    void clearDetails();
    void attachModel();
    void searchEnded();
    void addResult(const LanSearchResult &result);
    FoundDeviceInfo *recordOf(const QModelIndex &index) const;

    int m_searchParam = -1;
    QList<FoundDeviceInfo *> m_foundDevices;
    QItemSelectionModel *m_pSelection = nullptr;
    // The network dialog: its record's values when it opened, the record's address then.
    FoundDeviceInfo m_modifyCopy;
    QString m_modifyOldIp;
    widget_device_modify *m_pModifyContent = nullptr;
    Dialog_Base *m_pModifyFrame = nullptr;
    bool m_modifyFailed = false;

    KvTableView *m_pTable = nullptr;
    QPushButton *m_pBtnRefresh = nullptr;
    QPushButton *m_pBtnSelect = nullptr;
    QPushButton *m_pBtnExit = nullptr;
    QLabel *m_pHeading = nullptr;
    QLabel *m_pLabID = nullptr;
    QLabel *m_pLabLoginType = nullptr;
    QLabel *m_pLabDevName = nullptr;
    QComboBox *m_pComType = nullptr;
    QLineEdit *m_pEdtIP = nullptr;
    QLineEdit *m_pEditID = nullptr;
    QLineEdit *m_pPort = nullptr;
    QLineEdit *m_pNetMask = nullptr;
    QLineEdit *m_pMac = nullptr;
    QLineEdit *m_pIEPort = nullptr;
    QLineEdit *m_pDevName = nullptr;
    QLineEdit *m_pChannelNum = nullptr;
    QLineEdit *m_pVersion = nullptr;
    QLineEdit *m_pEdtPort2 = nullptr;
};
