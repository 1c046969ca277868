#pragma once

#include "Widget_DialogBase.h"

class KVUsersModel;
class QLabel;
class QLineEdit;
class QPushButton;

// Content of the dialog that makes the logged-in user replace an empty or built-in password
// before the client opens. Accepted only once the new password is stored.
class Widget_Account_NewPassword : public Widget_DialogBase
{
    Q_OBJECT
public:
    // builtInPassword is the installation's password that the new one must differ from (empty
    // when there is none). The users model defaults to the registry's.
    explicit Widget_Account_NewPassword(const QString &builtInPassword,
                                        QWidget *parent = nullptr,
                                        KVUsersModel *model = nullptr);

    QLineEdit *passwordEdit() const { return m_pEdtPassword; }
    QLineEdit *confirmEdit() const { return m_pEdtConfirm; }
    QPushButton *okButton() const { return m_pBtnOk; }
    QPushButton *cancelButton() const { return m_pBtnCancel; }
    QLineEdit *lastHintField() const { return m_pLastHintField; }
    QString lastHint() const { return m_lastHint; }

public slots:
    void okResponse();
    void cancelResponse();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void refuse(QLineEdit *field, int textId);

    KVUsersModel *m_pModel = nullptr;
    QString m_builtInPassword;
    QLabel *m_pIntro = nullptr;
    QLineEdit *m_pEdtPassword = nullptr;
    QLineEdit *m_pEdtConfirm = nullptr;
    QPushButton *m_pBtnOk = nullptr;
    QPushButton *m_pBtnCancel = nullptr;
    QLineEdit *m_pLastHintField = nullptr;
    QString m_lastHint;
};
