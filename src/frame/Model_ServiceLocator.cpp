/*
 * Holds the static pointers through which the program finds its shared models, and deletes the
 * models that are children of the registry. The first registry made becomes the current one, and
 * only its end resets the model pointers. The alarm pop-up factory and the icon functions keep
 * their own static state, independent of a registry object.
 */
#include "Model_ServiceLocator.h"

#include "KVConfig.h"
#include "MissingIconHook.h"

#include <QFile>
#include <QHash>
#include <QIcon>
#include <QPointer>

Model_ServiceLocator *Model_ServiceLocator::s_pInstance = nullptr;
KVUsersModel *Model_ServiceLocator::s_pUsersModel = nullptr;
Model_MsgHelper *Model_ServiceLocator::s_pMsgHelper = nullptr;
KVLogTimer *Model_ServiceLocator::s_pLogTimer = nullptr;
DevMsgDistributor *Model_ServiceLocator::s_pDevMsgDistributor = nullptr;
Model_Alarms *Model_ServiceLocator::s_pAlarms = nullptr;
Model_Events *Model_ServiceLocator::s_pEvents = nullptr;
KVDevicesModel *Model_ServiceLocator::s_pDevicesModel = nullptr;
KVOnlineDevicesModel *Model_ServiceLocator::s_pOnlineDevicesModel = nullptr;
KVGroupsModel *Model_ServiceLocator::s_pGroupsModel = nullptr;
KVEMapsModel *Model_ServiceLocator::s_pEMapsModel = nullptr;
KVLocalRecordFileInfosMng *Model_ServiceLocator::s_pLocalRecordFileInfosMng = nullptr;
KVUser *Model_ServiceLocator::s_pCurrentUser = nullptr;
KVCurUserRight *Model_ServiceLocator::s_pCurUserRight = nullptr;
RemoteConfigPages *Model_ServiceLocator::s_pRemoteConfigPages = nullptr;

Model_ServiceLocator::Model_ServiceLocator(QObject *parent)
    : QObject(parent)
{
    // A second registry made while the first one lives does not take its place.
    if (!s_pInstance)
        s_pInstance = this;
}

Model_ServiceLocator::~Model_ServiceLocator()
{
    // Models go in the order they were made, while the getters still answer, so that a
    // model's destructor may reach the ones made before it.
    QList<QPointer<QObject>> models;
    // Guarded pointers, because deleting one model may delete another in the list; that entry then
    // reads as null and deleting it does nothing.
    for (QObject *child : children())
        models.append(child);
    for (const QPointer<QObject> &model : models)
        delete model.data();

    // A registry that is not the current one deletes its own children but leaves the shared
    // pointers alone.
    if (s_pInstance != this)
        return;
    // A later registry (tests make several) must not see the models that are gone.
    s_pInstance = nullptr;
    s_pUsersModel = nullptr;
    s_pMsgHelper = nullptr;
    s_pLogTimer = nullptr;
    s_pDevMsgDistributor = nullptr;
    s_pAlarms = nullptr;
    s_pEvents = nullptr;
    s_pDevicesModel = nullptr;
    s_pOnlineDevicesModel = nullptr;
    s_pGroupsModel = nullptr;
    s_pEMapsModel = nullptr;
    s_pLocalRecordFileInfosMng = nullptr;
    s_pRemoteConfigPages = nullptr;
}

namespace {
// Made at first use, so a factory can be installed at any time without depending on the order in
// which statics are set up.
Model_ServiceLocator::AlarmPopupFactory &popupFactory()
{
    static Model_ServiceLocator::AlarmPopupFactory factory;
    return factory;
}
} // namespace

void Model_ServiceLocator::setAlarmPopupFactory(AlarmPopupFactory factory)
{
    popupFactory() = std::move(factory);
}

QWidget *Model_ServiceLocator::createAlarmPopupContent(KVGroupChannel *channel)
{
    // Null when no factory is installed; setting an empty factory brings that state back.
    return popupFactory() ? popupFactory()(channel) : nullptr;
}

bool Model_ServiceLocator::hasAlarmPopupFactory()
{
    return bool(popupFactory());
}

KVConfig *Model_ServiceLocator::getConfig()
{
    return KVConfig::instance();
}

namespace {
MissingIconHook g_missingIconHook = nullptr;
}

void setMissingIconHook(MissingIconHook hook)
{
    g_missingIconHook = hook;
}

QString iconPath(const QString &name)
{
    const QString path = QStringLiteral(":/icons/") + QStringLiteral("res/")
                         + QStringLiteral("gray1/") + name + QStringLiteral(".png");
    // Existence is looked up only while a hook is set. The path is returned even when the icon is
    // missing: "play" gives ":/icons/res/gray1/play.png" either way.
    if (g_missingIconHook && !QFile::exists(path))
        g_missingIconHook(name);
    return path;
}

QIcon iconNamed(const QString &name)
{
    // Entries stay until the program ends, those of missing icons included. A name therefore
    // reaches the hook at most once through here, and not at all if it was cached before the hook
    // was set.
    static QHash<QString, QIcon> icons;
    auto it = icons.constFind(name);
    if (it == icons.constEnd())
        it = icons.insert(name, QIcon(iconPath(name)));
    return *it;
}
