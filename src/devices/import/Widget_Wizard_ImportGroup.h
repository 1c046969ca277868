#pragma once

#include "DeviceListRegistration.h"
#include "KVDevice.h"
#include "KVDeviceListFile.h"

#include <QFrame>
#include <QItemSelection>
#include <QPointer>

class GroupView;
class QItemSelectionModel;
class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;
class Widget_Device_Item;
class Widget_Device_Items;

// The page on which the operator puts registered devices and their channels into groups: the
// registered devices on the left, the group tree on the right, Import and Import All between
// them. It owns no data: devices and groups live in their models, and the page follows their
// refresh signals.
class Widget_Wizard_ImportGroup : public QFrame
{
    Q_OBJECT
public:
    explicit Widget_Wizard_ImportGroup(QWidget *parent = nullptr);

    QWidget *mainWindow() const { return m_mainWindow; }
    void setMainWindow(QWidget *window) { m_mainWindow = window; }

    Widget_Device_Items *deviceItems() const { return m_deviceItems; }
    GroupView *groupView() const { return m_groupView; }
    QPushButton *importButton() const { return m_pImportBtn; }
    QPushButton *importAllButton() const { return m_pImporAllBtn; }
    QPushButton *addDeviceButton() const { return m_pAddDevBtn; }
    QPushButton *onlineButton() const { return m_pShowOnlineDev; }
    QPushButton *addGroupButton() const { return m_pAddGroupBtn; }
    QPushButton *modifyGroupButton() const { return m_pModifyGroupBtn; }
    QPushButton *deleteGroupButton() const { return m_pDeleteGroupBtn; }
    QPushButton *addVirtualButton() const { return m_pAddVirtualDevBtn; }
    QPushButton *exportButton() const { return m_pExportDevice; }
    QPushButton *importFileButton() const { return m_pImportDevice; }
    QPushButton *reportButton() const { return m_pExportReport; }
    QPushButton *sortButton() const { return m_pSort; }
    QPushButton *sortGroupButton() const { return m_pSortGroupBtn; }
    QTimer *reportTimer() const { return m_reportTimer; }

    // Registers the devices of a device list file, each entry by the add-device dialog's
    // rules, and says which entries were refused and why; false when it cannot be read.
    bool importDevicesFrom(const QString &path);
    // Reads the list off this thread with a progress window; false with the reason (empty
    // when the operator cancelled).
    bool readDeviceList(const QString &path, QList<KVDeviceListFile::Entry> *entries,
                        QString *why);
    // Registers the devices read from a list (ours until the model takes them) a slice per
    // pass of the event loop, with a progress window; returns when all were offered or the
    // operator stopped it; those the model refused, by their places in `devices`.
    QList<DeviceListRegistration::Refused> registerDevices(const QList<KVDevice *> &devices);
    // The export file: "<file/video>/Device.xml".
    static QString exportPath();

private slots:
    void refresh(QList<KVDevice *> updateList, int flag);
    void showall();
    void hideall();
    void showOnlineDev();
    void addDevice();
    void import();
    void importAll();
    void selectionChangedResponse(const QItemSelection &selected,
                                  const QItemSelection &deselected);
    void treeItemGroupDevMapToRealDev(const QModelIndex &index);
    void curuserChangeRes();
    void addVirtualDevice();
    void modifyVirtualDeviceRequest();
    void exportDevice();
    void importDevice();
    void ExportReport();
    void OnTimeOut();
    void StopTimer();
    void SortClicked();
    void GroupSortClicked();

private:
    void applyEdition();
    // Every item's device into the group of the target index (devices marked together, or
    // the whole list).
    void importDevices(const QList<Widget_Device_Item *> &items, const QModelIndex &target);
    bool mayManageFiles() const;
    QList<KVDevice *> listedDevices() const;
    void finishReport();

    void setupForm();
    void applyRights();

    QPointer<QWidget> m_mainWindow;
    Widget_Device_Items *m_deviceItems = nullptr;
    GroupView *m_groupView = nullptr;
    QItemSelectionModel *m_groupSelection = nullptr;
    QScrollArea *m_deviceScrollArea = nullptr;
    QVBoxLayout *m_pGroupLayout = nullptr;   // the right column: heading, buttons, tree
    QPushButton *m_pAddDevBtn = nullptr;
    QPushButton *m_pShowOnlineDev = nullptr;
    QPushButton *m_pAllShowBtn = nullptr;
    QPushButton *m_pAllHideBtn = nullptr;
    QPushButton *m_pImportBtn = nullptr;
    QPushButton *m_pImporAllBtn = nullptr;
    QPushButton *m_pAddGroupBtn = nullptr;
    QPushButton *m_pModifyGroupBtn = nullptr;
    QPushButton *m_pDeleteGroupBtn = nullptr;
    QPushButton *m_pAddVirtualDevBtn = nullptr;
    QPushButton *m_pExportDevice = nullptr;
    QPushButton *m_pImportDevice = nullptr;
    QPushButton *m_pExportReport = nullptr;
    QPushButton *m_pSort = nullptr;
    QPushButton *m_pSortGroupBtn = nullptr;
    QTimer *m_reportTimer = nullptr;
    // Ticks of the report timer since the request; replies still missing after the last one
    // are given up.
    int m_reportTicks = 0;
    bool m_modifyVirtual = false;
};
