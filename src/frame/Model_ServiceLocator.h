#pragma once

#include <QObject>
#include <QString>

#include <functional>

class KVConfig;
class QIcon;
class KVUsersModel;
class Model_MsgHelper;
class KVLogTimer;
class DevMsgDistributor;
class Model_Alarms;
class Model_Events;
class KVDevicesModel;
class KVOnlineDevicesModel;
class KVGroupsModel;
class KVEMapsModel;
class KVLocalRecordFileInfosMng;
class KVUser;
class KVCurUserRight;
class RemoteConfigPages;
class QWidget;
class KVGroupChannel;

// The registry through which every layer reaches the process-wide models. The types are only
// declared here so that any layer can call the getters; the two batches that construct the
// models are defined with the start-up code, and the user switch with the model layer.
class Model_ServiceLocator : public QObject
{
    Q_OBJECT

public:
    explicit Model_ServiceLocator(QObject *parent = nullptr);
    ~Model_ServiceLocator() override;

    // First batch, before the login: users, toasts, log retention.
    void initBaseModels();
    // Second batch, after the login: everything that needs a logged-in user.
    void initModels();

    static KVConfig *getConfig();
    static KVUsersModel *getUsersModel() { return s_pUsersModel; }
    static Model_MsgHelper *getMsgHelper() { return s_pMsgHelper; }
    static KVLogTimer *getLogTimer() { return s_pLogTimer; }
    static DevMsgDistributor *getDevMsgDistributor() { return s_pDevMsgDistributor; }
    static Model_Alarms *getAlarms() { return s_pAlarms; }
    static Model_Events *getEvents() { return s_pEvents; }
    static KVDevicesModel *getDevicesModel() { return s_pDevicesModel; }
    static KVOnlineDevicesModel *getOnlineDevicesModel() { return s_pOnlineDevicesModel; }
    static KVOnlineDevicesModel *getOnlineDevicesModelRefreshed();
    static KVGroupsModel *getGroupsModel() { return s_pGroupsModel; }
    static KVEMapsModel *getEMapsModel() { return s_pEMapsModel; }
    static KVLocalRecordFileInfosMng *getLocalRecordFileInfosMng()
    {
        return s_pLocalRecordFileInfosMng;
    }
    static KVUser *getCurrentUser() { return s_pCurrentUser; }
    static KVCurUserRight *getCurUserRight() { return s_pCurUserRight; }
    // The remote configuration pages by catalogue index and the dialog's opener; filled by
    // the start-up code, which owns it.
    static RemoteConfigPages *getRemoteConfigPages() { return s_pRemoteConfigPages; }
    static void setRemoteConfigPages(RemoteConfigPages *pages) { s_pRemoteConfigPages = pages; }

    // What an alarm pop-up shows: a widget playing the channel's live video, with a
    // closeVideo() slot that stops it. The E-map installs it; until then alarms open no pop-up.
    using AlarmPopupFactory = std::function<QWidget *(KVGroupChannel *channel)>;
    static void setAlarmPopupFactory(AlarmPopupFactory factory);
    static QWidget *createAlarmPopupContent(KVGroupChannel *channel);
    static bool hasAlarmPopupFactory();

    // Takes ownership of the user; the previous user and its rights object are deleted.
    static void setCurrentUser(KVUser *user);
    static void setMainWindow(QWidget *window);

    // The registry object that ran the batches, or null.
    static Model_ServiceLocator *instance() { return s_pInstance; }

private:
    static Model_ServiceLocator *s_pInstance;
    static KVUsersModel *s_pUsersModel;
    static Model_MsgHelper *s_pMsgHelper;
    static KVLogTimer *s_pLogTimer;
    static DevMsgDistributor *s_pDevMsgDistributor;
    static Model_Alarms *s_pAlarms;
    static Model_Events *s_pEvents;
    static KVDevicesModel *s_pDevicesModel;
    static KVOnlineDevicesModel *s_pOnlineDevicesModel;
    static KVGroupsModel *s_pGroupsModel;
    static KVEMapsModel *s_pEMapsModel;
    static KVLocalRecordFileInfosMng *s_pLocalRecordFileInfosMng;
    static KVUser *s_pCurrentUser;
    static KVCurUserRight *s_pCurUserRight;
    static RemoteConfigPages *s_pRemoteConfigPages;
};

// The icon of the given name in the compiled-in icon set.
QString iconPath(const QString &name);
// That icon, read once: a QIcon made from a file decodes the picture when made, and lists of
// thousands of rows ask for the same few icons. For the GUI thread.
QIcon iconNamed(const QString &name);
