#include "StartupLogin.h"

#include "Dialog_Base.h"
#include "KVConfig.h"
#include "KVLogEntries.h"
#include "KVUser.h"
#include "KVUsersModel.h"
#include "LanguageTable.h"
#include "Widget_Account_AddSupper.h"
#include "Widget_Account_Login.h"
#include "Widget_Account_NewPassword.h"
#include "Model_ServiceLocator.h"
#include "UserSettings.h"
#include "VexaLog.h"


#include <memory>

namespace {
// The notice start-up shows while another program holds the database.
constexpr int kDatabaseHeldText = 5012;
// The notice start-up shows when the database cannot be read for another reason.
constexpr int kDatabaseUnreadableText = 5122;
} // namespace

StartupLogin::StartupLogin(KVUsersModel *users, KVConfig *config,
                           const QString &defaultSuperPassword, DialogRunner runner)
    : m_pUsers(users)
    , m_pConfig(config)
    , m_defaultSuperPassword(defaultSuperPassword)
    , m_runner(std::move(runner))
{
}

bool StartupLogin::isFirstSuperLogin(const KVUser *user)
{
    return user && user->Type == KVUser::SuperUser && user->LoginTimes == 1;
}

int StartupLogin::execDialog(Dialog_Base &dialog)
{
    dialog.raise();
    dialog.activateWindow();
    dialog.setStaysOnTop(true);
    return m_runner ? m_runner(dialog) : dialog.exec();
}

QString StartupLogin::builtInPassword() const
{
    return m_pConfig->isCordelin() ? m_defaultSuperPassword : QString();
}

bool StartupLogin::run()
{
    return runLogin() && ensureOwnPassword();
}

bool StartupLogin::ensureOwnPassword()
{
    if (!KVUsersModel::hasDefaultPassword(Model_ServiceLocator::getCurrentUser(),
                                          builtInPassword()))
        return true;
    m_askedForPassword = true;
    auto *content = new Widget_Account_NewPassword(builtInPassword(), nullptr, m_pUsers);
    Dialog_Base dialog(content, getText(2301));
    if (execDialog(dialog) != 1)
        return false;
    // The dialog accepts only once the new password is stored; look again all the same.
    return !KVUsersModel::hasDefaultPassword(Model_ServiceLocator::getCurrentUser(),
                                             builtInPassword());
}

bool StartupLogin::loginDialog(const QString &presetName)
{
    m_path = Path::LoginDialog;
    auto *content = new Widget_Account_Login(nullptr, m_pUsers);
    Dialog_Base dialog(content, getText(884));
    content->focusFirstField();
    if (!presetName.isEmpty())
        content->presetUserName(presetName);
    return execDialog(dialog) == 1;
}

bool StartupLogin::autoLoginStored() const
{
    return m_pConfig->m_autoLogin.boolValue()
        && !m_pConfig->m_autoLoginUserName.stringValue().isEmpty()
        && !m_pConfig->m_autoLoginToken.stringValue().isEmpty();
}

bool StartupLogin::waitForDatabase(const QString &error, SqlFailure failure)
{
    if (failure == SqlFailure::Busy) {
        // Each round waited the database's busy time first: this is no tight loop.
        qCWarning(lcApp) << "start-up: the automatic login could not be read:" << error;
        return m_wait && m_wait(getText(kDatabaseHeldText).arg(userDatabaseFileName()));
    }
    // A refusal of the drive would come back at once on every read: said once, and the
    // operator chooses.
    if (!m_toldUnreadable) {
        m_toldUnreadable = true;
        qCWarning(lcApp) << "start-up: the automatic login could not be read:" << error;
        const QString words = getText(kDatabaseUnreadableText);
        // Without a language file the facts still reach the operator.
        const QString text = words.isEmpty()
                                 ? userDatabaseFileName() + QLatin1Char('\n') + error
                                 : words.arg(userDatabaseFileName(), error);
        m_quit = m_ask && !m_ask(text);
    }
    return false;
}

bool StartupLogin::runLogin()
{
    SqlRead<KVUser *> read = m_pUsers->readSuperUser();
    // A stored automatic login is kept through a lock: read again, not the dialog.
    while (!read.ok() && autoLoginStored() && waitForDatabase(read.error(), read.failure()))
        read = m_pUsers->readSuperUser();
    std::unique_ptr<KVUser> super(read.take());
    if (m_quit)
        return false;
    if (!read.ok()) {
        // Not read is not "none": a second super user must never be made because another
        // program held the database a moment. The operator logs in as usual instead.
        qCWarning(lcApp) << "start-up: the super user could not be read:" << read.error();
        return loginDialog(m_pConfig->m_autoLoginUserName.stringValue());
    }
    if (super) {
        // A super user still without a password of its own (created automatically, and the
        // client ended before one was chosen) is taken as it is and must choose one now.
        if (KVUsersModel::hasDefaultPassword(super.get(), builtInPassword())) {
            m_path = Path::DefaultPassword;
            const QString builtIn = builtInPassword();
            const bool isBuiltIn = !builtIn.isEmpty()
                && KVUsersModel::hasDefaultPassword(super.get(), builtIn)
                && !KVUsersModel::hasDefaultPassword(super.get(), QString());
            return m_pUsers->login(super->Name, isBuiltIn ? builtIn : QString());
        }
        const QString autoName = m_pConfig->m_autoLoginUserName.stringValue();
        const QString token = m_pConfig->m_autoLoginToken.stringValue();
        while (autoLoginStored()) {
            QString error;
            SqlFailure failure = SqlFailure::None;
            const KVUsersModel::TokenLogin result = m_pUsers->loginByToken(autoName, token,
                                                                           &error, &failure);
            if (result == KVUsersModel::TokenLogin::LoggedIn) {
                m_path = Path::AutoLogin;
                logLogin();
                return true;
            }
            // Not read is not a wrong token: the operator is not asked for a password because
            // another program held the database a moment.
            if (result == KVUsersModel::TokenLogin::Refused || !waitForDatabase(error, failure))
                break;
        }
        if (m_quit)
            return false;
        return loginDialog(autoName);
    }

    if (m_pConfig->m_autoCreateSuper.boolValue()) {
        m_path = Path::AutoCreate;
        const QString password = builtInPassword();
        auto *user = new KVUser();
        user->Name = KVUser::autoSuperUserName();
        user->Type = KVUser::SuperUser;
        user->Password = password;
        // addUser takes the object whatever happens. Refused, another account may hold the
        // name; logging that account in as the new super user would be wrong.
        if (m_pUsers->addUser(user) != 0) {
            qCWarning(lcApp) << "start-up: the super user" << KVUser::autoSuperUserName()
                             << "could not be created";
            return false;
        }
        if (!m_pUsers->login(KVUser::autoSuperUserName(), password)) {
            qCWarning(lcApp) << "start-up: the created super user could not log in";
            return false;
        }
        return true;
    }

    m_path = Path::Registration;
    auto *content = new Widget_Account_AddSupper(nullptr, m_pUsers);
    Dialog_Base dialog(content, getText(885));
    content->focusUserName();
    return execDialog(dialog) == 1 && dialog.resultObject() != nullptr;
}
