/*
 * Compares a typed password with the text given at construction and reports the outcome through
 * doneRequest, 1 for a match and -1 for cancel. The login button and the Enter keys both lead to
 * loginResponse. A mismatch emits nothing, so the user can type again in the same widget.
 */
#include "Widget_Check_Password.h"

#include "LanguageTable.h"
#include "TypedText.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

Widget_Check_Password::Widget_Check_Password(const QString &expected, QWidget *parent)
    : Widget_DialogBase(parent)
    , m_expected(expected)
{
    setObjectName(QStringLiteral("Widget_Check_Password"));
    resize(391, 186);
    setMinimumSize(391, 186);
    setAutoFillBackground(true);
    m_pLabel = new QLabel(getText(308), this);
    m_pLabel->setObjectName(QStringLiteral("label"));
    m_pLabel->setGeometry(40, 20, 291, 20);
    m_pLabel->setAlignment(Qt::AlignCenter);
    m_pEdtPassword = new QLineEdit(this);
    m_pEdtPassword->setObjectName(QStringLiteral("m_pEdtPassword"));
    m_pEdtPassword->setProperty("stylename", QStringLiteral("lineedit"));
    m_pEdtPassword->setGeometry(110, 70, 159, 20);
    m_pEdtPassword->setEchoMode(QLineEdit::Password);
    // Long enough for the device passwords in use (a limit of 6 would lock most of them out).
    TypedText::setCharLimit(m_pEdtPassword, 32);
    m_pBtnLogin = new QPushButton(getText(1495), this);
    m_pBtnLogin->setObjectName(QStringLiteral("m_pBtnLogin"));
    m_pBtnLogin->setProperty("stylename", QStringLiteral("pushbutton"));
    m_pBtnLogin->setGeometry(80, 120, 75, 23);
    m_pBtnCancel = new QPushButton(getText(1496), this);
    m_pBtnCancel->setObjectName(QStringLiteral("m_pBtnCancel"));
    m_pBtnCancel->setProperty("stylename", QStringLiteral("pushbutton"));
    m_pBtnCancel->setGeometry(210, 120, 75, 23);
    connect(m_pBtnLogin, &QPushButton::clicked, this, &Widget_Check_Password::loginResponse);
    connect(m_pBtnCancel, &QPushButton::clicked, this, &Widget_Check_Password::cancelResponse);
}

void Widget_Check_Password::loginResponse()
{
    // The comparison is exact, including case and spaces.
    if (m_pEdtPassword->text() == m_expected) {
        emit doneRequest(ResultType(1), nullptr);
        return;
    }
    // The prompt changes to text 309 and keeps it for later tries, while the emptied field takes
    // the focus back.
    m_pEdtPassword->clear();
    m_pEdtPassword->setFocus();
    m_pLabel->setText(getText(309));
}

void Widget_Check_Password::cancelResponse()
{
    emit doneRequest(ResultType(-1), nullptr);
}

// Handles both the main Return key and the keypad's Enter, and returns before the base class sees
// them; other keys are passed on.
void Widget_Check_Password::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        loginResponse();
        return;
    }
    Widget_DialogBase::keyPressEvent(event);
}
