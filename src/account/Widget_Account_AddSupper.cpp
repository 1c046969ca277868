#include "Widget_Account_AddSupper.h"

#include "VexaLog.h"

#include "FieldHint.h"
#include "KVAccountRules.h"
#include "KVConfig.h"
#include "KVUser.h"
#include "KVUserSwitch.h"
#include "KVUsersModel.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "NameRules.h"
#include "ValueInput.h"
#include "Widget_Account_Login.h"

#include <QCheckBox>
#include <QDebug>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// "The account could not be saved.", the account editor's words.
constexpr int kNotStoredText = 2900;
} // namespace

Widget_Account_AddSupper::Widget_Account_AddSupper(QWidget *parent, KVUsersModel *model)
    : Widget_DialogBase(parent),
      m_pModel(model ? model : Model_ServiceLocator::getUsersModel()),
      m_pUser(new KVUser(this))
{
    setupForm();
    m_pBtnRegister->setObjectName(QStringLiteral("pushbutton"));
    m_pBtnCancel->setObjectName(QStringLiteral("pushbutton"));
    m_pEdtUserName->setObjectName(QStringLiteral("lineedit"));
    m_pEdtPassword->setObjectName(QStringLiteral("lineedit"));
    m_pEdtConfirm->setObjectName(QStringLiteral("lineedit"));
    connect(m_pBtnRegister, &QPushButton::clicked, this,
            &Widget_Account_AddSupper::registerResponse);
    connect(m_pBtnCancel, &QPushButton::clicked, this,
            &Widget_Account_AddSupper::cancelResponse);

    label->setText(QStringLiteral("<span style=\"font-size:10pt; color:#467735;\">%1</span>")
                       .arg(getText(805).toHtmlEscaped()));
    label_2->setText(getText(806));
    label_3->setText(getText(808));
    label_4->setText(getText(1633));
    m_pCkbAutoLogin->setText(getText(812));
    m_pBtnRegister->setText(getText(807));
    m_pBtnCancel->setText(getText(1496));
}

void Widget_Account_AddSupper::setupForm()
{
    setObjectName(QStringLiteral("Widget_Account_AddSupper"));
    setAutoFillBackground(true);
    setFixedSize(340, 205);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 15, 20, 20);
    outer->setSpacing(9);

    label = new QLabel(this);
    label->setObjectName(QStringLiteral("label"));
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    outer->addWidget(label);

    auto *form = new QFormLayout;
    label_2 = new QLabel(this);
    label_2->setObjectName(QStringLiteral("label_2"));
    m_pEdtUserName = new QLineEdit(this);
    m_pEdtUserName->setFixedHeight(25);
    form->addRow(label_2, m_pEdtUserName);
    label_3 = new QLabel(this);
    label_3->setObjectName(QStringLiteral("label_3"));
    m_pEdtPassword = new QLineEdit(this);
    m_pEdtPassword->setEchoMode(QLineEdit::Password);
    m_pEdtPassword->setFixedHeight(25);
    form->addRow(label_3, m_pEdtPassword);
    label_4 = new QLabel(this);
    label_4->setObjectName(QStringLiteral("label_4"));
    m_pEdtConfirm = new QLineEdit(this);
    m_pEdtConfirm->setEchoMode(QLineEdit::Password);
    m_pEdtConfirm->setFixedHeight(25);
    form->addRow(label_4, m_pEdtConfirm);
    m_pCkbAutoLogin = new QCheckBox(this);
    m_pCkbAutoLogin->setObjectName(QStringLiteral("m_pCkbAutoLogin"));
    form->addRow(QString(), m_pCkbAutoLogin);
    outer->addLayout(form);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_pBtnRegister = new QPushButton(this);
    m_pBtnCancel = new QPushButton(this);
    // Enter is handled by the content; a dialog default button would register a second time.
    m_pBtnRegister->setAutoDefault(false);
    m_pBtnCancel->setAutoDefault(false);
    buttons->addWidget(m_pBtnRegister);
    buttons->addWidget(m_pBtnCancel);
    outer->addLayout(buttons);
}

void Widget_Account_AddSupper::focusUserName()
{
    m_pEdtUserName->setFocus(Qt::OtherFocusReason);
}

void Widget_Account_AddSupper::refuse(QLineEdit *field, int textId)
{
    m_pLastHintField = field;
    m_lastHint = getText(textId);
    field->setFocus(Qt::OtherFocusReason);
    FieldHint::show(field, m_lastHint);
}

void Widget_Account_AddSupper::refuseWith(QLineEdit *field, const QString &words)
{
    m_pLastHintField = field;
    m_lastHint = words;
    field->setFocus(Qt::OtherFocusReason);
    FieldHint::show(field, m_lastHint);
}

void Widget_Account_AddSupper::registerResponse()
{
    // The first super user is an account like any other: the account editor's rules, in this
    // dialog's own words where it has them. Blanks around a name are never meant, and a name
    // of blanks is no name at all.
    const QString name = NameRules::stored(m_pEdtUserName->text());
    const QString password = m_pEdtPassword->text();
    const KVAccountRules::Refusal refusal =
        KVAccountRules::checkInput(true, name, true, password, m_pEdtConfirm->text());
    if (!refusal.passes()) {
        const int dialogText = refusal.tip == KVAccountRules::NameField ? 805
            : refusal.tip == KVAccountRules::ConfirmField                 ? 810
            : password.isEmpty()                                          ? 811
                                                                          : 809;
        refuse(refusal.tip == KVAccountRules::NameField        ? m_pEdtUserName
                   : refusal.tip == KVAccountRules::ConfirmField ? m_pEdtConfirm
                                                                 : m_pEdtPassword,
               dialogText);
        return;
    }
    if (const int bad = NameRules::refusal(name, NameRules::AccountNameLimit)) {
        refuseWith(m_pEdtUserName, ValueInput::nameReason(bad, NameRules::AccountNameLimit));
        return;
    }
    if (!m_pModel) {
        qCWarning(lcAccount) << "Widget_Account_AddSupper: no users model";
        emit doneRequest(ResultAccepted, nullptr);
        return;
    }

    m_pUser->Name = name;
    m_pUser->Password = password;
    m_pUser->Type = KVUser::SuperUser;

    // The model adopts (or on refusal destroys) what it is given, while this content still
    // hands its own object out as the result: it gets a copy.
    auto *stored = new KVUser;
    stored->copyFrom(m_pUser);
    const int added = m_pModel->addUser(stored);
    qCDebug(lcAccount) << "Widget_Account_AddSupper: add result" << added;
    if (added != 0) {
        // A left-over account the operator could not tell from this one by its name: he
        // chooses another. A database that did not store it is said as that, at the name
        // where he tries again.
        refuse(m_pEdtUserName, added == -2 ? 772 : kNotStoredText);
        return;
    }
    // The object handed out carries the stored form, never the typed password.
    m_pUser->ID = stored->ID;
    m_pUser->Password = stored->Password;

    if (!m_pModel->login(name, password)) {
        emit doneRequest(ResultAccepted, nullptr);
        return;
    }
    if (KVConfig *config = Model_ServiceLocator::getConfig())
        Widget_Account_Login::storeAutoLogin(*config, *m_pModel, m_pCkbAutoLogin->isChecked());
    KVUserSwitch::logLogin();
    emit doneRequest(ResultAccepted, m_pUser);
}

void Widget_Account_AddSupper::cancelResponse()
{
    emit doneRequest(ResultCancelled, nullptr);
}

void Widget_Account_AddSupper::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        registerResponse();
    event->ignore();
}
