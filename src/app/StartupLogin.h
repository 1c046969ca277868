#pragma once

#include "SqlFailure.h"

#include <QString>

#include <functional>

class Dialog_Base;
class KVConfig;
class KVUser;
class KVUsersModel;

// The login branch of start-up: the silent automatic login (by token), the login dialog, the
// automatic creation of the super user, or the registration of the first super user. Whoever
// ends up logged in with an empty or built-in password must choose a new one first.
class StartupLogin
{
public:
    enum class Path { None, AutoLogin, LoginDialog, AutoCreate, DefaultPassword, Registration };

    // Runs a prepared dialog and returns its result; start-up passes exec().
    using DialogRunner = std::function<int(Dialog_Base &)>;

    // defaultSuperPassword is the installation's password of an automatically created super
    // user; only the edition that builds one in uses it.
    StartupLogin(KVUsersModel *users, KVConfig *config, const QString &defaultSuperPassword,
                 DialogRunner runner = DialogRunner());

    // Asked while another program holds the database so that a stored automatic login cannot
    // be read, with the notice to show (already worded): true waits on and reads again, false
    // falls back to the login dialog. Without it the dialog comes at once.
    using WaitRunner = std::function<bool(const QString &text)>;
    void setDatabaseWait(WaitRunner wait) { m_wait = std::move(wait); }
    // Asked once when the database cannot be read for any other reason (a drive that refuses,
    // a file size limit: reading again would fail again at once), with the notice to show
    // (already worded, with the database's reason): true goes on to the login dialog, false
    // ends start-up. Without it the dialog comes at once.
    using QuestionRunner = std::function<bool(const QString &text)>;
    void setDatabaseQuestion(QuestionRunner ask) { m_ask = std::move(ask); }

    // True when a user is logged in afterwards; false when the operator refused.
    bool run();

    Path path() const { return m_path; }
    // Whether the new-password dialog ran.
    bool askedForPassword() const { return m_askedForPassword; }

    // The super user's very first login, after which start-up opens the add-device wizard.
    static bool isFirstSuperLogin(const KVUser *user);

private:
    int execDialog(Dialog_Base &dialog);
    bool runLogin();
    bool loginDialog(const QString &presetName);
    // The edition's built-in super-user password; empty where none is built in.
    QString builtInPassword() const;
    // True when the logged-in user may go on: its password is its own, or it chose one now.
    bool ensureOwnPassword();
    // An automatic login is stored (switched on, with a name and a token).
    bool autoLoginStored() const;
    // The database could not be read for it: whether to read again (m_wait while another
    // program holds it; never otherwise, the operator is asked once instead).
    bool waitForDatabase(const QString &error, SqlFailure failure);

    KVUsersModel *m_pUsers;
    KVConfig *m_pConfig;
    QString m_defaultSuperPassword;
    DialogRunner m_runner;
    WaitRunner m_wait;
    QuestionRunner m_ask;
    // The operator chose to end start-up at the database's notice.
    bool m_quit = false;
    bool m_toldUnreadable = false;
    Path m_path = Path::None;
    bool m_askedForPassword = false;
};
