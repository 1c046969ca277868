/*
 * Asks for a new password twice, checks the entries, sends the change to the device and ends the
 * dialog through doneRequest. The form edits a private copy of the device, so the caller's object
 * stays as it was whatever the outcome. On success that copy leaves with the signal and belongs to
 * the receiver; on refusal or cancel it stays here and dies with the widget. The static entry
 * points wrap this in a modal frame, and the outer one also stores the result and tells the
 * operator.
 */
#include "Widget_ChangePwd.h"

#include "Dialog_Base.h"
#include "FieldHint.h"
#include "KVDefaultPasswordChange.h"
#include "KVDevice.h"
#include "KVDevicesModel.h"
#include "KVRegistryNotices.h"
#include "LanguageTable.h"
#include "TypedText.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

Widget_ChangePwd::Widget_ChangePwd(KVDevice *device, QWidget *parent)
    : Widget_DialogBase(device, parent)
{
    m_pWorking = new KVDevice;
    if (device)
        *m_pWorking = *device;
    // Creates the edits and buttons, so it has to run before the connections and object names
    // below use them.
    setupForm();
    connect(m_pBtnOk, &QPushButton::clicked, this, &Widget_ChangePwd::OnModifyPwd);
    connect(m_pBtnCancel, &QPushButton::clicked, this, &Widget_ChangePwd::OnCancel);
    m_pNewPwd->setObjectName(QStringLiteral("lineedit"));
    m_pConfirmPwd->setObjectName(QStringLiteral("lineedit"));
    m_pBtnOk->setObjectName(QStringLiteral("pushbutton"));
    m_pBtnCancel->setObjectName(QStringLiteral("pushbutton"));
}

Widget_ChangePwd::~Widget_ChangePwd()
{
    // Null once the copy was handed over, which makes this delete do nothing; otherwise the copy
    // is still owned here.
    delete m_pWorking;
}

void Widget_ChangePwd::setupForm()
{
    setObjectName(QStringLiteral("Widget_ChangePwd"));
    // Room beside the fields for a refusal's hint, which leaves every row in sight there.
    resize(560, 180);
    setMinimumSize(560, 180);
    auto *layout = new QVBoxLayout(this);
    m_pInfo = new QLabel(getText(868), this);
    m_pInfo->setObjectName(QStringLiteral("m_Lable_Info"));
    m_pInfo->setStyleSheet(QStringLiteral("color:red;"));
    m_pInfo->setAlignment(Qt::AlignCenter);
    m_pInfo->setWordWrap(true);
    layout->addWidget(m_pInfo);
    auto *grid = new QGridLayout;
    m_pNewPwd = new QLineEdit(this);
    m_pConfirmPwd = new QLineEdit(this);
    for (QLineEdit *e : {m_pNewPwd, m_pConfirmPwd}) {
        TypedText::setCharLimit(e, KVDefaultPasswordChange::MaxPasswordLength);
        e->setEchoMode(QLineEdit::Password);
        e->setFixedWidth(195);
    }
    grid->addWidget(new QLabel(getText(867), this), 0, 0);
    grid->addWidget(m_pNewPwd, 0, 1);
    grid->addWidget(new QLabel(getText(869), this), 1, 0);
    grid->addWidget(m_pConfirmPwd, 1, 1);
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_pBtnOk = new QPushButton(getText(1495), this);
    m_pBtnCancel = new QPushButton(getText(1496), this);
    buttons->addWidget(m_pBtnOk);
    buttons->addWidget(m_pBtnCancel);
    layout->addLayout(buttons);
}

void Widget_ChangePwd::focusNewPassword()
{
    m_pNewPwd->setFocus(Qt::OtherFocusReason);
}

bool Widget_ChangePwd::checkPasswords()
{
    // A field that stopped at its limit holds less than was typed: two texts cut to the same
    // characters are not taken as agreeing, nor is either taken for what was meant.
    QLineEdit *cut = TypedText::wasCut(m_pNewPwd) ? m_pNewPwd
                   : TypedText::wasCut(m_pConfirmPwd) ? m_pConfirmPwd : nullptr;
    // The cut test comes first because check() sees only the six characters that were kept and
    // could accept them.
    const int refusal = cut ? int(KVDefaultPasswordChange::TooLongTextId)
                            : KVDefaultPasswordChange::check(m_pNewPwd->text(),
                                                             m_pConfirmPwd->text());
    m_lastErrorTextId = refusal;
    if (refusal == 0)
        return true;
    // A cut field gets the focus itself. Of the other refusals only 864, the differing
    // confirmation, points at the second field.
    QLineEdit *field = cut ? cut : refusal == 864 ? m_pConfirmPwd : m_pNewPwd;
    field->setFocus(Qt::OtherFocusReason);
    QString words = getText(refusal);
    // Only a text with the marker is given the limit; arg() on a text without one makes Qt print a
    // warning.
    if (words.contains(QLatin1String("%1")))
        words = words.arg(int(KVDefaultPasswordChange::MaxPasswordLength));
    FieldHint::show(field, words);
    return false;
}

void Widget_ChangePwd::OnModifyPwd()
{
    // The pointer is null after a successful change, so a second click cannot send the password
    // again or hand over the same object twice.
    if (!m_pWorking || !checkPasswords())
        return;
    // Set before the device has answered, but only on the copy: if the change fails, the copy is
    // deleted with the widget and the password in it is lost too.
    m_pWorking->Password = m_pNewPwd->text();
    KVDefaultPasswordChange change;
    if (!change.apply(m_pWorking->handle(), m_pNewPwd->text(), m_pConfirmPwd->text())) {
        // A failed change also ends as accepted, and the missing object is what tells it apart
        // from a success.
        emit doneRequest(ResultAccepted, nullptr);
        return;
    }
    m_pWorking->m_needChangePassword = 3;
    KVDevice *result = m_pWorking;
    // Cleared before the signal, so the destructor cannot delete an object the receiver now owns.
    m_pWorking = nullptr;
    emit doneRequest(ResultAccepted, result);
}

void Widget_ChangePwd::OnCancel()
{
    emit doneRequest(ResultCancelled, nullptr);
}

KVDevice *Widget_ChangePwd::askForNewPassword(KVDevice *device, int titleId)
{
    if (!device)
        return nullptr;
    auto *content = new Widget_ChangePwd(device);
    Dialog_Base frame(content, getText(titleId));
    frame.raise();
    frame.activateWindow();
    content->focusNewPassword();
    if (frame.exec() != ResultAccepted)
        return nullptr;
    // Read while the frame still exists. After a failed change the result object is null and the
    // cast passes the null on.
    return qobject_cast<KVDevice *>(frame.resultObject());
}

bool Widget_ChangePwd::changeAndStore(KVDevice *device, int titleId, int okTextId,
                                      int failTextId)
{
    if (!device)
        return false;
    KVDevice *changed = askForNewPassword(device, titleId);
    // Null stands for a cancel as well as a failed change, so the operator sees the failure text
    // in both cases.
    if (!changed) {
        KVRegistryNotices::showTextId(failTextId);
        return false;
    }
    KVRegistryNotices::showTextId(okTextId);
    if (KVDevicesModel *registry = KVDevicesModel::current())
        registry->modifyDevice(changed);
    // The copy came with ownership, and this is the only path on which there is one to free.
    delete changed;
    return true;
}
