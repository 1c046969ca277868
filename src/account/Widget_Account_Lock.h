#pragma once

#include "Widget_DialogBase.h"

class KVUsersModel;
class KvComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Content of the lock dialog: the client stays locked until an account logs in with its
// password. Another account than the one that locked the client switches the user.
class Widget_Account_Lock : public Widget_DialogBase
{
    Q_OBJECT
public:
    // Writes the lock to the system log at once. The users model defaults to the registry's.
    explicit Widget_Account_Lock(QWidget *parent = nullptr, KVUsersModel *model = nullptr);

    KvComboBox *userNameBox() const { return m_pComboUserName; }
    QLineEdit *passwordEdit() const { return m_pEdtPassword; }
    QPushButton *loginButton() const { return m_pBtnLogin; }
    // The text of the last refusal shown at the password edit; empty before any.
    QString lastHint() const { return m_lastHint; }

public slots:
    void login();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setupForm();
    void refuse(int textId);

    KVUsersModel *m_pModel = nullptr;
    QLabel *label = nullptr;
    KvComboBox *m_pComboUserName = nullptr;
    QLabel *label_2 = nullptr;
    QLineEdit *m_pEdtPassword = nullptr;
    QPushButton *m_pBtnLogin = nullptr;
    QString m_lastHint;
};
