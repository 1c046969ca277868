/*
 * Drives the user model through Qt Test against a database that init() renews before each run, and
 * checks both what the model reports and what plain SQL finds in the tables. Many cases start from
 * buildTree(), which adds six accounts in a parent/child hierarchy and leaves root logged in;
 * others insert rows directly to imitate data from older databases. The logged-in user and its
 * rights live in Model_ServiceLocator, so a login in one step decides which accounts the next step
 * can see. Storage failures are provoked with triggers that abort a statement, which lets a case
 * tell a refused write from a refused request.
 */
#include "UsersTestEnv.h"

#include "KVConfig.h"
#include "KVCurUserRight.h"
#include "KVUser.h"
#include "KVUserTable.h"
#include "KVUsersModel.h"
#include "KVLogWriter.h"
#include "KVSystemLog.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <memory>

using namespace UsersTestEnv;

// Qt Test runs the private slots as cases. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row with init() called before each run.
class TestUsers : public QObject
{
    Q_OBJECT

private:
    // super -> adminA -> opA1, opA2; super -> adminB -> opB1. Logs in as super.
    struct Tree
    {
        // The IDs stay 0 until buildTree() has added the accounts, so a tree whose first login
        // failed comes back with zeros only.
        qint64 super = 0, adminA = 0, opA1 = 0, opA2 = 0, adminB = 0, opB1 = 0;
    };

    // Returns an object without an owner that is meant to go straight into addUser(). The password
    // is clear text here; addUser() replaces it by its digest. A super user is given parent -1,
    // which is stored as NULL.
    KVUser *newUser(const QString &name, const QString &password, int type, qint64 parent)
    {
        auto *u = new KVUser;
        u->Name = name;
        u->Password = password;
        u->Type = quint8(type);
        u->ParentUserID = parent;
        return u;
    }

    // Leaves root logged in and the list freshly loaded. Cases address accounts by the rows that
    // result: 0 root, 1 adminA, 2 opA1, 3 opA2, 4 adminB, 5 opB1.
    Tree buildTree(KVUsersModel &model)
    {
        Tree t;
        model.addUser(newUser("root", "rootpass", KVUser::SuperUser, -1));
        if (!model.login("root", "rootpass"))
            return t;
        t.super = Model_ServiceLocator::getCurrentUser()->ID;
        // Adds one account and returns the ID that addUser() wrote into the object. The object may
        // be read afterwards only because the add succeeds; a refused one is destroyed inside
        // addUser().
        const auto add = [&](const char *name, int type, qint64 parent) {
            KVUser *u = newUser(name, "secret1", type, parent);
            model.addUser(u);
            return u->ID;
        };
        t.adminA = add("adminA", KVUser::Administrator, t.super);
        t.opA1 = add("opA1", KVUser::Operator, t.adminA);
        // adminB goes in between adminA's two operators on purpose: insertion order is then opA1,
        // adminB, opA2, while tree order is opA1, opA2, adminB, so a list merely sorted by ID
        // would be noticed.
        t.adminB = add("adminB", KVUser::Administrator, t.super);
        t.opA2 = add("opA2", KVUser::Operator, t.adminA);
        t.opB1 = add("opB1", KVUser::Operator, t.adminB);
        model.reload();
        return t;
    }

private slots:
    void init()
    {
        // Log rows queued by the previous case belong to its database, not to the next one.
        KVLogWriter::instance()->wmQuit();
        QVERIFY(freshDatabase());
    }

    void passwordDigest_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        const QString digest = KVPasswordHash::hash("secret1");
        QTest::newRow("digest, right password") << digest << "secret1" << true;
        QTest::newRow("digest, wrong password") << digest << "secret2" << false;
        // A row holding a digest is checked by hashing the typed text, never by comparing the two
        // strings, so typing the stored digest itself does not open the account.
        QTest::newRow("digest, digest typed") << digest << digest << false;
        QTest::newRow("legacy clear, right") << "secret1" << "secret1" << true;
        QTest::newRow("legacy clear, other case") << "secret1" << "SECRET1" << false;
        // The text begins like a digest but has no usable work factor, salt or hash. It counts as
        // a clear password that happens to look that way, so the identical text must match.
        QTest::newRow("damaged digest taken literally")
            << "pbkdf2-sha256$x$$" << "pbkdf2-sha256$x$$" << true;
        QTest::newRow("empty digest") << KVPasswordHash::hash(QString()) << "" << true;
    }

    void passwordDigest()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        // The typed text comes first and the stored form second. Both are plain strings, so the
        // compiler would not notice a swap.
        QCOMPARE(KVPasswordHash::verify(typed, stored), accepted);
    }

    void digestsAreSaltedAndCarryTheirWorkFactor()
    {
        const QString a = KVPasswordHash::hash("secret1");
        const QString b = KVPasswordHash::hash("secret1");
        // The salt differs from call to call, so equal passwords give different digests. Two
        // digests therefore cannot be compared to find out whether the passwords match; verify()
        // is needed.
        QVERIFY(a != b);
        QVERIFY(KVPasswordHash::isHashed(a));
        QVERIFY(!a.contains("secret1"));
        // A digest made with another work factor still verifies.
        const QString strong = KVPasswordHash::hash("secret1", QByteArray(16, 'x'), 4000);
        // verify() is given neither the salt nor the 4000 rounds, so it has to take both from the
        // digest text.
        QVERIFY(KVPasswordHash::verify("secret1", strong));
        // storedForm() passes a digest through unchanged and converts only clear text. Applying it
        // twice is harmless, whereas hashing a digest again would lock the user out.
        QCOMPARE(KVPasswordHash::storedForm(a), a);
        QVERIFY(KVPasswordHash::storedForm("secret1") != "secret1");
    }

    void addSuperUser()
    {
        KVUsersModel model;
        KVUser *super = newUser("root", "rootpass", KVUser::SuperUser, -1);
        QCOMPARE(model.addUser(super), 0);
        QVERIFY(super->ID > 0);
        // The parent -1 given above ends up as NULL in the row and is read back as 0 further down,
        // so code that looks for the top account meets different values on the two sides.
        QVERIFY(scalar("SELECT ParentUserID FROM TUser WHERE ID = ?", {super->ID}).isNull());
        const QString stored = scalar("SELECT Password FROM TUser WHERE ID = ?", {super->ID})
                                   .toString();
        QVERIFY(KVPasswordHash::isHashed(stored));
        // addUser() also updates the caller's object, so after the add it holds the digest and no
        // longer the clear password.
        QCOMPARE(super->Password, stored);

        // superUser() hands out a separate object that the caller has to delete.
        std::unique_ptr<KVUser> read(model.superUser());
        QVERIFY(read);
        QCOMPARE(read->Name, QString("root"));
        QCOMPARE(read->ParentUserID, 0);
        QCOMPARE(read->Type, quint8(KVUser::SuperUser));
    }

    void duplicateNamesAreRefused()
    {
        KVUsersModel model;
        const Tree t = buildTree(model);
        const int rows = scalar("SELECT COUNT(*) FROM TUser").toInt();

        // QPointer turns null when its object is destroyed. That is how the case sees that
        // addUser() deletes a user it refuses, so a caller must not touch the pointer after a
        // nonzero result.
        QPointer<KVUser> dup = newUser("opA1", "secret1", KVUser::Operator, t.super);
        QCOMPARE(model.addUser(dup), -2);
        QVERIFY(dup.isNull());
        QCOMPARE(scalar("SELECT COUNT(*) FROM TUser").toInt(), rows);

        // Letter case makes a different name.
        QCOMPARE(model.addUser(newUser("OPA1", "secret1", KVUser::Operator, t.super)), 0);

        // adminB does not see adminA's operator, the table still refuses the name.
        QVERIFY(model.login("adminB", "secret1"));
        // containsName() searches only the accounts visible to the logged-in user, so a false
        // answer does not mean that the name is free. The refusal with -2 comes from a check over
        // the whole table.
        QVERIFY(!model.containsName("opA1"));
        QCOMPARE(model.addUser(newUser("opA1", "secret1", KVUser::Operator, t.adminB)), -2);
        // Nor does it take a name the operator cannot tell from a stored one he does not see.
        for (const QString &alike : {QStringLiteral("op A1"), QStringLiteral("opA1\u00A0"),
                                     QStringLiteral("\u2060opA1")})
            QCOMPARE(model.addUser(newUser(alike, "secret1", KVUser::Operator, t.adminB)), -2);
        // Six accounts from the tree plus OPA1 make seven; the five refused adds left no row
        // behind.
        QCOMPARE(scalar("SELECT COUNT(*) FROM TUser").toInt(), rows + 1);
    }

    // A name taken and a database that could not store the account are two answers.
    void failedAddIsNotATakenName()
    {
        KVUsersModel model;
        buildTree(model);
        const int rows = scalar("SELECT COUNT(*) FROM TUser").toInt();
        // The trigger aborts the insert although the name is free, so the add fails in the
        // database and must answer -3 rather than the -2 of a taken name. The object is destroyed
        // in this case as well.
        exec("CREATE TRIGGER refuse_insert BEFORE INSERT ON TUser "
             "BEGIN SELECT RAISE(ABORT, 'refused'); END");
        QPointer<KVUser> fresh = newUser("fresh", "secret1", KVUser::Operator, 1);
        QCOMPARE(model.addUser(fresh), -3);
        QVERIFY(fresh.isNull());
        exec("DROP TRIGGER refuse_insert");
        QCOMPARE(scalar("SELECT COUNT(*) FROM TUser").toInt(), rows);
    }

    void treeOrderAndVisibility()
    {
        KVUsersModel model;
        const Tree t = buildTree(model);
        QCOMPARE(model.userNames(),
                 QStringList({"root", "adminA", "opA1", "opA2", "adminB", "opB1"}));
        QCOMPARE(model.rowCount(), 6);
        QCOMPARE(model.columnCount(), 3);
        // Column 0 shows the row number counted from 1, so row 2 reads "3". It is not the
        // account's ID.
        QCOMPARE(model.data(model.index(2, 0)).toString(), QString("3"));
        QCOMPARE(model.data(model.index(2, 1)).toString(), QString("opA1"));
        QCOMPARE(model.data(model.index(2, 2)).toString(), QString("Operator"));
        // The index carries the KVUser pointer itself, so an index kept across a reload or a
        // delete may point to an object that is gone.
        QCOMPARE(model.index(2, 1).internalPointer(), model.userAt(2));
        QVERIFY(!model.index(6, 0).isValid());
        QCOMPARE(model.headerData(1, Qt::Vertical).toString(), getText(545));

        // Only the hovered row returns a background; the others return an invalid variant, which
        // leaves the view's own colour in place.
        model.setHoverRow(1);
        QCOMPARE(model.data(model.index(1, 0), Qt::BackgroundRole).value<QBrush>().color(),
                 QColor(251, 251, 194));
        QVERIFY(!model.data(model.index(2, 0), Qt::BackgroundRole).isValid());

        // login() rebuilds the list for the new user without a separate reload(). An operator sees
        // only itself, an administrator itself and the accounts below it.
        QVERIFY(model.login("opA1", "secret1"));
        QCOMPARE(model.userNames(), QStringList({"opA1"}));
        QVERIFY(model.login("adminA", "secret1"));
        QCOMPARE(model.userNames(), QStringList({"adminA", "opA1", "opA2"}));

        // The check compares names but skips the entry with the same ID. With opA1's ID the name
        // "opA2" belongs to somebody else; with opA2's ID it is the user's own name and counts as
        // free.
        KVUser other;
        other.ID = t.opA1;
        other.Name = "opA2";
        QVERIFY(model.nameTakenByOther(&other));
        other.ID = t.opA2;
        QVERIFY(!model.nameTakenByOther(&other));
    }

    void deleteTakesDescendantsAlong()
    {
        KVUsersModel model;
        const Tree t = buildTree(model);
        // Adding a device creates a right row for each of the two administrators, which the counts
        // below rely on: adminA's row must go with the account and adminB's must stay.
        const qint64 dev = insertDevice("cam");
        QVERIFY(scalar("SELECT COUNT(*) FROM TDeviceRight WHERE UserID = ?", {t.adminA})
                    .toInt() == 1);

        // The list is both input and output: adminA goes in alone and the call adds opA1 and opA2,
        // giving three entries. Afterwards only its size is read, because the deleted users'
        // objects are destroyed.
        QList<KVUser *> doomed{model.userAt(1)}; // adminA
        // Taken before the delete, because afterwards row 2 is opB1.
        QPointer<KVUser> opA1 = model.userAt(2);
        QCOMPARE(model.deleteUsers(doomed), 0);
        QCOMPARE(doomed.size(), 3);
        QVERIFY(opA1.isNull());
        QCOMPARE(model.userNames(), QStringList({"root", "adminB", "opB1"}));
        for (qint64 id : {t.adminA, t.opA1, t.opA2})
            QCOMPARE(scalar("SELECT COUNT(*) FROM TUser WHERE ID = ?", {id}).toInt(), 0);
        QCOMPARE(scalar("SELECT COUNT(*) FROM TDeviceRight WHERE UserID = ?", {t.adminA}).toInt(),
                 0);
        QCOMPARE(scalar("SELECT COUNT(*) FROM TDeviceRight WHERE DeviceID = ?", {dev}).toInt(),
                 1); // adminB keeps its row
    }

    void deleteStopsAtAUserOutsideTheModel()
    {
        KVUsersModel model;
        buildTree(model);
        // This user lives on the stack and is unknown to the model, so deleteUsers() must neither
        // find it nor delete the object.
        KVUser stranger;
        stranger.ID = 999;
        // The stranger stands first so that adminB's survival proves the call stops at the first
        // entry it cannot delete instead of skipping it and going on.
        QList<KVUser *> list{&stranger, model.userAt(4)}; // adminB after the stranger
        QCOMPARE(model.deleteUsers(list), -1);
        QVERIFY(model.containsName("adminB"));
        QCOMPARE(scalar("SELECT COUNT(*) FROM TUser WHERE Name = 'adminB'").toInt(), 1);
    }

    void modifyStoresTheNewPasswordDigest()
    {
        KVUsersModel model;
        const Tree t = buildTree(model);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        KVUser edit;
        // The edit is made on a detached copy, which keeps the ID that modifyUser() uses to find
        // the account. The model's own object changes only once the database has accepted the
        // update.
        edit.copyFrom(model.userAt(2)); // opA1
        edit.Password = "newsecret";
        QCOMPARE(model.modifyUser(&edit), 0);
        QCOMPARE(changed.count(), 1);
        QVERIFY(KVPasswordHash::isHashed(model.userAt(2)->Password));
        QVERIFY(model.login("opA1", "newsecret"));
        QVERIFY(!KVUser::authenticate("opA1", "secret1"));

        // An ID that is not in the list gives -1, as opposed to the -2 of an update that stored
        // nothing.
        edit.ID = 999;
        QCOMPARE(model.modifyUser(&edit), -1);
        Q_UNUSED(t)
    }

    void failedModifyIsReportedAsFailure()
    {
        KVUsersModel model;
        buildTree(model);
        // Every update of TUser now fails, so the change is valid but cannot be stored. The model
        // has to keep the old digest and emit no dataChanged, or the list would show something the
        // database does not hold.
        exec("CREATE TRIGGER refuse_update BEFORE UPDATE ON TUser "
             "BEGIN SELECT RAISE(ABORT, 'refused'); END");
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        KVUser edit;
        edit.copyFrom(model.userAt(2));
        edit.Password = "newsecret";
        const QString storedBefore = model.userAt(2)->Password;
        QCOMPARE(model.modifyUser(&edit), -2);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(model.userAt(2)->Password, storedBefore);
        exec("DROP TRIGGER refuse_update");
        // authenticate() returns a new object on success and null on refusal; the unique_ptr takes
        // the object over.
        QVERIFY(std::unique_ptr<KVUser>(KVUser::authenticate("opA1", "secret1")) != nullptr);

        // A changed name finds no row: nothing is stored, the list keeps the stored name.
        edit.copyFrom(model.userAt(2));
        edit.Name = "renamed";
        QCOMPARE(model.modifyUser(&edit), -2);
        QCOMPARE(model.userAt(2)->Name, QString("opA1"));
        QCOMPARE(changed.count(), 0);
    }

    void loginCountsAndRefusals()
    {
        KVUsersModel model;
        const Tree t = buildTree(model);
        // Created after buildTree(), so root's first login is not among the counted signals.
        QSignalSpy userChanged(&model, &KVUsersModel::curUserChangeSingal);

        // A wrong password and an unknown name both leave the counter, the login time and the
        // current user as they were, and no signal is sent.
        QVERIFY(!model.login("opA1", "wrongpass"));
        QVERIFY(!model.login("nobody", "secret1"));
        QCOMPARE(scalar("SELECT LoginTimes FROM TUser WHERE ID = ?", {t.opA1}).toInt(), 0);
        QCOMPARE(scalar("SELECT LastLoginTime FROM TUser WHERE ID = ?", {t.opA1}).toString(),
                 QString());
        QCOMPARE(userChanged.count(), 0);

        // The same user again keeps its objects and only counts the login.
        KVCurUserRight *rights = Model_ServiceLocator::getCurUserRight();
        KVUser *current = Model_ServiceLocator::getCurrentUser();
        QVERIFY(model.login("root", "rootpass"));
        QCOMPARE(Model_ServiceLocator::getCurUserRight(), rights);
        QCOMPARE(Model_ServiceLocator::getCurrentUser(), current);
        // The signal is sent even though the user stays the same, so receivers cannot take it as
        // proof of a switch.
        QCOMPARE(userChanged.count(), 1);
        // One login came from buildTree() and one from this case.
        QCOMPARE(scalar("SELECT LoginTimes FROM TUser WHERE ID = ?", {t.super}).toInt(), 2);

        // A switch replaces user and rights; the new user carries its new counter.
        QVERIFY(model.login("opA1", "secret1"));
        QCOMPARE(userChanged.count(), 2);
        // The old pointer is only compared by address here; after a switch it must not be
        // dereferenced.
        QVERIFY(Model_ServiceLocator::getCurrentUser() != current);
        // The counter is 1 because the earlier attempt with the wrong password was not counted.
        QCOMPARE(Model_ServiceLocator::getCurrentUser()->LoginTimes, 1);
        const QString when = Model_ServiceLocator::getCurrentUser()->LastLoginTime;
        QVERIFY(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$").match(when)
                    .hasMatch());
        QCOMPARE(scalar("SELECT LastLoginTime FROM TUser WHERE ID = ?", {t.opA1}).toString(),
                 when);
    }

    void clearPasswordIsMigratedOnFirstLogin()
    {
        // The model has to exist before the row is inserted: its constructor already hashes clear
        // passwords, and this case is about the conversion made by login().
        KVUsersModel model;
        const qint64 id = insertUser("legacy", "oldsecret", KVUser::SuperUser);

        // A refused login must not convert the row, so the clear text is still there afterwards.
        QVERIFY(!model.login("legacy", "wrongpass"));
        QCOMPARE(scalar("SELECT Password FROM TUser WHERE ID = ?", {id}).toString(),
                 QString("oldsecret"));

        QVERIFY(model.login("legacy", "oldsecret"));
        const QString stored = scalar("SELECT Password FROM TUser WHERE ID = ?", {id}).toString();
        QVERIFY(KVPasswordHash::isHashed(stored));
        QVERIFY(KVPasswordHash::verify("oldsecret", stored));
        QCOMPARE(Model_ServiceLocator::getCurrentUser()->Password, stored);

        // From now on only the typed password opens it, not the old stored text.
        Model_ServiceLocator::setCurrentUser(nullptr);
        // With no current user set, this is a full login and not the shortcut for a user who is
        // already logged in.
        QVERIFY(model.login("legacy", "oldsecret"));
        QVERIFY(!KVUser::authenticate("legacy", stored));
    }

    // A password an older database kept as typed is replaced by its digest when the accounts
    // are first read: no clear copy stays in the database file until that user logs in.
    void clearPasswordsAreHashedOnLoad()
    {
        const qint64 legacy = insertUser("legacy", "oldsecret", KVUser::SuperUser);
        const qint64 operatorId = insertUser("night shift", "pa55 wörd", KVUser::Operator, legacy);
        // A row that already holds a digest must come through the load byte for byte; hashing it
        // once more would make its password useless.
        const QString digest = KVPasswordHash::hash("already");
        const qint64 hashed = insertUser("hashed", digest, KVUser::Operator, legacy);
        {
            // Constructing the model is enough to convert the rows. The block ends its life before
            // the table and the file are examined.
            KVUsersModel model;
        }
        for (const auto &[id, typed] : {qMakePair(legacy, QString("oldsecret")),
                                        qMakePair(operatorId, QString("pa55 wörd"))}) {
            const QString stored =
                scalar("SELECT Password FROM TUser WHERE ID = ?", {id}).toString();
            QVERIFY2(KVPasswordHash::isHashed(stored), qPrintable(stored));
            QVERIFY(KVPasswordHash::verify(typed, stored));
        }
        QCOMPARE(scalar("SELECT Password FROM TUser WHERE ID = ?", {hashed}).toString(), digest);
        // Nothing of the clear text left in the database file's pages.
        QFile file(userDatabaseFileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // A query shows only the current value of a row. The raw bytes also include space freed by
        // the update, where the old text could linger.
        const QByteArray bytes = file.readAll();
        QVERIFY(!bytes.contains("oldsecret"));
        QVERIFY(!bytes.contains(QString("pa55 wörd").toUtf8()));
        // The same passwords log in.
        KVUsersModel model;
        QVERIFY(model.login("legacy", "oldsecret"));
    }

    // The database refuses the digest of one row at load (a trigger stands for the drive):
    // every account, replaced or not, still opens with the password as typed, and the refused
    // row keeps its password byte for byte.
    void clearPasswordsKeptWhenDigestRefused()
    {
        // The refused row stands in the middle, so that the accounts before and after it show
        // whether one failure affects its neighbours.
        const QList<QPair<QString, QString>> users{
            {"first", "one 1"}, {"refused", "two 2"}, {"last", "three 3"}};
        QList<qint64> ids;
        for (const auto &[name, typed] : users)
            ids.append(insertUser(name, typed, KVUser::SuperUser));
        bool ok = false;
        // The trigger fires only for updates that set Password, and only for the second account.
        ModelTestEnv::query(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF Password ON "
                                           "TUser WHEN OLD.ID = %1 BEGIN SELECT RAISE(ABORT, "
                                           "'disk I/O error'); END")
                                .arg(ids.at(1)),
                            {}, &ok);
        QVERIFY(ok);
        {
            KVUsersModel model;
        }
        QVERIFY(KVPasswordHash::isHashed(
            scalar("SELECT Password FROM TUser WHERE ID = ?", {ids.at(0)}).toString()));
        QCOMPARE(scalar("SELECT Password FROM TUser WHERE ID = ?", {ids.at(1)}).toString(),
                 QString("two 2"));
        ModelTestEnv::query(QStringLiteral("DROP TRIGGER refuse"), {}, &ok);
        QVERIFY(ok);
        KVUsersModel model;
        for (const auto &[name, typed] : users) {
            Model_ServiceLocator::setCurrentUser(nullptr);
            QVERIFY2(model.login(name, typed), qPrintable(name));
        }
    }

    void loginByNameNeedsTheIssuedToken()
    {
        KVUsersModel model;
        const Tree t = buildTree(model);
        // users() and userNames() run in the same order, so the position of a name is also the
        // position of its object.
        KVUser *adminB = model.users().at(model.userNames().indexOf("adminB"));
        const QString token = model.issueAutoLoginToken(adminB);
        QCOMPARE(token.size(), 32);
        // Only a salted digest of the token reaches the row.
        const QString digest =
            scalar("SELECT AutoLoginToken FROM TUser WHERE ID = ?", {t.adminB}).toString();
        QVERIFY(KVPasswordHash::isHashed(digest));
        QVERIFY(!digest.contains(token));
        // Issuing again replaces the stored digest, so an account has one valid token at a time
        // and the first one no longer matches.
        QVERIFY(model.issueAutoLoginToken(adminB) != token);
        const QString second =
            scalar("SELECT AutoLoginToken FROM TUser WHERE ID = ?", {t.adminB}).toString();
        QVERIFY(!KVPasswordHash::verify(token, second));

        // Without this, root would still be the current user and the check for nullptr after the
        // refusals could not tell that none of them logged anybody in.
        Model_ServiceLocator::setCurrentUser(nullptr);
        QVERIFY(!model.loginByName("nobody", token));
        QVERIFY(!model.loginByName("adminB", QString()));
        QVERIFY(!model.loginByName("adminB", token));          // replaced by the second one
        QVERIFY(!model.loginByName("adminA", digest));         // another account
        QVERIFY(Model_ServiceLocator::getCurrentUser() == nullptr);

        const QString current = model.issueAutoLoginToken(adminB);
        QVERIFY(model.loginByName("adminB", current));
        QCOMPARE(Model_ServiceLocator::getCurrentUser()->Name, QString("adminB"));
        QCOMPARE(model.userNames(), QStringList({"adminB", "opB1"}));

        // A new password withdraws the token; so does revoking.
        QVERIFY(model.changeCurrentPassword("another1"));
        Model_ServiceLocator::setCurrentUser(nullptr);
        QVERIFY(!model.loginByName("adminB", current));
        QVERIFY(model.login("adminB", "another1"));
        // The user is taken from the service locator now, because the logins since then have
        // rebuilt the list from which adminB came.
        const QString again = model.issueAutoLoginToken(Model_ServiceLocator::getCurrentUser());
        model.revokeAutoLoginTokens();
        Model_ServiceLocator::setCurrentUser(nullptr);
        QVERIFY(!model.loginByName("adminB", again));
    }

    void tokenColumnIsAddedToAnOlderDatabase()
    {
        // TUser as databases made before the token had it.
        bool dropped = false;
        // The column is removed before a model exists, so the model meets the table in its old
        // shape and has to add the column itself.
        ModelTestEnv::query("ALTER TABLE TUser DROP COLUMN AutoLoginToken", {}, &dropped);
        QVERIFY(dropped);
        const qint64 id = insertUser("old", KVPasswordHash::hash("secret1"), KVUser::SuperUser);
        KVUsersModel model;
        QVERIFY(model.login("old", "secret1"));
        const QString token = model.issueAutoLoginToken(Model_ServiceLocator::getCurrentUser());
        QVERIFY(!token.isEmpty());
        Model_ServiceLocator::setCurrentUser(nullptr);
        // This login can succeed only if the token's digest really reached the added column.
        QVERIFY(model.loginByName("old", token));
        QCOMPARE(Model_ServiceLocator::getCurrentUser()->ID, id);
    }

    void hasDefaultPassword_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("builtIn");
        QTest::addColumn<bool>("isDefault");
        QTest::newRow("empty digest") << KVPasswordHash::hash(QString()) << "" << true;
        QTest::newRow("empty legacy") << "" << "" << true;
        QTest::newRow("own password") << KVPasswordHash::hash("secret1") << "" << false;
        // The answer depends on whether the stored password still opens with the built-in text:
        // the digest of "pivra" against "pivra" gives true, the digest of "secret1" against it
        // gives false.
        QTest::newRow("built-in kept") << KVPasswordHash::hash("pivra") << "pivra" << true;
        QTest::newRow("built-in changed") << KVPasswordHash::hash("secret1") << "pivra" << false;
    }

    void hasDefaultPassword()
    {
        QFETCH(QString, stored);
        QFETCH(QString, builtIn);
        QFETCH(bool, isDefault);
        // The check is static and uses only the object's Password, so a user without an ID or a
        // row is enough.
        KVUser user;
        user.Password = stored;
        QCOMPARE(KVUsersModel::hasDefaultPassword(&user, builtIn), isDefault);
    }

    void refusedLoginLeavesARowWithoutThePassword()
    {
        KVUsersModel model;
        const Tree t = buildTree(model);
        Model_ServiceLocator::setCurrentUser(nullptr);
        QVERIFY(!model.login("adminA", "wrong-secret-9"));
        QVERIFY(!model.login("ghost", "ghost-secret-9"));
        // Log rows are queued and written later; this call gets them into the table before the
        // query reads it.
        KVLogWriter::instance()->wmQuit();
        QSqlQuery q = exec("SELECT UserID, Comment, Content FROM TSystemLog WHERE LogType = ? "
                           "ORDER BY ID",
                           {int(KVSystemLog::LoginFailed)});
        QList<QVariantList> rows;
        while (q.next())
            rows << QVariantList{q.value(0), q.value(1), q.value(2)};
        QCOMPARE(rows.size(), 2);
        // A refused login is logged with the account's ID if the name exists, and with NULL if it
        // does not. The typed name is kept in both cases.
        QCOMPARE(rows.at(0).at(0).toLongLong(), t.adminA);
        QCOMPARE(rows.at(0).at(1).toString(), QString("adminA"));
        QVERIFY(rows.at(1).at(0).isNull());
        QCOMPARE(rows.at(1).at(1).toString(), QString("ghost"));
        // Both wrong passwords contain "secret" and neither account name does, so a single pattern
        // finds either password in any log row.
        QCOMPARE(scalar("SELECT COUNT(*) FROM TSystemLog WHERE Comment LIKE '%secret%' "
                        "OR Content LIKE '%secret%'").toInt(),
                 0);
    }

    void namesByLastLogin()
    {
        KVUsersModel model;
        buildTree(model);
        // opB1 gets the earlier time and adminA the later one, so the newest login must come
        // first. root leads because buildTree() has just logged it in by the real clock, which has
        // to be past both times.
        exec("UPDATE TUser SET LastLoginTime = '2026-01-02 10:00:00' WHERE Name = 'opB1'");
        exec("UPDATE TUser SET LastLoginTime = '2026-03-01 09:00:00' WHERE Name = 'adminA'");
        SqlConnection conn;
        const QStringList names = KVUserTable::userNamesByLastLogin(conn).value();
        // The other three accounts have never logged in, so their order is left open; the size
        // check shows that they are still listed.
        QCOMPARE(names.mid(0, 3), QStringList({"root", "adminA", "opB1"}));
        QCOMPARE(names.size(), 6);
        QCOMPARE(KVUserTable::userCount(conn).value(), 6);
    }

    void typeNames_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("twoLevels");
        QTest::newRow("super") << 0 << "SuperUser" << "Admin";
        QTest::newRow("admin") << 1 << "Administrator" << "User";
        // With two levels, administrators and operators share the name "User", so the type cannot
        // be recovered from the displayed name.
        QTest::newRow("operator") << 2 << "Operator" << "User";
        QTest::newRow("bad") << 3 << "Type Error" << "Type Error";
    }

    void typeNames()
    {
        QFETCH(int, type);
        QFETCH(QString, plain);
        QFETCH(QString, twoLevels);
        QCOMPARE(KVUser::typeName(type, false), plain);
        QCOMPARE(KVUser::typeName(type, true), twoLevels);
        // The object follows the setting.
        KVUser u;
        u.Type = quint8(type);
        // typeName() without arguments reads this setting on each call, so the same object changes
        // its name as soon as the setting changes.
        const ConfigKey &key = KVConfig::instance()->m_twoLevelPermission;
        key.setBool(true);
        QCOMPARE(u.typeName(), twoLevels);
        key.setBool(false);
        QCOMPARE(u.typeName(), plain);
    }

    void debugOutputNeverCarriesAPassword()
    {
        // The handler must be a plain function pointer, so the lambda cannot capture anything and
        // reaches the list only because it is static. Being static, the list also has to be
        // emptied first.
        static QStringList messages;
        messages.clear();
        // The client's categories are quiet below warnings; the failures are reported at debug
        // level, which is what this case reads.
        QLoggingCategory::setFilterRules(QStringLiteral("vexa.*.debug=true"));
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &msg) { messages << msg; });
        {
            KVUsersModel model;
            buildTree(model);
            model.login("opA1", "topsecret9");
            model.addUser(newUser("opA1", "topsecret9", KVUser::Operator, 1));
            // From here on, modifyUser() and the login counter of a correct login both fail to
            // write, which brings out the messages that could quote an account's data.
            exec("CREATE TRIGGER refuse_update BEFORE UPDATE ON TUser "
                 "BEGIN SELECT RAISE(ABORT, 'refused'); END");
            KVUser edit;
            edit.copyFrom(model.userAt(2));
            edit.Password = "topsecret9";
            model.modifyUser(&edit);
            model.login("opA1", "secret1");
            exec("DROP TRIGGER refuse_update");
        }
        // The previous handler is put back before the checks, because a failing QVERIFY2 returns
        // at once and would otherwise leave this one installed.
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        QVERIFY(!messages.isEmpty()); // the failures above were reported
        // Besides both clear passwords, the search covers the digest prefix, since a digest must
        // not appear in the output either.
        for (const QString &m : std::as_const(messages)) {
            QVERIFY2(!m.contains("topsecret9") && !m.contains("secret1")
                         && !m.contains("pbkdf2"),
                     qPrintable(m));
        }
    }

    void parentCycleDoesNotHang()
    {
        const qint64 super = insertUser("root", "rootpass", KVUser::SuperUser);
        const qint64 a = insertUser("a", "secret1", KVUser::Administrator, super);
        const qint64 b = insertUser("b", "secret1", KVUser::Operator, a);
        // Makes b the parent of a while a is already the parent of b. The rows are written by SQL
        // so that the loop exists before any code walks the tree.
        exec("UPDATE TUser SET ParentUserID = ? WHERE ID = ?", {b, a});
        KVUser start;
        start.ID = a;
        SqlConnection conn;
        // Only the ID of the start user is needed. take() moves the list out of the result, and
        // the caller then owns the objects, hence the qDeleteAll below.
        const QList<KVUser *> below = KVUserTable::getChildUsers(conn, &start).take();
        // The walk goes from a to b and finds a again as b's child. The start user is not reported
        // as its own descendant, so b is the only entry.
        QCOMPARE(below.size(), 1);
        QCOMPARE(below.first()->ID, b);
        qDeleteAll(below);
    }
};

USERS_TEST_MAIN(TestUsers)
#include "tst_users.moc"
