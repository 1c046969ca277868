#include "StartupLogin.h"

#include "Dialog_Base.h"
#include "KVConfig.h"
#include "KVLogEntries.h"
#include "KVUser.h"
#include "KVUsersModel.h"
#include "LanguageTable.h"
#include "Widget_Account_AddSupper.h"
#include "Widget_Account_Login.h"

#include <QDebug>

#include <memory>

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

bool StartupLogin::run()
{
    std::unique_ptr<KVUser> super(m_pUsers->superUser());
    if (super) {
        const QString autoName = m_pConfig->m_autoLoginUserName.stringValue();
        if (!autoName.isEmpty() && m_pUsers->loginByName(autoName)) {
            m_path = Path::AutoLogin;
            logLogin();
            return true;
        }
        m_path = Path::LoginDialog;
        auto *content = new Widget_Account_Login();
        Dialog_Base dialog(content, getText(884));
        content->focusUserName();
        return execDialog(dialog) == 1;
    }

    if (m_pConfig->m_autoCreateSuper.boolValue()) {
        m_path = Path::AutoCreate;
        const QString password = m_pConfig->isCordelin() ? m_defaultSuperPassword : QString();
        auto *user = new KVUser();
        user->Name = KVUser::autoSuperUserName();
        user->Type = KVUser::SuperUser;
        user->Password = password;
        // addUser takes the object whatever happens. A refused insert means another account
        // holds the name; logging that account in as the new super user would be wrong.
        if (m_pUsers->addUser(user) != 0) {
            qWarning() << "start-up: the super user" << KVUser::autoSuperUserName()
                       << "could not be created";
            return false;
        }
        if (!m_pUsers->login(KVUser::autoSuperUserName(), password)) {
            qWarning() << "start-up: the created super user could not log in";
            return false;
        }
        return true;
    }

    m_path = Path::Registration;
    auto *content = new Widget_Account_AddSupper();
    Dialog_Base dialog(content, getText(885));
    content->focusUserName();
    return execDialog(dialog) == 1 && dialog.resultObject() != nullptr;
}
