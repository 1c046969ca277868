// One rule from the rights table decides, after a change of user, which pages close and which
// tiles and menu entries grey with their reason: walked over every function right and the
// channel rights a page needs, in every window.
#include "DevicesTestEnv.h"
#include "HashLanguage.h"
#include "MenuTestAccounts.h"

#include "AccountRegistration.h"
#include "DevicePages.h"
#include "KVGroup.h"
#include "KVGroupChannel.h"
#include "KVGroupDevice.h"
#include "KVGroupsModel.h"
#include "KVMainMenu.h"
#include "KVPageRegistry.h"
#include "KVPageRights.h"
#include "KVToolButton.h"
#include "KVUsersModel.h"
#include "PageRegistrations.h"
#include "ShellPageAccess.h"
#include "TabBar.h"
#include "Widget_ControlPanel.h"
#include "Widget_TitleBar.h"
#include "Window_Main.h"

#include <QAction>
#include <QLabel>

#include <memory>

namespace {

// The simulated device and the registered one must name the same port, or the login awaited in
// initTestCase() never comes.
constexpr quint16 kWalkPort = 7741;

// The view type behind each control panel tile (-1: the settings dialog).
const int kTileKinds[Widget_ControlPanel::TileCount] = {1, 2, 4, 5, 6, -1, 3, 7, 8, 9, 10, 11};

// Kinds 4, 6 and 7 have no entry in this table, so their rule is checked through the pages and the
// tiles alone.
const std::pair<KVMainMenu::Entry, int> kMenuKinds[] = {
    {KVMainMenu::AlarmConfiguration, 11}, {KVMainMenu::LiveView, 1},
    {KVMainMenu::RemotePlayback, 2},      {KVMainMenu::LocalRecordSchedule, 10},
    {KVMainMenu::LocalPlayback, 9},       {KVMainMenu::Emap, 8},
    {KVMainMenu::Accounts, 5},            {KVMainMenu::ImportDevices, 3}};

// Searches the window's own page list by object name. Pages in a detached window count as well:
// the walk expects the log page here although its tab sits in another window.
bool listed(const Window_Main &window, const QString &objectName)
{
    for (QWidget *page : window.pageList) {
        if (page->objectName() == objectName)
            return true;
    }
    return false;
}

} // namespace

// The data rows run one after another on the same database and device. Each row therefore writes
// all seven function rights and every channel right anew before it logs in, so that nothing of the
// row before decides its result.
class TstRightsWalk : public QObject
{
    Q_OBJECT

    // One client for every row: a device of four channels in a group, the super user "boss"
    // and the operator "op", whose rights each row sets.
    std::unique_ptr<DevicesTestEnv> m_env;
    // Group channel IDs, not device channel numbers: the rows of TChannelRight are keyed by them.
    QList<qint64> m_channelIds;
    qint64 m_opId = 0;

private slots:
    // Builds the shared client in a fixed order: home folder and texts first, then the
    // environment, the page kinds, the device and its group, and last the two accounts.
    void initTestCase()
    {
        DevicesTestEnv::prepareHome();
        // Text 4734 gets a template with the user's name in it, so that the title bar can later be
        // searched for "user op" as proof that the change of user reached the window.
        HashLanguage::load({{4734, QStringLiteral("%1 - user %2")},
                            {477, QStringLiteral("#477 %1")},
                            {862, QStringLiteral("#862 %1")}});
        m_env = std::make_unique<DevicesTestEnv>();
        registerAccountPages();
        registerPages();
        DevicePages::install();
        m_env->addSim(KVSimDevice::Dvr4, QStringLiteral("Walk DVR"),
                      QStringLiteral("127.0.0.1"), kWalkPort);
        KVDevice *device = m_env->registerDevice(QStringLiteral("Walk DVR"),
                                                 QStringLiteral("127.0.0.1"), kWalkPort);
        QVERIFY(device);
        // The login to the simulated device completes through the event loop, so the status is
        // polled rather than read once.
        QTRY_COMPARE(device->status(), int(KVDevice::LoggedIn));
        KVGroupsModel *groups = Model_ServiceLocator::getGroupsModel();
        KVGroup *group = groups->addGroup(QStringLiteral("Yard"));
        QCOMPARE(groups->addDeviceToGroup(device, groups->indexOfGroup(group), group), 1);
        for (const KVGroupChannel *channel : group->groupDevices().first()->groupChannels())
            m_channelIds << channel->ID;
        // With no channel IDs a row would insert no channel rights at all, and the walk could not
        // tell a withheld right from one never stored.
        QVERIFY(!m_channelIds.isEmpty());
        // The super user comes first because its ID is passed on when the operator is added.
        const qint64 boss = MenuTestAccounts::add(QStringLiteral("boss"),
                                                  QStringLiteral("secret1"), KVUser::SuperUser);
        m_opId = MenuTestAccounts::add(QStringLiteral("op"), QStringLiteral("secret2"),
                                       KVUser::Operator, boss);
        QVERIFY(boss >= 0 && m_opId >= 0);
    }

    void cleanupTestCase()
    {
        // The registry is static and outlives this object, so it is emptied by hand, and the
        // environment is released here instead of with the test object.
        KVPageRegistry::reset();
        m_env.reset();
    }

    // Each row gives the rights as strings of 0 and 1 read by position, and the view types that
    // must close. For example "1101111" clears the third digit, LogOP, and so closes type 4 alone.
    // Types 5 and 7 appear in no list: they stay open whatever the operator lacks.
    void everyPageFollowsTheRightsTable_data()
    {
        // The operator's function rights: DeviceOP, GroupOP, LogOP, EmapOP, LocalRecordSchuOP,
        // AlarmConfig, GetReportOP; its channel rights: live view, playback, local playback.
        QTest::addColumn<QString>("functions");
        QTest::addColumn<QString>("channels");
        QTest::addColumn<QList<int>>("closed");
        QTest::addColumn<bool>("unread");
        QTest::newRow("every right") << "1111111" << "111" << QList<int>{} << false;
        QTest::newRow("no device management") << "0111111" << "111" << QList<int>{} << false;
        QTest::newRow("no group management") << "1011111" << "111" << QList<int>{} << false;
        // Either of the two rights keeps types 3 and 6 open, as the two rows above show; only the
        // loss of both closes them.
        QTest::newRow("neither devices nor groups")
            << "0011111" << "111" << QList<int>{3, 6} << false;
        QTest::newRow("no log") << "1101111" << "111" << QList<int>{4} << false;
        QTest::newRow("no E-map") << "1110111" << "111" << QList<int>{8} << false;
        QTest::newRow("no local record schedule") << "1111011" << "111" << QList<int>{10} << false;
        QTest::newRow("no alarm configuration") << "1111101" << "111" << QList<int>{11} << false;
        // No page depends on GetReportOP alone, so the expected list stays empty.
        QTest::newRow("no status report") << "1111110" << "111" << QList<int>{} << false;
        QTest::newRow("no live view") << "1111111" << "011" << QList<int>{1} << false;
        QTest::newRow("no playback") << "1111111" << "101" << QList<int>{2} << false;
        QTest::newRow("no local playback") << "1111111" << "110" << QList<int>{9} << false;
        // The operator of the report: no playback, alarm configuration, devices, groups, log.
        QTest::newRow("the reported operator")
            << "0001101" << "101" << QList<int>{2, 3, 4, 6, 11} << false;
        // Every right stored, but the channel rights could not be read at the login: none is
        // held, and every page that needs one closes.
        QTest::newRow("rights not read")
            << "1111111" << "111" << QList<int>{1, 2, 3, 4, 6, 8, 9, 10, 11} << true;
    }

    // Stores the row's rights, opens every page as "boss", logs in as "op" over the open window
    // and then compares pages, tiles and menu entries with the same list. The rights must be in
    // the database before the operator's login, since that is where they take effect.
    void everyPageFollowsTheRightsTable()
    {
        QFETCH(QString, functions);
        QFETCH(QString, channels);
        QFETCH(QList<int>, closed);
        QFETCH(bool, unread);
        // The order must match the digits of the "functions" column: digit i is written to the
        // column at index i.
        const QStringList columns = {"DeviceOP", "GroupOP", "LogOP", "EmapOP",
                                     "LocalRecordSchuOP", "AlarmConfig", "GetReportOP"};
        // A column name cannot be bound as an SQL parameter, so it is put into the text from the
        // fixed list above; the value and the ID are bound.
        for (int i = 0; i < columns.size(); ++i)
            QVERIFY(ModelTestEnv::insertRow(
                        QStringLiteral("UPDATE TUser SET %1 = ? WHERE ID = ?").arg(columns.at(i)),
                        {functions.mid(i, 1).toInt(), m_opId})
                    >= 0);
        // The rows of the previous data row would otherwise stay beside the new ones.
        QVERIFY(ModelTestEnv::insertRow(QStringLiteral("DELETE FROM TChannelRight"), {}) >= 0);
        // Only LiveView, Playback and LocalPlayBack vary, from digits 0, 1 and 2; the other
        // channel rights stay at 1. "101" thus stores LiveView 1, Playback 0 and LocalPlayBack 1
        // for each channel.
        for (qint64 channel : std::as_const(m_channelIds))
            QVERIFY(ModelTestEnv::insertRow(
                        QStringLiteral("INSERT INTO TChannelRight (UserID, GroupChannelID, "
                                       "LiveView, PTZControl, Capture, Record, Playback, "
                                       "DownloadRecord, RemoteRecord, LocalPlayBack) "
                                       "VALUES (?, ?, ?, 1, 1, 1, ?, 1, 1, ?)"),
                        {m_opId, channel, channels.mid(0, 1).toInt(),
                         channels.mid(1, 1).toInt(), channels.mid(2, 1).toInt()})
                    >= 0);

        KVUsersModel *users = Model_ServiceLocator::getUsersModel();
        // The super user must be logged in while the pages are opened, because openPage() refuses
        // a page the current user may not see.
        QVERIFY(users->login(QStringLiteral("boss"), QStringLiteral("secret1")));
        Window_Main window;
        window.setAskBeforeClose(false);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Every kind open, the log page in a window of its own.
        QPointer<Window_Base> detached;
        for (const KVPageKind &kind : KVPageRegistry::kinds()) {
            if (kind.viewType == KVPageKind::Log) {
                detached = Window_Base::newDetached();
                QWidget *log = window.createPage(kind, detached);
                detached->addTab(log, {}, QStringLiteral("log"));
                detached->show();
            } else {
                QVERIFY2(window.openPage(kind.viewType), qPrintable(kind.objectName));
            }
        }
        // Every page has to be present before the change of user; otherwise a page that never
        // opened would pass below as one that was closed.
        for (const KVPageKind &kind : KVPageRegistry::kinds())
            QVERIFY2(listed(window, kind.objectName), qPrintable(kind.objectName));

        // A damaged table stands in for one that cannot be read; it is put back after the login.
        const auto damage = [](bool on) {
            // The replacement table has only the UserID column, so a query for any right fails in
            // SQL. The order matters both ways: the name must be free before the other table can
            // take it.
            const QStringList statements = on
                ? QStringList{"ALTER TABLE TChannelRight RENAME TO TChannelRight_kept",
                              "CREATE TABLE TChannelRight (UserID INTEGER)"}
                : QStringList{"DROP TABLE TChannelRight",
                              "ALTER TABLE TChannelRight_kept RENAME TO TChannelRight"};
            for (const QString &sql : statements)
                QVERIFY(ModelTestEnv::insertRow(sql, {}) >= 0);
        };
        if (unread)
            damage(true);
        // The result is kept and checked only after the table is restored, since a failing QVERIFY
        // returns at once and would leave the damaged table behind.
        const bool loggedIn = users->login(QStringLiteral("op"), QStringLiteral("secret2"));
        if (unread)
            damage(false);
        QVERIFY(loggedIn);
        QVERIFY(window.titleBar()->nameLabel()->text().contains(QStringLiteral("user op")));
        for (const KVPageKind &kind : KVPageRegistry::kinds()) {
            const bool shut = closed.contains(kind.viewType);
            // The two sides must differ: a page is listed exactly when it is not expected to be
            // shut.
            QVERIFY2(listed(window, kind.objectName) != shut, qPrintable(kind.objectName));
            QCOMPARE(kind.isPermitted(), !shut);
        }
        for (int i = 0; i < Widget_ControlPanel::TileCount; ++i) {
            // Skips the settings tile, which has no view type, and tiles whose kind is not
            // registered.
            if (kTileKinds[i] < 0 || !KVPageRegistry::findByViewType(kTileKinds[i]))
                continue;
            KVToolButton *tile = window.controlPanel()->tile(i);
            const bool shut = closed.contains(kTileKinds[i]);
            QVERIFY2(tile->isEnabled() != shut, qPrintable(QString::number(kTileKinds[i])));
            // A permitted tile must have an empty tooltip, so a reason left from an earlier user
            // would fail here.
            QCOMPARE(tile->toolTip(), shut ? KVPageRights::refusal(kTileKinds[i]) : QString());
            // Comparing with refusal() alone would also pass if both texts were empty; the fixed
            // beginning rules that out.
            if (shut)
                QVERIFY(tile->toolTip().startsWith(QStringLiteral("#1482 #473")));
        }
        for (const auto &[entry, viewType] : kMenuKinds) {
            if (!KVPageRegistry::findByViewType(viewType))
                continue;
            QAction *action = window.mainMenu()->action(entry);
            // An entry the edition hides is disabled with it.
            if (!action->isVisible())
                continue;
            QVERIFY2(action->isEnabled() != closed.contains(viewType),
                     qPrintable(QString::number(viewType)));
        }
        // A refused command opens nothing and says why.
        for (int viewType : closed) {
            QVERIFY(!window.openPage(viewType));
            // Each type in "closed" must be registered, because the result of the lookup is used
            // without a null check.
            QVERIFY(!listed(window, KVPageRegistry::findByViewType(viewType)->objectName));
        }
        // The detached window may already be gone once its only page has closed. The QPointer is
        // then null, and deleting null does nothing.
        delete detached.data();
    }
};

QTEST_MAIN(TstRightsWalk)
#include "tst_rightswalk.moc"
