#pragma once

#include "SqlRead.h"

#include "BaseRightPair.h"
#include "Widget_DialogBase.h"

#include <QList>
#include <QMap>

#include <functional>

struct ChannelRightRecord;
struct DeviceRightRecord;
class KVChannelRight;
class KVDeviceRight;
class KVDevicesModel;
class KVGroupsModel;
class KVUser;
class KVUserBaseRight;
class KVUsersModel;
class KvComboBox;
class KvRightListWidget;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTreeWidgetItem;
class Widget_Playback_GroupTree;

// The account editor: a new account (null user) or an existing one, with its type, name,
// password and its channel, device and function rights, each limited by the rights of the
// account's parent. An existing account is edited on a copy: the users model's object changes
// only through a successful save.
class Widget_Account_Add : public Widget_DialogBase
{
    Q_OBJECT
public:
    // The models default to the registry's.
    explicit Widget_Account_Add(KVUser *user, QWidget *parent = nullptr,
                                KVUsersModel *users = nullptr, KVGroupsModel *groups = nullptr,
                                KVDevicesModel *devices = nullptr);
    ~Widget_Account_Add() override;

    void focusFirstField();

    bool isReadOnly() const { return m_bReadOnly; }
    bool rightsReadFailed() const { return m_rightsReadFailed; }
    KvComboBox *typeBox() const { return m_pCbUserType; }
    QLineEdit *nameEdit() const { return m_pEdtUserName; }
    QLineEdit *passwordEdit() const { return m_pEdtPassword; }
    QLineEdit *confirmEdit() const { return m_pEdtConfirm; }
    QPushButton *saveButton() const { return m_pBtnSave; }
    QPushButton *defaultButton() const { return m_pDefault; }
    KvRightListWidget *privilegeList() const { return m_pListPrivilege; }
    Widget_Playback_GroupTree *groupTree() const { return m_pTreeGroup; }
    QListWidget *deviceList() const { return m_pDeviceList; }
    QListWidget *blankList() const { return m_pBlankList; }
    const QList<QTreeWidgetItem *> &channelItems() const { return m_channelItems; }
    const QList<QListWidgetItem *> &deviceItems() const { return m_deviceItems; }
    const BaseRightPair &baseRights() const { return m_baseRights; }
    static ChannelRightRecord *channelRecord(const QTreeWidgetItem *item);
    static DeviceRightRecord *deviceRecord(const QListWidgetItem *item);
    // The text and the widget of the last refusal shown as a tip; empty before any.
    QString lastTip() const { return m_lastTip; }
    QWidget *lastTipWidget() const { return m_pLastTipWidget; }

    void commitRow(QListWidgetItem *row);
    void loadCurrentRow();
    void applyRowState(Qt::CheckState state, QListWidgetItem *row, int mode);
    void refreshRows();

public slots:
    void save();
    void myselfPassChange(const QString &text);
    void itemChangedResponse(QListWidgetItem *item);
    void currentItemChangedResponse(QListWidgetItem *current, QListWidgetItem *previous);
    void itemChangedResponse(QTreeWidgetItem *item, int column);
    void defaultUserRight();

private:
    void setupForm();
    void retranslate();
    void createRightViews();
    void buildDeviceList();
    void buildGroupTree();
    void fillUserAndRights();
    void buildRightsFromUser(const KVUser *user);
    int loadUserRights(const KVUser *user);
    // The rows of a rights read; one that failed gives none and keeps the form from saving, as
    // its boxes would then write "no right" over rows never read.
    template <typename T>
    QList<T> readRights(SqlRead<QList<T>> read)
    {
        if (!read.ok())
            m_rightsReadFailed = true;
        return read.take();
    }
    void loadFunctionRights(const KVUser *edited, const KVUser *limit);
    void createPrivilegeRows();
    void showView(int kind);
    void refuse(int textId, QWidget *focus, QWidget *tip);
    void refuseWith(const QString &words, QWidget *focus, QWidget *tip);
    void saveFailed();
    QList<KVChannelRight *> channelRightsFor(qint64 userId) const;
    QList<KVDeviceRight *> deviceRightsFor(qint64 userId) const;
    bool writeRights(const KVUser *target, const std::function<bool()> &before);
    void saveNew();
    void saveExisting();
    KVChannelRight *adoptChannelRight(KVChannelRight *right);
    KVDeviceRight *adoptDeviceRight(KVDeviceRight *right);
    int rowOf(QListWidgetItem *row) const;
    bool isDrisk() const;
    // Counts again the channels ticked for the current channel row (after a change of many).
    void recountRowTicks();

    KVUser *m_pUser = nullptr;
    KVUsersModel *m_pUsers = nullptr;
    KVGroupsModel *m_pGroups = nullptr;
    KVDevicesModel *m_pDevices = nullptr;
    bool m_bReadOnly = false;
    bool m_twoLevels = false;
    bool m_rightsReadFailed = false;

    QMap<int, int> m_rowKinds;
    QList<QTreeWidgetItem *> m_groupItems;
    QList<QTreeWidgetItem *> m_groupDeviceItems;
    QList<QTreeWidgetItem *> m_channelItems;
    QList<QListWidgetItem *> m_deviceItems;
    QList<ChannelRightRecord *> m_channelRecords;
    QList<DeviceRightRecord *> m_deviceRecords;
    BaseRightPair m_baseRights;

    QLabel *label = nullptr;
    QLabel *label_2 = nullptr;
    KvComboBox *m_pCbUserType = nullptr;
    QLabel *label_4 = nullptr;
    QLineEdit *m_pEdtUserName = nullptr;
    QLabel *label_3 = nullptr;
    QLineEdit *m_pEdtPassword = nullptr;
    QLabel *label_5 = nullptr;
    QLineEdit *m_pEdtConfirm = nullptr;
    QPushButton *m_pBtnSave = nullptr;
    QLabel *label_6 = nullptr;
    KvRightListWidget *m_pListPrivilege = nullptr;
    Widget_Playback_GroupTree *m_pTreeGroup = nullptr;
    QListWidget *m_pDeviceList = nullptr;
    QListWidget *m_pBlankList = nullptr;
    QPushButton *m_pDefault = nullptr;
    QHBoxLayout *m_pRightsRow = nullptr;

    QString m_lastTip;
    QWidget *m_pLastTipWidget = nullptr;
    // Set while the tree is filled from the records, not by the operator.
    bool m_refreshingTree = false;
    // The channels ticked for the current channel row, all devices together: its box shows
    // whether the right stays on any of them.
    int m_rowTicks = 0;
};
