#pragma once

#include "Widget_DialogBase.h"

class KVUser;
class KVUsersModel;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Content of the first-start registration of the super user.
class Widget_Account_AddSupper : public Widget_DialogBase
{
    Q_OBJECT
public:
    // The users model defaults to the registry's.
    explicit Widget_Account_AddSupper(QWidget *parent = nullptr, KVUsersModel *model = nullptr);

    void focusUserName();

    QLineEdit *userNameEdit() const { return m_pEdtUserName; }
    QLineEdit *passwordEdit() const { return m_pEdtPassword; }
    QLineEdit *confirmEdit() const { return m_pEdtConfirm; }
    QCheckBox *autoLoginBox() const { return m_pCkbAutoLogin; }
    QPushButton *registerButton() const { return m_pBtnRegister; }
    QPushButton *cancelButton() const { return m_pBtnCancel; }
    // The field and text of the last refusal; null and empty before any.
    QLineEdit *lastHintField() const { return m_pLastHintField; }
    QString lastHint() const { return m_lastHint; }

public slots:
    void registerResponse();
    void cancelResponse();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setupForm();
    void refuse(QLineEdit *field, int textId);
    void refuseWith(QLineEdit *field, const QString &words);

    KVUsersModel *m_pModel = nullptr;
    // Handed out as the dialog's result; the model stores a copy of its own.
    KVUser *m_pUser = nullptr;
    QLabel *label = nullptr;
    QLabel *label_2 = nullptr;
    QLineEdit *m_pEdtUserName = nullptr;
    QLabel *label_3 = nullptr;
    QLineEdit *m_pEdtPassword = nullptr;
    QLabel *label_4 = nullptr;
    QLineEdit *m_pEdtConfirm = nullptr;
    QCheckBox *m_pCkbAutoLogin = nullptr;
    QPushButton *m_pBtnRegister = nullptr;
    QPushButton *m_pBtnCancel = nullptr;
    QLineEdit *m_pLastHintField = nullptr;
    QString m_lastHint;
};
