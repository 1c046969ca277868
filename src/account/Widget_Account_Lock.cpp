#include "Widget_Account_Lock.h"

#include "VexaLog.h"

#include "FieldHint.h"
#include "KVAccountRules.h"
#include "KVLogEntries.h"
#include "KVUser.h"
#include "KVUserTable.h"
#include "KVUsersModel.h"
#include "KvComboBox.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "SqlConnection.h"

#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

Widget_Account_Lock::Widget_Account_Lock(QWidget *parent, KVUsersModel *model)
    : Widget_DialogBase(parent),
      m_pModel(model ? model : Model_ServiceLocator::getUsersModel())
{
    setupForm();
    // The lock counts from the moment the dialog exists, shown or not.
    logLock();
    QStringList names;
    bool read = true;
    {
        SqlConnection conn;
        SqlRead<QStringList> list = KVUserTable::userNamesByLastLogin(conn);
        read = list.ok();
        if (!read)
            qCWarning(lcAccount) << "user names not read:" << list.error();
        names = list.take();
    }
    // A list that could not be read must not lock the operator out: the one who locked is
    // offered, and another name can be typed.
    if (!read) {
        if (const KVUser *current = Model_ServiceLocator::getCurrentUser())
            names.append(current->Name);
    }
    for (const QString &name : std::as_const(names))
        m_pComboUserName->addItem(name);
    m_pComboUserName->setEditable(!read);

    connect(m_pBtnLogin, &QPushButton::clicked, this, &Widget_Account_Lock::login);
    m_pBtnLogin->setObjectName(QStringLiteral("pushbutton"));
    m_pEdtPassword->setObjectName(QStringLiteral("lineedit"));
    // Whoever opens the dialog gives the focus to the content: it must land in the password.
    setFocusProxy(m_pEdtPassword);
    label->setText(getText(814));
    label_2->setText(getText(817));
    m_pBtnLogin->setText(getText(818));
}

void Widget_Account_Lock::setupForm()
{
    setObjectName(QStringLiteral("Widget_Account_Lock"));
    setAutoFillBackground(true);
    setFixedSize(340, 140);
    auto *formHost = new QWidget(this);
    formHost->setGeometry(40, 23, 261, 82);
    auto *form = new QFormLayout(formHost);
    form->setContentsMargins(0, 0, 0, 0);
    label = new QLabel(formHost);
    label->setObjectName(QStringLiteral("label"));
    m_pComboUserName = new KvComboBox(formHost);
    m_pComboUserName->setObjectName(QStringLiteral("m_pComboUserName"));
    m_pComboUserName->setMinimumSize(120, 25);
    form->addRow(label, m_pComboUserName);
    label_2 = new QLabel(formHost);
    label_2->setObjectName(QStringLiteral("label_2"));
    m_pEdtPassword = new QLineEdit(formHost);
    m_pEdtPassword->setEchoMode(QLineEdit::Password);
    m_pEdtPassword->setMinimumSize(120, 25);
    form->addRow(label_2, m_pEdtPassword);
    m_pBtnLogin = new QPushButton(this);
    m_pBtnLogin->setGeometry(210, 100, 70, 23);
    // Enter is handled by the content; a dialog default button would log in a second time.
    m_pBtnLogin->setAutoDefault(false);
}

void Widget_Account_Lock::refuse(int textId)
{
    m_pEdtPassword->setFocus(Qt::OtherFocusReason);
    m_lastHint = getText(textId);
    FieldHint::show(m_pEdtPassword, m_lastHint);
}

void Widget_Account_Lock::login()
{
    // Every account is checked the same way: start-up no longer leaves one without a password.
    const QString password = m_pEdtPassword->text();
    if (password.isEmpty()) {
        refuse(816);
        return;
    }
    if (password.size() < KVAccountRules::MinPasswordLength) {
        refuse(815);
        return;
    }
    if (!m_pModel || !m_pModel->login(m_pComboUserName->currentText(), password)) {
        m_pEdtPassword->clear();
        refuse(819);
        return;
    }
    logUnlock();
    emit doneRequest(ResultAccepted, nullptr);
}

void Widget_Account_Lock::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        login();
    event->ignore();
}
