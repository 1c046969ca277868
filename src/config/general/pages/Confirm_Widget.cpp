/*
 * Builds a small fixed-size question form and runs it modally inside a Dialog_Base. The buttons
 * and the Enter keys all finish through the doneRequest signal with a result code, which confirm()
 * turns into a bool. A handler shared by the whole process, once set, answers in place of the
 * dialog, and no window is created.
 */
#include "Confirm_Widget.h"

#include "Dialog_Base.h"
#include "LanguageTable.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

// A function-local static is built on first use, so confirm() and setHandler() share one object
// whatever the order of static initialisation. An empty function means that the dialog is shown.
Confirm_Widget::Handler &handler()
{
    static Confirm_Widget::Handler h;
    return h;
}

} // namespace

Confirm_Widget::Confirm_Widget(const QString &message, QWidget *parent)
    : Widget_DialogBase(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("Confirm_Widget"));
    setWindowTitle(QStringLiteral("Form"));
    setFixedSize(400, 150);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    auto *top = new QHBoxLayout;
    top->setObjectName(QStringLiteral("horizontalLayout"));
    top->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_pLabel = new QLabel(message, this);
    m_pLabel->setObjectName(QStringLiteral("m_pLabel"));
    m_pLabel->setMinimumHeight(23);
    top->addWidget(m_pLabel);
    auto *bottom = new QHBoxLayout;
    bottom->setObjectName(QStringLiteral("horizontalLayout_2"));
    bottom->addSpacerItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_pOK = new QPushButton(getText(1495), this);
    m_pCancel = new QPushButton(getText(1496), this);
    // Both buttons get the same object name, so a lookup by name cannot tell them apart; use
    // okButton() and cancelButton().
    for (QPushButton *button : {m_pOK, m_pCancel}) {
        button->setFixedSize(80, 23);
        // The application's style sheet styles buttons by this name.
        button->setObjectName(QStringLiteral("pushbutton"));
        bottom->addWidget(button);
    }
    layout->addLayout(top);
    layout->addLayout(bottom);
    connect(m_pOK, &QPushButton::clicked, this, &Confirm_Widget::OkResponse);
    connect(m_pCancel, &QPushButton::clicked, this, &Confirm_Widget::cancelResponse);
}

void Confirm_Widget::OkResponse()
{
    emit doneRequest(ResultAccepted, nullptr);
}

void Confirm_Widget::cancelResponse()
{
    emit doneRequest(ResultCancelled, nullptr);
}

void Confirm_Widget::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Enter || event->key() == Qt::Key_Return)
        emit doneRequest(ResultAccepted, nullptr);
    // Left unaccepted: the hosting dialog sees the key as well.
    event->ignore();
}

bool Confirm_Widget::confirm(const QString &message, QWidget *parent)
{
    if (handler())
        return handler()(message);
    auto *content = new Confirm_Widget(message);
    Dialog_Base dialog(content, QString(), parent);
    dialog.setStaysOnTop(true);
    dialog.raise();
    dialog.activateWindow();
    // Only ResultAccepted gives true; every other result counts as a no.
    return dialog.exec() == ResultAccepted;
}

// Passing an empty function brings the dialog back.
void Confirm_Widget::setHandler(Handler h)
{
    handler() = std::move(h);
}
