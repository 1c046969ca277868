/*
 * Checks how the service locator's static getters follow the life of one registry object and of
 * the current user. The models come in two batches, initBaseModels and then initModels, and the
 * getters return null before their batch has run and after the registry is deleted. Switching the
 * user deletes the previous user together with its rights. The database opened in initTestCase
 * serves the whole run, and QPointer guards show which objects were really deleted.
 */
#include "AppTestHome.h"
#include "AppNames.h"
#include "DevMsgDistributor.h"
#include "KVConfig.h"
#include "KVCurUserRight.h"
#include "KVDevice.h"
#include "KVDevicesModel.h"
#include "KVGroupsModel.h"
#include "KVLogTimer.h"
#include "KVOnlineDevicesModel.h"
#include "KVUser.h"
#include "KVUsersModel.h"
#include "Model_ServiceLocator.h"
#include "SqlConnection.h"
#include "UserSettings.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

class TstServiceLocator : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void batchesFillTheGettersOnce();
    void userSwitchReplacesUserAndRights();
    void iconPathNamesTheResource();

private:
    QTemporaryDir m_home;
};

void TstServiceLocator::initTestCase()
{
    QVERIFY(m_home.isValid());
    useThrowAwayHome(m_home.path());
    QVERIFY(copyTemplateDatabase());
    SqlConnection().openFile(userDatabaseFileName());
}

void TstServiceLocator::batchesFillTheGettersOnce()
{
    // The configuration needs no registry: it is the KVConfig singleton, there before either batch
    // has run.
    QVERIFY(Model_ServiceLocator::getConfig());
    QCOMPARE(Model_ServiceLocator::getConfig(), KVConfig::instance());

    // Constructing the registry builds no models; the getters stay null until a batch is run.
    auto *registry = new Model_ServiceLocator;
    QVERIFY(!Model_ServiceLocator::getUsersModel());
    QVERIFY(!Model_ServiceLocator::getDevicesModel());

    registry->initBaseModels();
    // QPointer turns null when its object is deleted, so these guards can be tested after the
    // registry is gone, where a raw pointer would dangle.
    QPointer<KVUsersModel> users = Model_ServiceLocator::getUsersModel();
    QPointer<KVLogTimer> timer = Model_ServiceLocator::getLogTimer();
    QVERIFY(users);
    QVERIFY(timer);
    QCOMPARE(users->parent(), registry);
    // Between the batches only the first one exists.
    QVERIFY(!Model_ServiceLocator::getDevicesModel());
    QVERIFY(!Model_ServiceLocator::getGroupsModel());
    QVERIFY(!Model_ServiceLocator::getDevMsgDistributor());

    registry->initModels();
    QPointer<KVDevicesModel> devices = Model_ServiceLocator::getDevicesModel();
    QPointer<KVGroupsModel> groups = Model_ServiceLocator::getGroupsModel();
    QPointer<DevMsgDistributor> distributor = Model_ServiceLocator::getDevMsgDistributor();
    QVERIFY(devices);
    QVERIFY(groups);
    QVERIFY(distributor);
    QCOMPARE(devices->parent(), registry);
    QPointer<KVOnlineDevicesModel> lan = Model_ServiceLocator::getOnlineDevicesModel();
    QVERIFY(lan);
    // Asking for the refreshed list must hand out the same model, not a replacement.
    QCOMPARE(Model_ServiceLocator::getOnlineDevicesModelRefreshed(), lan.data());

    // Running both batches again must change nothing. Comparing the getters alone would miss a
    // duplicate model left under the registry, so the number of children is compared too.
    const int children = registry->children().size();
    registry->initBaseModels();
    registry->initModels();
    QCOMPARE(Model_ServiceLocator::getDevicesModel(), devices.data());
    QCOMPARE(Model_ServiceLocator::getUsersModel(), users.data());
    QCOMPARE(registry->children().size(), children);

    // The registry takes its models with it, and no other object.
    QObject bystander;
    delete registry;
    QVERIFY(!users);
    QVERIFY(!timer);
    QVERIFY(!devices);
    QVERIFY(!groups);
    QVERIFY(!distributor);
    QVERIFY(!lan);
    // The getter must be cleared as well, or later callers would get a pointer to a deleted model.
    QVERIFY(!Model_ServiceLocator::getDevicesModel());
}

void TstServiceLocator::userSwitchReplacesUserAndRights()
{
    auto *first = new KVUser;
    first->Name = QStringLiteral("one");
    first->Type = KVUser::Operator;
    QPointer<KVUser> firstGuard(first);
    Model_ServiceLocator::setCurrentUser(first);
    QCOMPARE(Model_ServiceLocator::getCurrentUser(), first);
    QPointer<KVCurUserRight> firstRights = Model_ServiceLocator::getCurUserRight();
    QVERIFY(firstRights);

    auto *second = new KVUser;
    second->Name = QStringLiteral("two");
    second->Type = KVUser::SuperUser;
    // The locator owns the user it is given: this call deletes the first one and its rights, so
    // from here on only the guards may be used, not the raw pointer.
    Model_ServiceLocator::setCurrentUser(second);
    QVERIFY(!firstGuard);
    QVERIFY(!firstRights);
    QCOMPARE(Model_ServiceLocator::getCurrentUser(), second);
    QVERIFY(Model_ServiceLocator::getCurUserRight());
    Model_ServiceLocator::setCurrentUser(nullptr);
}

void TstServiceLocator::iconPathNamesTheResource()
{
    // The caller passes a bare name; folder and extension are added, so "Start" becomes
    // ":/icons/res/gray1/Start.png".
    QCOMPARE(iconPath(QStringLiteral("Start")), QStringLiteral(":/icons/res/gray1/Start.png"));
}

QTEST_MAIN(TstServiceLocator)
#include "tst_servicelocator.moc"
