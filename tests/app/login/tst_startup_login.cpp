#include "AppTestHome.h"
#include "DatabaseFaults.h"
#include "Dialog_Base.h"
#include "KVConfig.h"
#include "KVLogWriter.h"
#include "KVUser.h"
#include "KVUsersModel.h"
#include "Model_ServiceLocator.h"
#include "SqlConnection.h"
#include "StartupLogin.h"
#include "UserSettings.h"
#include "Widget_Account_AddSupper.h"
#include "Widget_Account_Login.h"
#include "Widget_Account_NewPassword.h"
#include "KVPasswordHash.h"
#include "KvComboBox.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

int countRows(const QString &sql)
{
    SqlConnection c;
    QSqlQuery &q = c.query();
    if (!q.exec(sql) || !q.next())
        return -1;
    return q.value(0).toInt();
}

// Fills in the registration form as the operator would and presses the button.
int registerAs(Dialog_Base &dialog, const QString &name, const QString &password)
{
    auto *content = dialog.findChild<Widget_Account_AddSupper *>();
    if (!content)
        return 99;
    content->userNameEdit()->setText(name);
    content->passwordEdit()->setText(password);
    content->confirmEdit()->setText(password);
    content->registerButton()->click();
    return dialog.result();
}

} // namespace

// Each case starts from a fresh copy of the template database and a fresh settings file, with
// the users model of a new registry, as start-up has them right before the login.
class TstStartupLogin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void registrationCancelledWritesNothing();
    void registrationAcceptedLogsTheNewUserIn();
    void registrationWithoutResultIsRefused();
    void registrationWhoseLoginFailsIsRefused();
    void autoCreatedSuperUser_data();
    void autoCreatedSuperUser();
    void autoCreateRefusesANameHeldByAnotherAccount();
    void storedAutoLoginSkipsTheDialog();
    void autoLoginWithoutAValidTokenAsksForThePassword_data();
    void autoLoginWithoutAValidTokenAsksForThePassword();
    void unknownAutoLoginShowsTheLoginDialog_data();
    void unknownAutoLoginShowsTheLoginDialog();
    void unreadSuperUserIsNeverMadeAgain();
    void autoLoginIsKeptThroughALock();
    void unreadableDatabaseIsSaidOnce_data();
    void unreadableDatabaseIsSaidOnce();

private:
    void addSuper(const QString &name, const QString &password);
    // Logs the user in, stores an automatic login for it as the login dialog's tick does, and
    // logs it out again; returns the token.
    QString storeToken(const QString &name, const QString &password);
    QTemporaryDir m_home;
    std::unique_ptr<Model_ServiceLocator> m_registry;
    int m_dialogs = 0;
};

void TstStartupLogin::initTestCase()
{
    QVERIFY(m_home.isValid());
    useThrowAwayHome(m_home.path());
}

void TstStartupLogin::init()
{
    // A fresh settings file as well as a fresh database for each case.
    const QString root = m_home.filePath(QStringLiteral("config"));
    QDir(root).removeRecursively();
    setUserSettingsRoot(root);
    QVERIFY(copyTemplateDatabase());
    SqlConnection().openFile(userDatabaseFileName());
    KVConfig::instance()->setEdition(QStringLiteral("tarvelon"), QStringLiteral("1.0.0"), false);
    KVPasswordHash::setIterations(1000);
    m_registry = std::make_unique<Model_ServiceLocator>();
    m_registry->initBaseModels();
    m_dialogs = 0;
}

void TstStartupLogin::cleanup()
{
    // Rows queued by this case go into this case's database, not the next one's.
    KVLogWriter::instance()->wmQuit();
    m_registry.reset();
    Model_ServiceLocator::setCurrentUser(nullptr);
}

void TstStartupLogin::addSuper(const QString &name, const QString &password)
{
    auto *user = new KVUser;
    user->Name = name;
    user->Password = password;
    user->Type = KVUser::SuperUser;
    QCOMPARE(Model_ServiceLocator::getUsersModel()->addUser(user), 0);
}

void TstStartupLogin::registrationCancelledWritesNothing()
{
    StartupLogin login(Model_ServiceLocator::getUsersModel(), KVConfig::instance(), QString(),
                       [this](Dialog_Base &dialog) {
                           ++m_dialogs;
                           auto *content = dialog.findChild<Widget_Account_AddSupper *>();
                           if (!content)
                               return 99;
                           content->cancelButton()->click();
                           return dialog.result();
                       });
    QVERIFY(!login.run());
    QCOMPARE(login.path(), StartupLogin::Path::Registration);
    QCOMPARE(m_dialogs, 1);
    QCOMPARE(countRows(QStringLiteral("SELECT COUNT(*) FROM TUser")), 0);
    QVERIFY(!Model_ServiceLocator::getCurrentUser());
}

void TstStartupLogin::registrationAcceptedLogsTheNewUserIn()
{
    StartupLogin login(Model_ServiceLocator::getUsersModel(), KVConfig::instance(), QString(),
                       [](Dialog_Base &dialog) {
                           return registerAs(dialog, QStringLiteral("chief"),
                                             QStringLiteral("s3cret!"));
                       });
    QVERIFY(login.run());
    const KVUser *user = Model_ServiceLocator::getCurrentUser();
    QVERIFY(user);
    QCOMPARE(user->Name, QStringLiteral("chief"));
    QCOMPARE(int(user->Type), int(KVUser::SuperUser));
    QVERIFY(StartupLogin::isFirstSuperLogin(user));
    QCOMPARE(countRows(QStringLiteral("SELECT COUNT(*) FROM TUser WHERE Type = 0")), 1);
}

void TstStartupLogin::registrationWithoutResultIsRefused()
{
    // Accepted without a user object: the registered user could not log in.
    StartupLogin login(Model_ServiceLocator::getUsersModel(), KVConfig::instance(), QString(),
                       [](Dialog_Base &dialog) {
                           dialog.doneResponse(ResultType(1), nullptr);
                           return 1;
                       });
    QVERIFY(!login.run());
}

void TstStartupLogin::registrationWhoseLoginFailsIsRefused()
{
    // The stored row no longer matches what was typed by the time the login runs.
    {
        SqlConnection c;
        QVERIFY(c.query().exec(QStringLiteral(
            "CREATE TRIGGER spoil AFTER INSERT ON TUser BEGIN "
            "UPDATE TUser SET Password = 'spoilt' WHERE ID = NEW.ID; END")));
    }
    QObject *result = this;
    int code = 99;
    StartupLogin login(Model_ServiceLocator::getUsersModel(), KVConfig::instance(), QString(),
                       [&](Dialog_Base &dialog) {
                           code = registerAs(dialog, QStringLiteral("chief"),
                                             QStringLiteral("s3cret!"));
                           result = dialog.resultObject();
                           return code;
                       });
    QVERIFY(!login.run());
    QCOMPARE(login.path(), StartupLogin::Path::Registration);
    // Accepted, but without the user: start-up takes that as a refusal.
    QCOMPARE(code, 1);
    QCOMPARE(result, static_cast<QObject *>(nullptr));
    QCOMPARE(countRows(QStringLiteral("SELECT COUNT(*) FROM TUser WHERE Name = 'chief'")), 1);
    QVERIFY(!Model_ServiceLocator::getCurrentUser());
}

void TstStartupLogin::autoCreatedSuperUser_data()
{
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("installPassword");
    QTest::addColumn<QString>("initialPassword");
    QTest::newRow("usual edition: empty password") << "tarvelon" << "ignored" << "";
    QTest::newRow("edition with an installation password") << "CORDELIN" << "install4" << "install4";
}

void TstStartupLogin::autoCreatedSuperUser()
{
    QFETCH(QString, company);
    QFETCH(QString, installPassword);
    QFETCH(QString, initialPassword);
    KVConfig::instance()->setEdition(company, QStringLiteral("1.0.0"), false);
    KVConfig::instance()->m_autoCreateSuper.setBool(true);

    // Refusing to choose a password ends start-up like a refused login.
    QStringList asked;
    auto refuse = [&](Dialog_Base &dialog) {
        asked << dialog.findChild<Widget_DialogBase *>()->objectName();
        return -1;
    };
    {
        StartupLogin login(Model_ServiceLocator::getUsersModel(), KVConfig::instance(),
                           installPassword, refuse);
        QVERIFY(!login.run());
        QCOMPARE(login.path(), StartupLogin::Path::AutoCreate);
        QVERIFY(login.askedForPassword());
    }
    QCOMPARE(asked, QStringList{"Widget_Account_NewPassword"});
    std::unique_ptr<KVUser> stored(KVUser::authenticate(QStringLiteral("admin"),
                                                        initialPassword));
    QVERIFY(stored);

    // The next start finds the super user still on its initial password and asks again; the
    // built-in password itself is refused as the new one.
    Model_ServiceLocator::setCurrentUser(nullptr);
    QString hint;
    StartupLogin again(Model_ServiceLocator::getUsersModel(), KVConfig::instance(),
                       installPassword, [&](Dialog_Base &dialog) {
                           auto *content = dialog.findChild<Widget_Account_NewPassword *>();
                           if (!content)
                               return 99;
                           // No main window exists while the question is open.
                           if (Model_ServiceLocator::getGroupsModel())
                               return 98;
                           if (!initialPassword.isEmpty()) {
                               content->passwordEdit()->setText(initialPassword);
                               content->confirmEdit()->setText(initialPassword);
                               content->okButton()->click();
                               if (dialog.result() == 1)
                                   return 97;
                           }
                           content->passwordEdit()->setText(QStringLiteral("n3w-secret"));
                           content->confirmEdit()->setText(QStringLiteral("n3w-secret"));
                           content->okButton()->click();
                           return dialog.result();
                       });
    QVERIFY(again.run());
    QCOMPARE(again.path(), StartupLogin::Path::DefaultPassword);
    QVERIFY(again.askedForPassword());
    const KVUser *user = Model_ServiceLocator::getCurrentUser();
    QVERIFY(user);
    QCOMPARE(user->Name, QStringLiteral("admin"));
    QCOMPARE(int(user->Type), int(KVUser::SuperUser));
    // Only a digest of the new password is stored; the initial one no longer opens it.
    QVERIFY(!KVUser::authenticate(QStringLiteral("admin"), initialPassword));
    std::unique_ptr<KVUser> check(KVUser::authenticate(QStringLiteral("admin"),
                                                       QStringLiteral("n3w-secret")));
    QVERIFY(check);
    QVERIFY(KVPasswordHash::isHashed(check->Password));
    QCOMPARE(countRows(QStringLiteral("SELECT COUNT(*) FROM TUser WHERE Password IN "
                                      "('n3w-secret', 'inst4', '')")),
             0);

    // From now on the usual login applies: nothing is asked of a third start but the login.
    Model_ServiceLocator::setCurrentUser(nullptr);
    asked.clear();
    StartupLogin third(Model_ServiceLocator::getUsersModel(), KVConfig::instance(),
                       installPassword, refuse);
    QVERIFY(!third.run());
    QCOMPARE(asked, QStringList{"Widget_Account_Login"});
}

void TstStartupLogin::autoCreateRefusesANameHeldByAnotherAccount()
{
    {
        SqlConnection c;
        QSqlQuery &q = c.query();
        QVERIFY(q.exec(QStringLiteral("INSERT INTO TUser (Name, Password, Type, LoginTimes) "
                                      "VALUES ('admin', '', 2, 0)")));
    }
    KVConfig::instance()->m_autoCreateSuper.setBool(true);
    StartupLogin login(Model_ServiceLocator::getUsersModel(), KVConfig::instance(), QString());
    QVERIFY(!login.run());
    QVERIFY(!Model_ServiceLocator::getCurrentUser());
}

QString TstStartupLogin::storeToken(const QString &name, const QString &password)
{
    KVUsersModel *users = Model_ServiceLocator::getUsersModel();
    if (!users->login(name, password))
        return {};
    const QString token = users->issueAutoLoginToken(Model_ServiceLocator::getCurrentUser());
    KVConfig *config = KVConfig::instance();
    config->m_autoLogin.setBool(true);
    config->m_autoLoginUserName.setString(name);
    config->m_autoLoginToken.setString(token);
    Model_ServiceLocator::setCurrentUser(nullptr);
    return token;
}

void TstStartupLogin::storedAutoLoginSkipsTheDialog()
{
    addSuper(QStringLiteral("boss"), QStringLiteral("secret1"));
    QVERIFY(!storeToken(QStringLiteral("boss"), QStringLiteral("secret1")).isEmpty());
    StartupLogin login(Model_ServiceLocator::getUsersModel(), KVConfig::instance(), QString(),
                       [this](Dialog_Base &) {
                           ++m_dialogs;
                           return -1;
                       });
    QVERIFY(login.run());
    QCOMPARE(login.path(), StartupLogin::Path::AutoLogin);
    QCOMPARE(m_dialogs, 0);
    QCOMPARE(Model_ServiceLocator::getCurrentUser()->Name, QStringLiteral("boss"));
    // The silent login leaves its row in the system log (the writer stores it on its tick).
    KVLogWriter::instance()->doWork();
    const qint64 id = Model_ServiceLocator::getCurrentUser()->ID;
    QTRY_COMPARE(countRows(QStringLiteral("SELECT COUNT(*) FROM TSystemLog WHERE LogType = 1 "
                                          "AND UserID = %1")
                               .arg(id)),
                 1);
}

void TstStartupLogin::autoLoginWithoutAValidTokenAsksForThePassword_data()
{
    QTest::addColumn<QString>("spoil");
    QTest::newRow("hand-edited name, no token") << "no token";
    QTest::newRow("token of another password") << "password changed";
    QTest::newRow("automatic login switched off") << "switched off";
    QTest::newRow("token edited") << "token edited";
}

void TstStartupLogin::autoLoginWithoutAValidTokenAsksForThePassword()
{
    QFETCH(QString, spoil);
    addSuper(QStringLiteral("boss"), QStringLiteral("secret1"));
    KVConfig *config = KVConfig::instance();
    const QString token = storeToken(QStringLiteral("boss"), QStringLiteral("secret1"));
    QVERIFY(!token.isEmpty());
    if (spoil == "no token") {
        config->m_autoLoginToken.setString(QString());
    } else if (spoil == "password changed") {
        KVUsersModel *users = Model_ServiceLocator::getUsersModel();
        QVERIFY(users->login(QStringLiteral("boss"), QStringLiteral("secret1")));
        QVERIFY(users->changeCurrentPassword(QStringLiteral("secret2")));
        Model_ServiceLocator::setCurrentUser(nullptr);
    } else if (spoil == "switched off") {
        config->m_autoLogin.setBool(false);
    } else {
        config->m_autoLoginToken.setString(QString(token).replace(0, 1, token[0] == 'a' ? "b"
                                                                                          : "a"));
    }
    QString shownName;
    bool passwordFocused = false;
    StartupLogin login(Model_ServiceLocator::getUsersModel(), config, QString(),
                       [&](Dialog_Base &dialog) {
                           auto *content = dialog.findChild<Widget_Account_Login *>();
                           if (!content)
                               return 99;
                           shownName = content->userNameBox()->currentText();
                           passwordFocused = dialog.focusWidget() == content->passwordEdit();
                           return -1;
                       });
    QVERIFY(!login.run());
    QCOMPARE(login.path(), StartupLogin::Path::LoginDialog);
    QCOMPARE(shownName, QStringLiteral("boss"));
    QVERIFY(passwordFocused);
    QVERIFY(!Model_ServiceLocator::getCurrentUser());
}

void TstStartupLogin::unknownAutoLoginShowsTheLoginDialog_data()
{
    QTest::addColumn<QString>("autoName");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("loggedIn");
    QTest::newRow("gone user, cancelled") << "ghost" << -1 << false;
    QTest::newRow("no stored name, cancelled") << "" << -1 << false;
    QTest::newRow("confirmed is not accepted") << "" << 0 << false;
    QTest::newRow("accepted") << "" << 1 << true;
}

void TstStartupLogin::unknownAutoLoginShowsTheLoginDialog()
{
    QFETCH(QString, autoName);
    QFETCH(int, answer);
    QFETCH(bool, loggedIn);
    addSuper(QStringLiteral("boss"), QStringLiteral("pw"));
    KVConfig::instance()->m_autoLoginUserName.setString(autoName);
    bool loginDialog = false;
    StartupLogin login(Model_ServiceLocator::getUsersModel(), KVConfig::instance(), QString(),
                       [&](Dialog_Base &dialog) {
                           loginDialog = dialog.findChild<Widget_Account_Login *>() != nullptr;
                           return answer;
                       });
    QCOMPARE(login.run(), loggedIn);
    QCOMPARE(login.path(), StartupLogin::Path::LoginDialog);
    QVERIFY(loginDialog);
}

// Another program holds the database while start-up looks for the super user: a read that failed
// is not "no super user". Start-up shows the login dialog, never the registration that would
// store a second super user once the lock is gone.
void TstStartupLogin::unreadSuperUserIsNeverMadeAgain()
{
    addSuper(QStringLiteral("chief"), QStringLiteral("s3cret!"));
    ShortBusyTime shortWait;
    SqlConnection::closeThreadConnection();
    SqlConnection().openFile(userDatabaseFileName());
    DatabaseLock other(userDatabaseFileName());
    QVERIFY2(other.take(), qPrintable(other.error()));
    StartupLogin login(Model_ServiceLocator::getUsersModel(), KVConfig::instance(), QString(),
                       [&](Dialog_Base &dialog) {
                           ++m_dialogs;
                           other.release();
                           if (dialog.findChild<Widget_Account_AddSupper *>())
                               return registerAs(dialog, QStringLiteral("second"),
                                                 QStringLiteral("s3cret!"));
                           return 0;
                       });
    QVERIFY(!login.run());
    QCOMPARE(login.path(), StartupLogin::Path::LoginDialog);
    QCOMPARE(m_dialogs, 1);
    QCOMPARE(countRows(QStringLiteral("SELECT COUNT(*) FROM TUser WHERE Type = 0")), 1);
}

// Another program holds the database while start-up reads the stored automatic login: not read
// is not a wrong token. Start-up says the database is held and reads again, and once the lock
// goes the operator is logged in by the token, never shown the login dialog.
void TstStartupLogin::autoLoginIsKeptThroughALock()
{
    addSuper(QStringLiteral("boss"), QStringLiteral("secret1"));
    QVERIFY(!storeToken(QStringLiteral("boss"), QStringLiteral("secret1")).isEmpty());
    ShortBusyTime shortWait;
    SqlConnection::closeThreadConnection();
    SqlConnection().openFile(userDatabaseFileName());
    DatabaseLock other(userDatabaseFileName());
    QVERIFY2(other.take(), qPrintable(other.error()));
    QStringList waits;
    StartupLogin login(Model_ServiceLocator::getUsersModel(), KVConfig::instance(), QString(),
                       [this](Dialog_Base &) {
                           ++m_dialogs;
                           return -1;
                       });
    login.setDatabaseWait([&](const QString &text) {
        waits << text;
        // The other program lets go at the second word of the wait.
        if (waits.size() == 2)
            other.release();
        return true;
    });
    const bool loggedIn = login.run();
    qInfo("login dialogs %d, words of the wait %d", m_dialogs, int(waits.size()));
    QVERIFY(loggedIn);
    QCOMPARE(login.path(), StartupLogin::Path::AutoLogin);
    QCOMPARE(m_dialogs, 0);
    QCOMPARE(waits.size(), 2);
    QCOMPARE(Model_ServiceLocator::getCurrentUser()->Name, QStringLiteral("boss"));
}

void TstStartupLogin::unreadableDatabaseIsSaidOnce_data()
{
    QTest::addColumn<bool>("goOn");
    QTest::newRow("log in by hand") << true;
    QTest::newRow("quit") << false;
}

// The stored automatic login cannot be read for a reason that reading again does not mend (here
// the users' table is gone; a drive's I/O error or a file size limit alike): no wait and no
// reading again, one question with the database's reason, and start-up goes on to the login
// dialog or ends as the operator answers.
void TstStartupLogin::unreadableDatabaseIsSaidOnce()
{
    QFETCH(bool, goOn);
    addSuper(QStringLiteral("boss"), QStringLiteral("secret1"));
    QVERIFY(!storeToken(QStringLiteral("boss"), QStringLiteral("secret1")).isEmpty());
    {
        SqlConnection conn;
        QVERIFY(conn.query().exec(QStringLiteral("ALTER TABLE TUser RENAME TO TUserKept")));
    }
    QStringList waits;
    QStringList questions;
    StartupLogin login(Model_ServiceLocator::getUsersModel(), KVConfig::instance(), QString(),
                       [this](Dialog_Base &) {
                           ++m_dialogs;
                           return -1;
                       });
    // Bounded here so that a start-up that reads again without end fails instead of hanging.
    login.setDatabaseWait([&](const QString &text) {
        waits << text;
        return waits.size() < 100;
    });
    login.setDatabaseQuestion([&](const QString &text) {
        questions << text;
        return goOn;
    });
    const bool loggedIn = login.run();
    qInfo("words of a wait %d, questions %d, login dialogs %d", int(waits.size()),
          int(questions.size()), m_dialogs);
    QVERIFY(!loggedIn);
    QCOMPARE(waits.size(), 0);
    QCOMPARE(questions.size(), 1);
    QVERIFY2(questions.first().contains(QStringLiteral("TUser")), qPrintable(questions.first()));
    QCOMPARE(m_dialogs, goOn ? 1 : 0);
}

QTEST_MAIN(TstStartupLogin)
#include "tst_startup_login.moc"
