/*
 * Checks how user rights are stored, handed down and answered, against a database filled anew
 * before each test. Saves go through KVUserRightTable or KVUser, and the rows are then read back
 * with plain SQL, so a wrong write cannot be hidden by the code that made it. Saving a user's
 * rights also cuts the rights of that user's direct children, inside one transaction that leaves
 * nothing behind when a write is refused. The later tests set a current user in
 * Model_ServiceLocator and question the KVCurUserRight it then gives out. That current user is
 * shared by the whole process, so it is cleared after each test.
 */
#include "DatabaseFaults.h"
#include "UsersTestEnv.h"

#include "KVChannelRight.h"
#include "KVChannelRightTable.h"
#include "KVCurUserRight.h"
#include "KVDevice.h"
#include "KVDeviceRight.h"
#include "KVDeviceRightTable.h"
#include "KVGroupChannel.h"
#include "KVUser.h"
#include "KVUserBaseRight.h"
#include "KVRegistryNotices.h"
#include "KVUserRightTable.h"
#include "KVUsersModel.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"

#include <QApplication>

using namespace UsersTestEnv;

// Qt Test runs the private slots as tests, apart from init, cleanup and the _data functions, which
// it calls around them. The helpers stand under plain private so that they are not taken for
// tests.
class TestUserRights : public QObject
{
    Q_OBJECT

private:
    // IDs of four accounts in one line of descent: root, admin1 below it, op1 below that, op2
    // below op1. A restriction that reached one generation too far shows up at m_grandchild.
    qint64 m_super = 0, m_admin = 0, m_op = 0, m_grandchild = 0;

    // An account in memory with just an ID and a type, which is what the rights calls here go by.
    // No row needs to exist for it, so a test can also ask about a user the database does not
    // know.
    std::unique_ptr<KVUser> user(qint64 id, int type)
    {
        auto u = std::make_unique<KVUser>();
        u->ID = id;
        u->Type = quint8(type);
        return u;
    }

    // The seven function rights in column order, so index 2 is LogOP. An unknown user gives an
    // empty list, not seven times false. NULL reads as false here: a test that must tell "never
    // written" from "written as off" has to query the column itself.
    QList<bool> functionRow(qint64 id)
    {
        QSqlQuery q = exec("SELECT DeviceOP, GroupOP, LogOP, EmapOP, LocalRecordSchuOP, "
                           "AlarmConfig, GetReportOP FROM TUser WHERE ID = ?",
                           {id});
        QList<bool> out;
        if (q.next()) {
            for (int i = 0; i < 7; ++i)
                out << (q.value(i).toInt() != 0);
        }
        return out;
    }

    // Two numbers, DeviceConfig and Dualtalk, for each row found. An empty list means no row, and
    // {0, 0} means a row that denies both. A duplicate row would give four numbers and fail the
    // comparison.
    QList<int> deviceRow(qint64 userId, qint64 deviceId)
    {
        QSqlQuery q = exec("SELECT DeviceConfig, Dualtalk FROM TDeviceRight "
                           "WHERE UserID = ? AND DeviceID = ?",
                           {userId, deviceId});
        QList<int> out;
        while (q.next())
            out << q.value(0).toInt() << q.value(1).toInt();
        return out;
    }

    // The eight flags of the row as "0"/"1" in column order; empty when there is no row.
    QString channelRow(qint64 userId, qint64 channelId)
    {
        QSqlQuery q = exec("SELECT LiveView, PTZControl, Capture, Record, Playback, "
                           "DownloadRecord, RemoteRecord, LocalPlayBack FROM TChannelRight "
                           "WHERE UserID = ? AND GroupChannelID = ?",
                           {userId, channelId});
        // Each row adds eight characters, so "10111111" is a single row with only PTZControl off,
        // and a duplicate row would show as sixteen characters.
        QString out;
        while (q.next()) {
            for (int i = 0; i < 8; ++i)
                out += q.value(i).toInt() ? QLatin1Char('1') : QLatin1Char('0');
        }
        return out;
    }

    // Writes the columns directly, past KVUserRightTable, so no child is restricted on the way.
    // Tests use it to set a known state for several generations before the save under test.
    void setAllFunctions(qint64 id, bool on)
    {
        exec("UPDATE TUser SET DeviceOP = ?, GroupOP = ?, LogOP = ?, EmapOP = ?, "
             "LocalRecordSchuOP = ?, AlarmConfig = ?, GetReportOP = ? WHERE ID = ?",
             {on, on, on, on, on, on, on, id});
    }

    // Every question the rights object answers, over each device and channel (and none),
    // with every function and channel flag: the ones answered yes (or found), by name.
    static QStringList grantedAnswers(const KVCurUserRight &r, const QList<qint64> &devices,
                                      const QList<qint64> &channels)
    {
        QStringList yes;
        // The find functions return pointers, which turn into bool here: a record found counts as
        // a yes. That way a right that leaks out as a record, and not as an answer, is noted as
        // well.
        const auto note = [&yes](bool granted, const QString &what) {
            if (granted)
                yes << what;
        };
        note(r.isAboveOperator(), "isAboveOperator");
        note(r.canViewLog(), "canViewLog");
        note(r.canManageDevices(), "canManageDevices");
        note(r.canManageGroups(), "canManageGroups");
        note(r.canUseEmap(), "canUseEmap");
        note(r.canScheduleLocalRecord(), "canScheduleLocalRecord");
        note(r.canConfigureAlarms(), "canConfigureAlarms");
        note(r.canGetReport(), "canGetReport");
        note(r.baseRight() != nullptr, "baseRight");
        // The order fixes the number in the answer's name: "hasFunctionRight 6" is GetReportOP.
        // Reordering the array changes which right the expected names stand for.
        bool KVUserBaseRight::*const functions[] = {
            &KVUserBaseRight::DeviceOP,          &KVUserBaseRight::GroupOP,
            &KVUserBaseRight::LogOP,             &KVUserBaseRight::EmapOP,
            &KVUserBaseRight::LocalRecordSchuOP, &KVUserBaseRight::AlarmConfig,
            &KVUserBaseRight::GetReportOP};
        for (int k = 0; k < 7; ++k)
            note(r.hasFunctionRight(functions[k]), QStringLiteral("hasFunctionRight %1").arg(k));
        note(r.canConfigureDevice(nullptr), "canConfigureDevice(null)");
        // Each device is asked about both by object and by ID, since either way in could give a
        // different answer. The object carries nothing but its ID.
        for (qint64 id : devices) {
            KVDevice d;
            d.ID = id;
            const QString at = QStringLiteral(" device %1").arg(id);
            note(r.canConfigureDevice(&d), "canConfigureDevice" + at);
            note(r.canConfigureDeviceId(id), "canConfigureDeviceId" + at);
            note(r.findDeviceRight(&d), "findDeviceRight" + at);
            note(r.findDeviceRightById(id), "findDeviceRightById" + at);
        }
        // Numbered like the functions above: "hasChannelRightOnAny 0 0" asks for LiveView with the
        // last argument false. Both values of that argument are tried for each flag, which makes
        // sixteen questions over the whole channel list.
        bool KVChannelRight::*const flags[] = {
            &KVChannelRight::LiveView,       &KVChannelRight::PTZControl,
            &KVChannelRight::Capture,        &KVChannelRight::Record,
            &KVChannelRight::Playback,       &KVChannelRight::DownloadRecord,
            &KVChannelRight::RemoteRecord,   &KVChannelRight::LocalPlayBack};
        for (int k = 0; k < 8; ++k) {
            for (bool withoutRow : {false, true})
                note(r.hasChannelRightOnAny(channels, flags[k], withoutRow),
                     QStringLiteral("hasChannelRightOnAny %1 %2").arg(k).arg(withoutRow));
        }
        // The null channel goes first and is labelled "channel 0". The raw pointers in shown are
        // valid only as long as owned holds the objects, so both lists live until the questions
        // are done.
        QList<const KVGroupChannel *> shown{nullptr};
        QList<std::shared_ptr<KVGroupChannel>> owned;
        for (qint64 id : channels) {
            owned << std::make_shared<KVGroupChannel>();
            owned.last()->ID = id;
            shown << owned.last().get();
        }
        for (const KVGroupChannel *c : std::as_const(shown)) {
            const QString at = QStringLiteral(" channel %1").arg(c ? c->ID : 0);
            note(r.canLiveView(c), "canLiveView" + at);
            note(r.canControlPtz(c), "canControlPtz" + at);
            note(r.canCapture(c), "canCapture" + at);
            note(r.canRecord(c), "canRecord" + at);
            note(r.canPlayback(c), "canPlayback" + at);
            note(r.canDownloadRecord(c), "canDownloadRecord" + at);
            note(r.canLocalPlayback(c), "canLocalPlayback" + at);
            note(r.findChannelRight(c), "findChannelRight" + at);
            // The null channel has no ID to look up, so it is left out of this one question.
            if (c)
                note(r.findChannelRightById(c->ID), "findChannelRightById" + at);
        }
        return yes;
    }

private slots:
    // Runs before each test, and before each data row of a test, so that triggers, dropped columns
    // and renamed tables of one run do not reach the next. If a check fails in here, Qt Test skips
    // the test itself.
    void init()
    {
        QVERIFY(freshDatabase());
        // Parents go in before their children because each insert needs the ID of the one above.
        // The names and the password "x" are also what unreadRightsHoldNone logs in with.
        m_super = insertUser("root", "x", KVUser::SuperUser);
        m_admin = insertUser("admin1", "x", KVUser::Administrator, m_super);
        m_op = insertUser("op1", "x", KVUser::Operator, m_admin);
        m_grandchild = insertUser("op2", "x", KVUser::Operator, m_op);
    }

    void baseRightReads()
    {
        SqlConnection conn;
        // The super user needs no row at all.
        auto ghostSuper = user(12345, KVUser::SuperUser);
        // The caller owns the returned record, hence the unique_ptr. For a super user the result
        // has all seven rights on, although no row with ID 12345 exists.
        std::unique_ptr<KVUserBaseRight> all(KVUserRightTable::baseRight(conn, ghostSuper.get()));
        QVERIFY(all);
        QVERIFY(all->DeviceOP && all->GroupOP && all->LogOP && all->EmapOP
                && all->LocalRecordSchuOP && all->AlarmConfig && all->GetReportOP);

        // The same missing ID with the operator type gives null: the type decides whether a row is
        // needed. Callers must therefore expect null for an account that is gone.
        auto gone = user(12345, KVUser::Operator);
        QVERIFY(!KVUserRightTable::baseRight(conn, gone.get()));

        // Never written: every right reads as off; any non-zero value reads as on.
        auto op = user(m_op, KVUser::Operator);
        std::unique_ptr<KVUserBaseRight> none(KVUserRightTable::baseRight(conn, op.get()));
        QVERIFY(none);
        // A default KVUserBaseRight has everything off, and the operator's untouched columns must
        // read the same. The record exists all the same, unlike for the missing account above.
        QCOMPARE(*none, KVUserBaseRight());
        exec("UPDATE TUser SET LogOP = 7 WHERE ID = ?", {m_op});
        std::unique_ptr<KVUserBaseRight> log(KVUserRightTable::baseRight(conn, op.get()));
        QVERIFY(log->LogOP && !log->DeviceOP);
    }

    // Rights or accounts that could not be read (another program held that part of the
    // database) are reported on screen; rights not read are not held.
    void unreadRightsAndAccountsAreReported()
    {
        // Collects the notices as they are shown. The context object is declared after the list
        // and so is destroyed first, which ends the connection before the list it writes to is
        // gone.
        QStringList toasts;
        QObject context;
        QObject::connect(KVRegistryNotices::instance(), &KVRegistryNotices::shown, &context,
                         [&toasts](const QString &t) { toasts << t; });
        // Compares only the text before "%1", because the rest of a shown notice is filled in when
        // it is raised. An empty head is refused: any string starts with an empty one, so a
        // missing text would otherwise pass the check.
        const auto told = [&toasts](int id) {
            const QString head = getText(id).section(QStringLiteral("%1"), 0, 0);
            return !head.isEmpty() && std::any_of(toasts.cbegin(), toasts.cend(),
                               [&](const QString &t) { return t.startsWith(head); });
        };
        auto op = user(m_op, KVUser::Operator);
        {
            // The block limits how long the table is out of reach. The rights object is built and
            // questioned inside it, so the empty list comes from the failed read; moved() first
            // makes sure that the fault is really in place.
            UnreadableTable unread(QStringLiteral("TChannelRight"));
            QVERIFY(unread.moved());
            KVCurUserRight rights(op.get());
            QVERIFY(rights.channelRightList().isEmpty());
        }
        QVERIFY(told(4652));

        // The locator takes a raw pointer and the test does not delete it, so the unique_ptr has
        // to let go of the user here.
        auto root = user(m_super, KVUser::SuperUser).release();
        root->Name = QStringLiteral("root");
        Model_ServiceLocator::setCurrentUser(root);
        {
            UnreadableTable unread(QStringLiteral("TUser"));
            QVERIFY(unread.moved());
            KVUsersModel accounts;
            // TUser holds the four accounts from init, yet only one row is listed while the table
            // cannot be read and root is the current user.
            QCOMPARE(accounts.rowCount(), 1);
        }
        Model_ServiceLocator::setCurrentUser(nullptr);
        QVERIFY(told(4651));
    }

    void functionRightsRestrictDirectChildrenOnly()
    {
        // All three generations start with everything on, so any later false was put there by the
        // save under test. With LogOP taken from the administrator, op1 loses its LogOP too, while
        // op2, a child of the child, keeps all seven.
        setAllFunctions(m_admin, true);
        setAllFunctions(m_op, true);
        setAllFunctions(m_grandchild, true);
        auto admin = user(m_admin, KVUser::Administrator);
        KVUserBaseRight r;
        r.setAll(true);
        r.LogOP = false;
        SqlConnection conn;
        QVERIFY(KVUserRightTable::saveRights(conn, admin.get(), &r));
        const QList<bool> expected{true, true, false, true, true, true, true};
        QCOMPARE(functionRow(m_admin), expected);
        QCOMPARE(functionRow(m_op), expected);
        QCOMPARE(functionRow(m_grandchild), QList<bool>(7, true));

        // Gaining a right back does not hand it down.
        r.LogOP = true;
        // The administrator is back to seven rights, but op1 still reads false at index 2. A save
        // only takes away from children; giving a right back to them needs a save of their own.
        QVERIFY(KVUserRightTable::saveRights(conn, admin.get(), &r));
        QCOMPARE(functionRow(m_admin), QList<bool>(7, true));
        QCOMPARE(functionRow(m_op), expected);
    }

    void functionRightsSaveIsAllOrNothing()
    {
        setAllFunctions(m_op, true);
        // Makes the database refuse updates of op1's row alone. The administrator's own row can
        // still be written, so the save fails halfway, which is the case that needs the rollback.
        exec("CREATE TRIGGER refuse_child BEFORE UPDATE ON TUser WHEN OLD.ID = " +
             QString::number(m_op) + " BEGIN SELECT RAISE(ABORT, 'refused'); END");
        auto admin = user(m_admin, KVUser::Administrator);
        KVUserBaseRight r; // all off: the child must change, and that write fails
        SqlConnection conn;
        QVERIFY(!KVUserRightTable::saveRights(conn, admin.get(), &r));
        // The administrator's own row was written first and rolled back with the rest.
        QCOMPARE(functionRow(m_admin), QList<bool>(7, false)); // still never written
        // functionRow cannot tell NULL from 0, so the comparison before would also pass if zeros
        // had been kept. Only a NULL column shows that the administrator's write was undone.
        QVERIFY(scalar("SELECT DeviceOP FROM TUser WHERE ID = ?", {m_admin}).isNull());
        QCOMPARE(functionRow(m_op), QList<bool>(7, true));
    }

    void deviceRightsUpdateInsertAndRestrict()
    {
        const qint64 dev = insertDevice("dvr"); // the trigger grants the administrator
        QCOMPARE(deviceRow(m_admin, dev), QList<int>({1, 1}));
        QCOMPARE(deviceRow(m_op, dev), QList<int>());

        auto admin = user(m_admin, KVUser::Administrator);
        KVDeviceRight r;
        // The record carries user ID -1, yet the row written is the administrator's:
        // saveDeviceRights goes by the user it is called on. With all denied and Dualtalk put
        // back, the row becomes {0, 1}.
        r.denyAll(-1, dev);
        r.Dualtalk = true;
        QVERIFY(admin->saveDeviceRights({&r}));
        QCOMPARE(deviceRow(m_admin, dev), QList<int>({0, 1}));
        // An operator without a row for the device still has none.
        QCOMPARE(deviceRow(m_op, dev), QList<int>());

        // A new row for the operator; its own child is not looked at.
        auto op = user(m_op, KVUser::Operator);
        // The administrator's row is {0, 1} at this point, and op1's is still stored as {1, 1}.
        // Children are cut when the parent is saved, not when they are saved themselves.
        KVDeviceRight full;
        full.grantAll(999, dev); // the record's user ID is ignored
        QVERIFY(op->saveDeviceRights({&full}));
        QCOMPARE(deviceRow(m_op, dev), QList<int>({1, 1}));
        QCOMPARE(deviceRow(999, dev), QList<int>());
        QCOMPARE(deviceRow(m_grandchild, dev), QList<int>());

        // Now the operator has a row: the administrator's change restricts it.
        r.Dualtalk = false;
        r.DeviceConfig = true;
        // The administrator goes from {0, 1} to {1, 0}. op1 held {1, 1}: DeviceConfig stays
        // because the administrator now has it, Dualtalk goes, and {1, 0} is left.
        QVERIFY(admin->saveDeviceRights({&r}));
        QCOMPARE(deviceRow(m_op, dev), QList<int>({1, 0}));

        // take() hands the records over to the caller, who has to delete them.
        const QList<KVDeviceRight *> read = op->deviceRights().take();
        QCOMPARE(read.size(), 1);
        QCOMPARE(read.first()->UserID, m_op);
        QVERIFY(read.first()->DeviceConfig && !read.first()->Dualtalk);
        qDeleteAll(read);
    }

    void deviceRightsSaveIsAllOrNothing()
    {
        const qint64 dev1 = insertDevice("one");
        const qint64 dev2 = insertDevice("two");
        // Only the insert for the second device is refused. The first right of the list goes in
        // before that, so a row left for dev1 would mean the save was not one transaction.
        exec("CREATE TRIGGER refuse_insert BEFORE INSERT ON TDeviceRight WHEN NEW.DeviceID = " +
             QString::number(dev2) + " BEGIN SELECT RAISE(ABORT, 'refused'); END");
        auto op = user(m_op, KVUser::Operator);
        KVDeviceRight a, b;
        a.grantAll(m_op, dev1);
        b.grantAll(m_op, dev2);
        QVERIFY(!op->saveDeviceRights({&a, &b}));
        QCOMPARE(deviceRow(m_op, dev1), QList<int>());
        QCOMPARE(deviceRow(m_op, dev2), QList<int>());
    }

    void channelRightsRestrictChildrenAndRollBack()
    {
        const qint64 dev = insertDevice("nvr");
        const qint64 ch1 = insertGroupChannel(dev, "ch1");
        const qint64 ch2 = insertGroupChannel(dev, "ch2");
        auto admin = user(m_admin, KVUser::Administrator);
        auto op = user(m_op, KVUser::Operator);
        const QList<KVChannelRight *> granted = admin->channelRights().take(); // by the trigger
        // Frees the records but leaves the list's entries in place, so its size can still be
        // compared afterwards. The pointers themselves must not be used any more. Two channels
        // were added, so the trigger gave the administrator two rows.
        qDeleteAll(granted);
        QCOMPARE(granted.size(), 2);
        QCOMPARE(op->channelRights().value().size(), 0);

        KVChannelRight opRight;
        opRight.grantAll(m_op, ch1);
        QVERIFY(op->saveChannelRights({&opRight}));

        // Two flags are taken from the administrator. op1 had all eight on this channel and must
        // lose just those two; LiveView and LocalPlayBack are checked as samples of what stays.
        KVChannelRight adminRight;
        adminRight.grantAll(m_admin, ch1);
        adminRight.PTZControl = false;
        adminRight.DownloadRecord = false;
        QVERIFY(admin->saveChannelRights({&adminRight}));
        QList<KVChannelRight *> read = op->channelRights().take();
        QCOMPARE(read.size(), 1);
        QVERIFY(read.first()->LiveView && !read.first()->PTZControl
                && !read.first()->DownloadRecord && read.first()->LocalPlayBack);
        qDeleteAll(read);

        // The second right of the list fails: the first one is not kept either.
        exec("CREATE TRIGGER refuse_ch BEFORE UPDATE ON TChannelRight WHEN NEW.GroupChannelID = "
             + QString::number(ch2) + " BEGIN SELECT RAISE(ABORT, 'refused'); END");
        KVChannelRight off1, off2;
        off1.denyAll(m_admin, ch1);
        off2.denyAll(m_admin, ch2);
        // The trigger refuses updates for ch2, and the administrator already has a row there from
        // the grant, so the second write is an update and fails. By then ch1 has been denied; both
        // the administrator and op1 must have LiveView 1 there again afterwards.
        QVERIFY(!admin->saveChannelRights({&off1, &off2}));
        QCOMPARE(scalar("SELECT LiveView FROM TChannelRight WHERE UserID = ? AND "
                        "GroupChannelID = ?",
                        {m_admin, ch1})
                     .toInt(),
                 1);
        QCOMPARE(scalar("SELECT LiveView FROM TChannelRight WHERE UserID = ? AND "
                        "GroupChannelID = ?",
                        {m_op, ch1})
                     .toInt(),
                 1);
    }

    // One save of many rights reuses its statements row after row: each row gets its own
    // values, new rows are inserted among updated ones, and every direct child is restricted
    // on each object it holds (and only there).
    void listSaveWritesEachRowAndRestrictsEachChild()
    {
        const qint64 dev = insertDevice("nvr");
        const qint64 ch1 = insertGroupChannel(dev, "ch1");
        const qint64 ch2 = insertGroupChannel(dev, "ch2");
        const qint64 ch3 = insertGroupChannel(dev, "ch3");
        // Takes away the row the trigger made, so that the save below has to insert for ch3 while
        // it updates ch1 and ch2.
        exec("DELETE FROM TChannelRight WHERE UserID = ? AND GroupChannelID = ?", {m_admin, ch3});
        // A second direct child that will hold ch1 only, while op1 holds ch1 and ch2. Their rows
        // differ on purpose: the restriction must follow the rows each child has.
        const qint64 op3 = insertUser("op3", "x", KVUser::Operator, m_admin);
        auto op = user(m_op, KVUser::Operator);
        auto second = user(op3, KVUser::Operator);
        KVChannelRight full1, full2, fullOf3;
        full1.grantAll(m_op, ch1);
        full2.grantAll(m_op, ch2);
        fullOf3.grantAll(op3, ch1);
        QVERIFY(op->saveChannelRights({&full1, &full2}));
        QVERIFY(second->saveChannelRights({&fullOf3}));

        // Three different patterns, so a value left bound from the row before would show. ch1
        // lacks the second flag (10111111), ch2 the third (11011111), and ch3 has the first alone
        // (10000000).
        KVChannelRight noPtz, noCapture, liveOnly;
        noPtz.grantAll(m_admin, ch1);
        noPtz.PTZControl = false;
        noCapture.grantAll(m_admin, ch2);
        noCapture.Capture = false;
        liveOnly.denyAll(m_admin, ch3);
        liveOnly.LiveView = true;
        auto admin = user(m_admin, KVUser::Administrator);
        QVERIFY(admin->saveChannelRights({&noPtz, &noCapture, &liveOnly}));

        QCOMPARE(channelRow(m_admin, ch1), QStringLiteral("10111111"));
        QCOMPARE(channelRow(m_admin, ch2), QStringLiteral("11011111"));
        QCOMPARE(channelRow(m_admin, ch3), QStringLiteral("10000000"));
        QCOMPARE(channelRow(m_op, ch1), QStringLiteral("10111111"));
        QCOMPARE(channelRow(m_op, ch2), QStringLiteral("11011111"));
        QCOMPARE(channelRow(op3, ch1), QStringLiteral("10111111"));
        // An empty string means no row at all. Restricting a child must not create rows: op3 has
        // none for ch2, op1 none for ch3, and op2 is not a direct child of the administrator.
        QCOMPARE(channelRow(op3, ch2), QString());
        QCOMPARE(channelRow(m_op, ch3), QString());
        QCOMPARE(channelRow(m_grandchild, ch1), QString());
    }

    void rightRowsFollowUsersAndDevices()
    {
        const qint64 dev = insertDevice("gone");
        const qint64 ch = insertGroupChannel(dev, "c");
        // One row, the administrator's: neither the super user nor the operators get one when a
        // channel is added.
        QCOMPARE(scalar("SELECT COUNT(*) FROM TChannelRight WHERE GroupChannelID = ?", {ch})
                     .toInt(),
                 1);
        exec("DELETE FROM TDevice WHERE ID = ?", {dev});
        QCOMPARE(scalar("SELECT COUNT(*) FROM TDeviceRight WHERE DeviceID = ?", {dev}).toInt(), 0);

        const qint64 dev2 = insertDevice("kept");
        // Deleting the administrator removes both generations below it, op1 and op2, along with
        // its right to the device that is still there.
        exec("DELETE FROM TUser WHERE ID = ?", {m_admin});
        QCOMPARE(scalar("SELECT COUNT(*) FROM TDeviceRight WHERE DeviceID = ?", {dev2}).toInt(),
                 0);
        QCOMPARE(scalar("SELECT COUNT(*) FROM TUser WHERE ID IN (?, ?)", {m_op, m_grandchild})
                     .toInt(),
                 0);
    }

    void superUserIsAllowedEverything()
    {
        KVUser *root = new KVUser;
        root->ID = 777; // no row anywhere
        root->Type = KVUser::SuperUser;
        Model_ServiceLocator::setCurrentUser(root);
        KVCurUserRight *r = Model_ServiceLocator::getCurUserRight();
        // For a super user the rights object has no base right and empty lists, and still answers
        // yes. Code that asks for a right should call the can functions, since a null baseRight
        // does not mean "denied" here.
        QVERIFY(r && !r->baseRight());
        QVERIFY(r->deviceRightList().isEmpty() && r->channelRightList().isEmpty());
        KVGroupChannel ch;
        ch.ID = 4242;
        KVDevice dev;
        dev.ID = 4242;
        QVERIFY(r->isAboveOperator() && r->canViewLog() && r->canManageDevices()
                && r->canManageGroups() && r->canUseEmap() && r->canScheduleLocalRecord()
                && r->canConfigureAlarms() && r->canGetReport());
        QVERIFY(r->canConfigureDevice(&dev));
        QVERIFY(r->canLiveView(&ch) && r->canControlPtz(&ch) && r->canCapture(&ch)
                && r->canRecord(&ch) && r->canPlayback(&ch) && r->canDownloadRecord(&ch)
                && r->canLocalPlayback(&ch));
    }

    void operatorRightsFromRows()
    {
        const qint64 dev = insertDevice("d");
        const qint64 mine = insertGroupChannel(dev, "mine");
        const qint64 other = insertGroupChannel(dev, "other");
        // The flags alternate, so neighbouring columns that got mixed up would turn a yes into a
        // no. The rows are written before the user is set as current, because the rights object
        // does not notice rows added later.
        exec("INSERT INTO TChannelRight (UserID, GroupChannelID, LiveView, PTZControl, Capture, "
             "Record, Playback, DownloadRecord, RemoteRecord, LocalPlayBack) "
             "VALUES (?, ?, 1, 0, 1, 0, 1, 0, 1, 0)",
             {m_op, mine});
        exec("UPDATE TUser SET LogOP = 1, EmapOP = 1 WHERE ID = ?", {m_op});

        KVUser *op = new KVUser;
        op->ID = m_op;
        op->Type = KVUser::Operator;
        Model_ServiceLocator::setCurrentUser(op);
        KVCurUserRight *r = Model_ServiceLocator::getCurUserRight();
        QVERIFY(!r->isAboveOperator());
        QVERIFY(r->canViewLog() && r->canUseEmap());
        QVERIFY(!r->canManageDevices() && !r->canManageGroups() && !r->canScheduleLocalRecord()
                && !r->canConfigureAlarms() && !r->canGetReport());

        KVGroupChannel a, b;
        a.ID = mine;
        b.ID = other;
        // Local playback is refused here because the row says 0. The channel without a row allows
        // it, so a row can take away what its absence permits.
        QVERIFY(r->canLiveView(&a) && !r->canControlPtz(&a) && r->canCapture(&a)
                && !r->canRecord(&a) && r->canPlayback(&a) && !r->canDownloadRecord(&a)
                && !r->canLocalPlayback(&a));
        // No row: nothing but local playback.
        QVERIFY(!r->canLiveView(&b) && !r->canControlPtz(&b) && !r->canCapture(&b)
                && !r->canRecord(&b) && !r->canPlayback(&b) && !r->canDownloadRecord(&b));
        QVERIFY(r->canLocalPlayback(&b));
        // A null channel is an accepted question and is answered with no.
        QVERIFY(!r->canLiveView(nullptr));

        KVDevice d;
        d.ID = dev;
        QVERIFY(!r->canConfigureDevice(&d));
    }

    void administratorGrantsAndForgets()
    {
        KVUser *admin = new KVUser;
        admin->ID = m_admin;
        admin->Type = KVUser::Administrator;
        Model_ServiceLocator::setCurrentUser(admin);
        KVCurUserRight *r = Model_ServiceLocator::getCurUserRight();
        QVERIFY(r->isAboveOperator());
        // Function columns never written: no function right.
        QVERIFY(r->baseRight() && !r->canViewLog() && !r->canManageDevices());

        // A device added while logged in: the model mirrors the trigger's grant.
        KVDevice dev;
        // The insert gives the administrator a row in the database, but the rights object was
        // filled earlier and still says no. Whoever adds a device during a session has to append
        // the grant to the list as well.
        dev.ID = insertDevice("new");
        QVERIFY(!r->canConfigureDevice(&dev));
        auto *grant = new KVDeviceRight;
        grant->grantAll(m_admin, dev.ID);
        r->deviceRightList().append(grant);
        QVERIFY(r->canConfigureDevice(&dev));
        // The very record that was appended is found again: the list is the one the answers come
        // from, not a copy of it.
        QCOMPARE(r->findDeviceRight(&dev), grant);

        // After this the grant must not be used any more; the list is checked to be empty.
        // Forgetting null is allowed and changes nothing.
        r->forgetDevice(&dev);
        r->forgetDevice(nullptr);
        QVERIFY(!r->canConfigureDevice(&dev));
        QVERIFY(r->deviceRightList().isEmpty());

        KVGroupChannel ch;
        ch.ID = 55;
        auto *chGrant = new KVChannelRight;
        chGrant->grantAll(m_admin, ch.ID);
        r->channelRightList().append(chGrant);
        QVERIFY(r->canLiveView(&ch));
        // Without its record the channel counts as one without a row: live view is gone, while
        // local playback is allowed.
        r->forgetGroupChannel(&ch);
        QVERIFY(!r->canLiveView(&ch) && r->canLocalPlayback(&ch));
    }

    void rightsObjectLoadedAtLogin()
    {
        // The device is added before the login here, so its granted row is read with the other
        // rights and nothing has to be appended by hand.
        const qint64 dev = insertDevice("at-login");
        KVUser *admin = new KVUser;
        admin->ID = m_admin;
        admin->Type = KVUser::Administrator;
        Model_ServiceLocator::setCurrentUser(admin);
        KVDevice d;
        d.ID = dev;
        QVERIFY(Model_ServiceLocator::getCurUserRight()->canConfigureDevice(&d));
    }

    // Rights that could not be read at login are rights not held: through the real login,
    // with another program holding the database just as the rights are read or a damaged
    // rights table, every question about the session's rights answers no, also for a channel
    // without a row (local playback) and for grants appended after the login.
    void unreadRightsHoldNone_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("fault");
        // Two types times five faults makes ten runs. The "none" run is the counterpart of the
        // others: it shows that the same questions do get a yes when nothing fails.
        for (int type : {int(KVUser::Operator), int(KVUser::Administrator)}) {
            const QString who = type == KVUser::Operator ? "operator" : "administrator";
            for (const char *fault : {"none", "lock", "channel table", "device table",
                                      "function columns"})
                QTest::addRow("%s, %s", qPrintable(who), fault) << type << QString(fault);
        }
    }

    void unreadRightsHoldNone()
    {
        QFETCH(int, type);
        QFETCH(QString, fault);
        const qint64 me = type == KVUser::Operator ? m_op : m_admin;
        const QString name = type == KVUser::Operator ? "op1" : "admin1";
        // Everything granted that can be: every function, the device, one channel; the other
        // channel has no row, and one device and channel are unknown to the tables.
        const qint64 dev = insertDevice("d");
        const qint64 rowed = insertGroupChannel(dev, "rowed");
        const qint64 bare = insertGroupChannel(dev, "bare");
        // The trigger has granted the administrator rows for what was just inserted, but not the
        // operator. Clearing them first lets both types start from the same two rows and avoids a
        // second row for the same channel.
        exec("DELETE FROM TChannelRight WHERE UserID = ?", {me});
        exec("DELETE FROM TDeviceRight WHERE UserID = ?", {me});
        exec("INSERT INTO TChannelRight (UserID, GroupChannelID, LiveView, PTZControl, Capture, "
             "Record, Playback, DownloadRecord, RemoteRecord, LocalPlayBack) "
             "VALUES (?, ?, 1, 1, 1, 1, 1, 1, 1, 1)",
             {me, rowed});
        exec("INSERT INTO TDeviceRight (UserID, DeviceID, DeviceConfig, Dualtalk) "
             "VALUES (?, ?, 1, 1)",
             {me, dev});
        setAllFunctions(me, true);
        // 4242 is in no table. It shows that an unknown device or channel gets no yes either when
        // the rights were not read.
        const QList<qint64> devices{dev, 4242};
        const QList<qint64> channels{rowed, bare, 4242};

        // Puts a table of the same name but with fewer columns in place. The table is found, yet a
        // query that names a missing column fails, which is a different fault from a locked
        // database.
        const auto damage = [](const QString &table, const QString &columns) {
            exec(QStringLiteral("ALTER TABLE %1 RENAME TO %1_damaged").arg(table));
            exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(table, columns));
        };
        if (fault == "channel table")
            damage("TChannelRight", "UserID INTEGER, GroupChannelID INTEGER, LiveView INTEGER");
        else if (fault == "device table")
            damage("TDeviceRight", "UserID INTEGER, DeviceID INTEGER");
        else if (fault == "function columns")
            exec("ALTER TABLE TUser DROP COLUMN GetReportOP");

        QStringList toasts;
        QObject context;
        QObject::connect(KVRegistryNotices::instance(), &KVRegistryNotices::shown, &context,
                         [&toasts](const QString &t) { toasts << t; });
        ShortBusyTime shortWait;
        SqlConnection::closeThreadConnection();
        DatabaseLock other(userDatabaseFileName());
        KVUsersModel users;
        // The user is known and its password checked: the other program takes the database
        // as the login goes on to the rights.
        bool taken = false;
        QObject::connect(&users, &QAbstractItemModel::modelAboutToBeReset, &context,
                         [&other, &taken, fault] {
                             // taken makes sure that the lock is taken once, even if the model is
                             // reset again. It also records that the lock really worked: the check
                             // after the login fails if the signal did not come or take() did not
                             // succeed.
                             if (fault == "lock" && !taken)
                                 taken = other.take();
                         });
        QVERIFY(users.login(name, "x"));
        // The database is free again before the rights are questioned. A no from here on comes
        // from what happened during the login, not from a lock still held.
        other.release();
        QVERIFY2(taken == (fault == "lock"), qPrintable(other.error()));
        KVCurUserRight *rights = Model_ServiceLocator::getCurUserRight();
        QVERIFY(rights);
        QCOMPARE(Model_ServiceLocator::getCurrentUser()->Name, name);
        const QString head = getText(4652).section(QStringLiteral("%1"), 0, 0);
        const bool told = std::any_of(toasts.cbegin(), toasts.cend(),
                                      [&head](const QString &t) { return t.startsWith(head); });
        // Only the names of the yes answers are kept, so a failing run can print exactly which
        // questions were granted.
        const QStringList granted = grantedAnswers(*rights, devices, channels);
        if (fault == "none") {
            // The sweep sees every kind of grant when the rights were read.
            QVERIFY(!told);
            for (const char *answer : {"canViewLog", "hasFunctionRight 6", "baseRight"})
                QVERIFY2(granted.contains(answer), answer);
            for (const QString &answer :
                 {QStringLiteral("canConfigureDevice device %1").arg(dev),
                  QStringLiteral("findChannelRightById channel %1").arg(rowed),
                  QStringLiteral("canDownloadRecord channel %1").arg(rowed),
                  QStringLiteral("canLocalPlayback channel %1").arg(bare),
                  QStringLiteral("hasChannelRightOnAny 0 0")})
                QVERIFY2(granted.contains(answer), qPrintable(answer));
            // The type alone answers this one when the rights were read. In the runs with a fault
            // it must be no for the administrator too, as the list has to be empty.
            QCOMPARE(granted.contains("isAboveOperator"), type == KVUser::Administrator);
            return;
        }
        QVERIFY(told);
        // One unread part is enough to deny all: with only the device table damaged, the function
        // and channel rights, which could be read, must not be granted either.
        QVERIFY2(granted.isEmpty(), qPrintable(granted.join(", ")));
        // What the models append for an administrator's new device or channel is no grant.
        auto *deviceGrant = new KVDeviceRight;
        deviceGrant->grantAll(me, dev);
        rights->deviceRightList().append(deviceGrant);
        auto *channelGrant = new KVChannelRight;
        channelGrant->grantAll(me, bare);
        rights->channelRightList().append(channelGrant);
        // The same questions once more. In administratorGrantsAndForgets an appended grant counts
        // at once; after a failed read it must change nothing, though the list accepts it.
        const QStringList appended = grantedAnswers(*rights, devices, channels);
        QVERIFY2(appended.isEmpty(), qPrintable(appended.join(", ")));
    }

    // Qt Test calls this after each test, also after one that failed or returned early, so the
    // next test does not begin with someone logged in.
    void cleanup()
    {
        Model_ServiceLocator::setCurrentUser(nullptr);
    }
};

USERS_TEST_MAIN(TestUserRights)
#include "tst_userrights.moc"
