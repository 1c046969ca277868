/*
 * Shows a one-field password prompt and returns what was typed, leaving the comparison to the
 * caller. ask() runs the prompt inside a modal Dialog_Base; the buttons end it through doneRequest
 * with 1 or -1, and the text travels as the name of a plain QObject that ask() reads and deletes.
 * An empty entry confirmed with OK still counts as an answer.
 */
#include "CheckCurrentPassword.h"

#include "Dialog_Base.h"
#include "LanguageTable.h"
#include "TypedText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

CheckCurrentPassword::CheckCurrentPassword(QWidget *parent)
    : Widget_DialogBase(parent)
{
    setObjectName(QStringLiteral("CheckCurrentPassword"));
    resize(614, 179);
    auto *label = new QLabel(QStringLiteral("Please enter your current password"), this);
    label->setMinimumSize(300, 25);
    m_pEdit = new QLineEdit(this);
    m_pEdit->setObjectName(QStringLiteral("lineEdit"));
    m_pEdit->setMinimumSize(200, 25);
    m_pEdit->setEchoMode(QLineEdit::Password);
    // Long-form devices keep passwords of up to 32 characters; a shorter limit would cut a
    // correct one and refuse it.
    TypedText::setCharLimit(m_pEdit, 32);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(5, 5, 5, 5);
    row->setSpacing(5);
    row->addWidget(label);
    row->addWidget(m_pEdit);

    m_pBtnOK = new QPushButton(getText(1495), this);
    m_pBtnOK->setObjectName(QStringLiteral("m_pBtnOK"));
    m_pBtnOK->setMinimumSize(100, 25);
    m_pBtnCancel = new QPushButton(getText(1496), this);
    m_pBtnCancel->setObjectName(QStringLiteral("m_pBtnCancel"));
    m_pBtnCancel->setMinimumSize(100, 25);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(20, 20, 15, 20);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttons->addWidget(m_pBtnOK);
    buttons->addWidget(m_pBtnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
    connect(m_pBtnOK, &QPushButton::clicked, this, &CheckCurrentPassword::OnBtnOkClicked);
    connect(m_pBtnCancel, &QPushButton::clicked, this,
            &CheckCurrentPassword::OnBtnCancelClicked);
}

void CheckCurrentPassword::OnBtnOkClicked()
{
    // Made without a parent, so it does not go away with this widget; whoever receives it has to
    // delete it, as ask() does.
    auto *result = new QObject;
    result->setObjectName(m_pEdit->text());
    emit doneRequest(ResultType(1), result);
}

void CheckCurrentPassword::OnBtnCancelClicked()
{
    // A null result object marks the cancelled case, and ask() tests for it as well as for the
    // code.
    emit doneRequest(ResultType(-1), nullptr);
}

bool CheckCurrentPassword::ask(QWidget *parent, QString *entered)
{
    auto *content = new CheckCurrentPassword;
    Dialog_Base dialog(content, QStringLiteral("Password Verification"), parent);
    dialog.activateWindow();
    dialog.raise();
    const int result = dialog.exec();
    // Fetched while the dialog, a local object, still exists.
    QObject *text = dialog.resultObject();
    // Both are required, so closing the prompt in another way does not pass for an entered
    // password.
    const bool ok = result == 1 && text;
    if (ok && entered)
        *entered = text->objectName();
    // Deleted on every outcome, after its text was copied; deleting null does nothing.
    delete text;
    return ok;
}
