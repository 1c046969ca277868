#pragma once

#include "Widget_DialogBase.h"

class KVConfig;
class KVUsersModel;
class QCheckBox;
class KvComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Content of the login dialog: at start-up and for a switch of user.
class Widget_Account_Login : public Widget_DialogBase
{
    Q_OBJECT
public:
    // The users model defaults to the registry's.
    explicit Widget_Account_Login(QWidget *parent = nullptr, KVUsersModel *model = nullptr);

    // The first field still to fill: the password when a user name is already shown (the last
    // user's, at a restart), else the user name.
    void focusFirstField();
    // Start-up knows who is expected (an automatic login whose token no longer matches): the
    // name is filled in and the password field takes the focus.
    void presetUserName(const QString &name);

    // Stores or withdraws the automatic login after a successful login of the registry's
    // current user: a fresh token in the settings and its digest in the user's row when
    // ticked, nothing anywhere otherwise.
    static void storeAutoLogin(KVConfig &config, KVUsersModel &model, bool ticked);

    KvComboBox *userNameBox() const { return m_CbUserName; }
    QLineEdit *passwordEdit() const { return m_pEdtPassword; }
    QCheckBox *autoLoginBox() const { return m_pCbAuto; }
    QPushButton *loginButton() const { return m_pBtnLogin; }
    QPushButton *cancelButton() const { return m_pBtnCancel; }
    // The text of the last refusal shown at the password field; empty before any.
    QString lastHint() const { return m_lastHint; }

public slots:
    void loginResponse();
    void cancelResponse();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setupForm();
    void fillUserNames();
    void refuse(int textId);

    KVUsersModel *m_pModel = nullptr;
    QLabel *label = nullptr;
    KvComboBox *m_CbUserName = nullptr;
    QLabel *label_2 = nullptr;
    QLineEdit *m_pEdtPassword = nullptr;
    QCheckBox *m_pCbAuto = nullptr;
    QPushButton *m_pBtnLogin = nullptr;
    QPushButton *m_pBtnCancel = nullptr;
    QString m_lastHint;
};
