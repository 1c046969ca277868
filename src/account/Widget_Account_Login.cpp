#include "Widget_Account_Login.h"

#include "VexaLog.h"

#include "FieldHint.h"
#include "KVAccountRules.h"
#include "KVConfig.h"
#include "KvComboBox.h"
#include "KVUser.h"
#include "KVUserSwitch.h"
#include "KVUserTable.h"
#include "KVUsersModel.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "SqlConnection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

Widget_Account_Login::Widget_Account_Login(QWidget *parent, KVUsersModel *model)
    : Widget_DialogBase(parent),
      m_pModel(model ? model : Model_ServiceLocator::getUsersModel())
{
    setupForm();
    fillUserNames();
    connect(m_pBtnLogin, &QPushButton::clicked, this, &Widget_Account_Login::loginResponse);
    connect(m_pBtnCancel, &QPushButton::clicked, this, &Widget_Account_Login::cancelResponse);
    m_pBtnLogin->setObjectName(QStringLiteral("pushbutton"));
    m_pBtnCancel->setObjectName(QStringLiteral("pushbutton"));
    m_pEdtPassword->setObjectName(QStringLiteral("lineedit"));

    label->setText(getText(820));
    label_2->setText(getText(821));
    m_pCbAuto->setText(getText(826));
    m_pBtnLogin->setText(getText(824));
    m_pBtnCancel->setText(getText(1496));

    KVConfig *config = Model_ServiceLocator::getConfig();
    if (config && config->isCordelin())
        m_pEdtPassword->setText(KVUser::defaultSuperPassword());
}

void Widget_Account_Login::setupForm()
{
    setObjectName(QStringLiteral("Widget_Account_Login"));
    setAutoFillBackground(true);
    setFixedSize(340, 195);

    auto *formHost = new QWidget(this);
    formHost->setGeometry(30, 14, 281, 130);
    auto *form = new QFormLayout(formHost);
    form->setContentsMargins(0, 0, 0, 0);
    form->setHorizontalSpacing(20);

    label = new QLabel(formHost);
    label->setObjectName(QStringLiteral("label"));
    m_CbUserName = new KvComboBox(formHost);
    m_CbUserName->setObjectName(QStringLiteral("m_CbUserName"));
    m_CbUserName->setEditable(true);
    m_CbUserName->setFixedHeight(25);
    form->addRow(label, m_CbUserName);

    label_2 = new QLabel(formHost);
    label_2->setObjectName(QStringLiteral("label_2"));
    m_pEdtPassword = new QLineEdit(formHost);
    m_pEdtPassword->setEchoMode(QLineEdit::Password);
    m_pEdtPassword->setFixedHeight(25);
    form->addRow(label_2, m_pEdtPassword);

    // The refusal's hint stands right under the password field: a row kept free for it, so
    // it covers neither the box below nor the field's caption.
    auto *hintRow = new QWidget(formHost);
    hintRow->setObjectName(QStringLiteral("hintRow"));
    hintRow->setFixedHeight(fontMetrics().height() + 8);
    form->addRow(hintRow);

    m_pCbAuto = new QCheckBox(formHost);
    m_pCbAuto->setObjectName(QStringLiteral("m_pCbAuto"));
    form->addRow(QString(), m_pCbAuto);

    m_pBtnLogin = new QPushButton(this);
    m_pBtnLogin->setGeometry(130, 150, 75, 25);
    m_pBtnCancel = new QPushButton(this);
    m_pBtnCancel->setGeometry(230, 150, 75, 25);
    // Enter is handled by the content; a dialog default button would log in a second time.
    m_pBtnLogin->setAutoDefault(false);
    m_pBtnCancel->setAutoDefault(false);
}

void Widget_Account_Login::fillUserNames()
{
    QStringList names;
    {
        SqlConnection conn;
        // Unread, the list stays empty and a name is typed (the box is editable).
        SqlRead<QStringList> read = KVUserTable::userNamesByLastLogin(conn);
        if (!read.ok())
            qCWarning(lcAccount) << "user names not read:" << read.error();
        names = read.take();
    }
    // A switch of user offers the others; the current name can still be typed.
    if (const KVUser *current = Model_ServiceLocator::getCurrentUser())
        names.removeAll(current->Name);
    m_CbUserName->addItems(names);
    if (!names.isEmpty())
        m_CbUserName->setCurrentIndex(0);
}

void Widget_Account_Login::focusFirstField()
{
    if (m_CbUserName->currentText().trimmed().isEmpty())
        m_CbUserName->setFocus(Qt::OtherFocusReason);
    else
        m_pEdtPassword->setFocus(Qt::OtherFocusReason);
}

void Widget_Account_Login::refuse(int textId)
{
    // Said once, at the field concerned, as every form of the client says a refusal.
    m_lastHint = getText(textId);
    m_pEdtPassword->setFocus(Qt::OtherFocusReason);
    FieldHint::show(m_pEdtPassword, m_lastHint);
}

void Widget_Account_Login::presetUserName(const QString &name)
{
    m_CbUserName->setCurrentText(name);
    m_pEdtPassword->setFocus(Qt::OtherFocusReason);
}

void Widget_Account_Login::loginResponse()
{
    const QString name = m_CbUserName->currentText();
    const QString password = m_pEdtPassword->text();
    if (password.isEmpty()) {
        refuse(823);
        return;
    }
    if (password.size() < KVAccountRules::MinPasswordLength) {
        refuse(822);
        return;
    }
    if (!m_pModel || !m_pModel->login(name, password)) {
        m_pEdtPassword->clear();
        refuse(825);
        return;
    }
    if (KVConfig *config = Model_ServiceLocator::getConfig())
        storeAutoLogin(*config, *m_pModel, m_pCbAuto->isChecked());
    KVUserSwitch::logLogin();
    emit doneRequest(ResultAccepted, nullptr);
}

void Widget_Account_Login::storeAutoLogin(KVConfig &config, KVUsersModel &model, bool ticked)
{
    // Every login through a dialog decides anew: the tick issues a fresh token for the user now
    // logged in; no tick (or another user) withdraws whatever was stored before.
    const KVUser *user = Model_ServiceLocator::getCurrentUser();
    const QString token = ticked && user ? model.issueAutoLoginToken(user) : QString();
    if (token.isEmpty())
        model.revokeAutoLoginTokens();
    config.m_autoLoginUserName.setString(token.isEmpty() ? QString() : user->Name);
    config.m_autoLoginToken.setString(token);
    config.m_autoLogin.setBool(!token.isEmpty());
}

void Widget_Account_Login::cancelResponse()
{
    emit doneRequest(ResultCancelled, nullptr);
}

void Widget_Account_Login::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        loginResponse();
    event->ignore();
}
