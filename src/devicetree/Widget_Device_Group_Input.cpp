/*
 * Asks for one line of text in a modal dialog. The static ask wraps this content in a Dialog_Base
 * and waits in exec; the Yes button and the Return key both lead to yes, which either shows a
 * refusal at the edit and keeps the dialog open, or emits doneRequest with ResultAccepted. Cancel
 * emits ResultCancelled instead. The result of exec decides whether ask copies the text out, so
 * the caller's string stays untouched after a cancel.
 */
#include "Widget_Device_Group_Input.h"

#include "Dialog_Base.h"
#include "FieldHint.h"
#include "KVRegistryNotices.h"
#include "LanguageTable.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

Widget_Device_Group_Input::Widget_Device_Group_Input(const QString &initial, QWidget *parent)
    : Widget_DialogBase(parent)
{
    // Must come first: it creates the controls that the connections and texts below use, and until
    // then their pointers are null.
    setupForm();
    connect(m_pBtnYes, &QPushButton::clicked, this, &Widget_Device_Group_Input::yes);
    connect(m_pBtnCancel, &QPushButton::clicked, this, &Widget_Device_Group_Input::cancel);
    m_pEdit->setText(initial);
    // The style sheet styles the controls by these names.
    m_pEdit->setObjectName(QStringLiteral("lineedit"));
    m_pBtnYes->setObjectName(QStringLiteral("pushbutton"));
    m_pBtnCancel->setObjectName(QStringLiteral("pushbutton"));
    m_pLabel->setText(getText(976));
    m_pBtnYes->setText(getText(1498));
    m_pBtnCancel->setText(getText(1496));
}

void Widget_Device_Group_Input::setupForm()
{
    setObjectName(QStringLiteral("Widget_Device_Group_Input"));
    setFixedSize(315, 125);
    auto *layout = new QVBoxLayout(this);
    // This spacer and the one below the name row share the height left over in the fixed 125
    // pixels.
    layout->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto *row = new QHBoxLayout;
    row->addItem(new QSpacerItem(10, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_pLabel = new QLabel(this);
    m_pLabel->setObjectName(QStringLiteral("Namelabel"));
    // Starts from the label's own font, so that the family changes while size and weight stay.
    QFont font = m_pLabel->font();
    font.setFamily(QStringLiteral("Arial Unicode MS"));
    m_pLabel->setFont(font);
    m_pLabel->setFixedHeight(25);
    row->addWidget(m_pLabel);
    m_pEdit = new QLineEdit(this);
    m_pEdit->setFixedHeight(25);
    m_pEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->addWidget(m_pEdit);
    row->addItem(new QSpacerItem(10, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    layout->addLayout(row);
    layout->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto *buttons = new QHBoxLayout;
    // Takes up the spare width and so pushes both buttons to the right.
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_pBtnYes = new QPushButton(this);
    m_pBtnCancel = new QPushButton(this);
    for (QPushButton *button : {m_pBtnYes, m_pBtnCancel}) {
        // Return is this content's (it passes the key on): the frame must not click a button
        // for it a second time.
        button->setAutoDefault(false);
        button->setFixedWidth(75);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
}

void Widget_Device_Group_Input::focusNameEdit()
{
    m_pEdit->setFocus(Qt::OtherFocusReason);
}

QString Widget_Device_Group_Input::name() const
{
    return m_pEdit->text();
}

void Widget_Device_Group_Input::yes()
{
    // A name the opener cannot take is refused here, so the operator can type another.
    const QString refusal = KVRegistryNotices::nameRefusal(name());
    if (!refusal.isEmpty()) {
        FieldHint::show(m_pEdit, refusal);
        // With the whole text selected, the next typing replaces the refused name. No doneRequest
        // is emitted on this path.
        m_pEdit->setFocus(Qt::OtherFocusReason);
        m_pEdit->selectAll();
        return;
    }
    emit doneRequest(ResultAccepted, nullptr);
}

void Widget_Device_Group_Input::cancel()
{
    emit doneRequest(ResultCancelled, nullptr);
}

void Widget_Device_Group_Input::keyPressEvent(QKeyEvent *event)
{
    // The line edit passes Return on to its parent, so this is the one place that takes it.
    if (event->key() == Qt::Key_Enter || event->key() == Qt::Key_Return)
        yes();
    // Runs for every key, also after yes has refused a name or ended the dialog.
    event->ignore();
}

bool Widget_Device_Group_Input::ask(int titleId, const QString &initial, QString *name)
{
    // The content is read again after exec returns, so it must not be deleted when the dialog
    // closes.
    auto *input = new Widget_Device_Group_Input(initial);
    Dialog_Base dialog(input, getText(titleId));
    dialog.raise();
    dialog.activateWindow();
    // Set before exec starts its loop, so the operator can type without clicking into the edit.
    input->focusNameEdit();
    if (dialog.exec() != ResultAccepted)
        return false;
    *name = input->name();
    return true;
}
