#pragma once

#include <QFrame>
#include <QPointer>

class KVDevice;
class KvTableView;
class QItemSelection;
class QItemSelectionModel;
class QPushButton;

// The device page of the main window: every registered device in one table over the devices
// model, and the buttons that add devices by hand or from the LAN search, modify and delete
// them and open a device's remote configuration. The page stores nothing: every change goes
// through the devices model.
class Widget_DeviceManagement : public QFrame
{
    Q_OBJECT
public:
    explicit Widget_DeviceManagement(QWidget *parent = nullptr);

    void setMainWindow(QWidget *window) { m_pMainWindow = window; }
    QWidget *mainWindow() const { return m_pMainWindow; }

    KvTableView *table() const { return m_pDeviceTable; }
    QPushButton *addButton() const { return m_pBtnAdd; }
    QPushButton *onlineButton() const { return m_pBtnOnlineDevice; }
    QPushButton *modifyButton() const { return m_pBtnModify; }
    QPushButton *deleteButton() const { return m_pBtnDelete; }
    QPushButton *remoteButton() const { return m_pBtnRemote; }

private slots:
    void addDevice();
    void modifyDevice();
    void deleteDevice();
    void remoteConfiguration();
    void showOnlineDevice();
    void selectionChangedResponse(const QItemSelection &selected,
                                  const QItemSelection &deselected);
    void curuserChangeRes();
    void deviceLoginStatus(bool b);

private:
    void setupForm();
    void applyDeviceRight();
    KVDevice *currentDevice() const;
    // Follows the device's login notices; one connection per device however often it is asked.
    void followLogin(KVDevice *device);
    // Remote configuration is offered only while someone installed it.
    void setRemoteEnabled(bool enabled);

    QPointer<QWidget> m_pMainWindow;
    QItemSelectionModel *m_pSelection = nullptr;
    KvTableView *m_pDeviceTable = nullptr;
    QPushButton *m_pBtnAdd = nullptr;
    QPushButton *m_pBtnOnlineDevice = nullptr;
    QPushButton *m_pBtnModify = nullptr;
    QPushButton *m_pBtnDelete = nullptr;
    QPushButton *m_pBtnRemote = nullptr;
};
