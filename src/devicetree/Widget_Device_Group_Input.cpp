#include "Widget_Device_Group_Input.h"

#include "Dialog_Base.h"
#include "LanguageTable.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

Widget_Device_Group_Input::Widget_Device_Group_Input(const QString &initial, QWidget *parent)
    : Widget_DialogBase(parent)
{
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    auto *label = new QLabel(getText(976), this);
    label->setObjectName(QStringLiteral("Namelabel"));
    m_pEdit = new QLineEdit(initial, this);
    row->addWidget(label);
    row->addWidget(m_pEdit);
    layout->addLayout(row);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_pBtnYes = new QPushButton(getText(1498), this);
    m_pBtnCancel = new QPushButton(getText(1496), this);
    m_pBtnYes->setObjectName(QStringLiteral("pushbutton"));
    m_pBtnCancel->setObjectName(QStringLiteral("pushbutton"));
    buttons->addWidget(m_pBtnYes);
    buttons->addWidget(m_pBtnCancel);
    layout->addLayout(buttons);
    connect(m_pBtnYes, &QPushButton::clicked, this, &Widget_Device_Group_Input::yesRequest);
    connect(m_pBtnCancel, &QPushButton::clicked, this, &Widget_Device_Group_Input::cancelRequest);
    connect(m_pEdit, &QLineEdit::returnPressed, this, &Widget_Device_Group_Input::yesRequest);
}

void Widget_Device_Group_Input::focusNameEdit()
{
    m_pEdit->setFocus();
}

QString Widget_Device_Group_Input::name() const
{
    return m_pEdit->text();
}

void Widget_Device_Group_Input::yesRequest()
{
    emit doneRequest(ResultAccepted, nullptr);
}

void Widget_Device_Group_Input::cancelRequest()
{
    emit doneRequest(ResultCancelled, nullptr);
}

void Widget_Device_Group_Input::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Enter || event->key() == Qt::Key_Return) {
        yesRequest();
        return;
    }
    Widget_DialogBase::keyPressEvent(event);
}

bool Widget_Device_Group_Input::ask(int titleId, const QString &initial, QString *name)
{
    auto *input = new Widget_Device_Group_Input(initial);
    Dialog_Base dialog(input, getText(titleId));
    dialog.raise();
    dialog.activateWindow();
    input->focusNameEdit();
    if (dialog.exec() != ResultAccepted)
        return false;
    *name = input->name();
    return true;
}
