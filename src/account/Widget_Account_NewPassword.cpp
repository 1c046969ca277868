/*
 * Builds two masked password fields and runs the typed password through a fixed chain of checks
 * before handing it to the users model. The OK button and the Enter key both lead to okResponse(),
 * which stops at the first failing check and has refuse() put the focus and the hint at the field
 * concerned. The outcome leaves this widget only through doneRequest: accepted once the model has
 * reported success, cancelled from the cancel button.
 */
#include "Widget_Account_NewPassword.h"

#include "FieldHint.h"
#include "KVAccountRules.h"
#include "NameRules.h"
#include "KVUser.h"
#include "KVUsersModel.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The model and the current user may both be null: the intro then shows an empty name, and
// okResponse() refuses instead of storing.
Widget_Account_NewPassword::Widget_Account_NewPassword(const QString &builtInPassword,
                                                       QWidget *parent, KVUsersModel *model)
    : Widget_DialogBase(parent),
      m_pModel(model ? model : Model_ServiceLocator::getUsersModel()),
      m_builtInPassword(builtInPassword)
{
    setObjectName(QStringLiteral("Widget_Account_NewPassword"));
    setAutoFillBackground(true);
    setFixedSize(340, 185);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 15, 20, 20);
    outer->setSpacing(9);
    const KVUser *user = Model_ServiceLocator::getCurrentUser();
    m_pIntro = new QLabel(getText(2300).arg(user ? user->Name : QString()), this);
    m_pIntro->setWordWrap(true);
    outer->addWidget(m_pIntro);

    auto *form = new QFormLayout;
    m_pEdtPassword = new QLineEdit(this);
    m_pEdtPassword->setEchoMode(QLineEdit::Password);
    m_pEdtPassword->setFixedHeight(25);
    form->addRow(getText(808), m_pEdtPassword);
    m_pEdtConfirm = new QLineEdit(this);
    m_pEdtConfirm->setEchoMode(QLineEdit::Password);
    m_pEdtConfirm->setFixedHeight(25);
    form->addRow(getText(1633), m_pEdtConfirm);
    outer->addLayout(form);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_pBtnOk = new QPushButton(getText(2301), this);
    m_pBtnCancel = new QPushButton(getText(1496), this);
    // Enter is handled by the content; a dialog default button would store a second time.
    m_pBtnOk->setAutoDefault(false);
    m_pBtnCancel->setAutoDefault(false);
    buttons->addWidget(m_pBtnOk);
    buttons->addWidget(m_pBtnCancel);
    outer->addLayout(buttons);

    // Both buttons share one object name and so do both edits, so a lookup by name cannot tell
    // them apart; the accessors can.
    m_pBtnOk->setObjectName(QStringLiteral("pushbutton"));
    m_pBtnCancel->setObjectName(QStringLiteral("pushbutton"));
    m_pEdtPassword->setObjectName(QStringLiteral("lineedit"));
    m_pEdtConfirm->setObjectName(QStringLiteral("lineedit"));
    connect(m_pBtnOk, &QPushButton::clicked, this, &Widget_Account_NewPassword::okResponse);
    connect(m_pBtnCancel, &QPushButton::clicked, this,
            &Widget_Account_NewPassword::cancelResponse);
    m_pEdtPassword->setFocus(Qt::OtherFocusReason);
}

void Widget_Account_NewPassword::refuse(QLineEdit *field, int textId)
{
    // Field and text stay set until the next refusal; an accepted password does not clear them.
    m_pLastHintField = field;
    m_lastHint = getText(textId);
    field->setFocus(Qt::OtherFocusReason);
    FieldHint::show(field, m_lastHint);
}

void Widget_Account_NewPassword::okResponse()
{
    const QString password = m_pEdtPassword->text();
    // The first failing check decides the hint. With "abc" typed above and "abd" below, the length
    // is refused (3 < 6) and the mismatch is not mentioned. Nothing is trimmed, so spaces count as
    // characters.
    if (password.isEmpty()) {
        refuse(m_pEdtPassword, 811);
        return;
    }
    // Characters as the operator sees them, as the account editor counts them.
    if (NameRules::characters(password) < KVAccountRules::MinPasswordLength) {
        refuse(m_pEdtPassword, 809);
        return;
    }
    if (!m_builtInPassword.isEmpty() && password == m_builtInPassword) {
        refuse(m_pEdtPassword, 2302);
        return;
    }
    // Compared last, so the confirmation is judged only against a password that is acceptable in
    // itself. The hint goes to the second field and both texts are kept.
    if (m_pEdtConfirm->text() != password) {
        refuse(m_pEdtConfirm, 810);
        return;
    }
    if (!m_pModel || !m_pModel->changeCurrentPassword(password)) {
        // Nothing was stored: the dialog stays, and refusing it still closes the client.
        refuse(m_pEdtPassword, 811);
        return;
    }
    emit doneRequest(ResultAccepted, nullptr);
}

void Widget_Account_NewPassword::cancelResponse()
{
    emit doneRequest(ResultCancelled, nullptr);
}

void Widget_Account_NewPassword::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        okResponse();
    // Left ignored for Enter too, so the key travels on to the parent widget.
    event->ignore();
}
