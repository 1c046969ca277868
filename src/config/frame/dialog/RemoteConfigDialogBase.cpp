/*
 * Puts the frame under a title bar and leads the ways of closing to the frame's shutDown. The
 * constructor loads the device information first and builds the menu and start widgets only when
 * that worked. The title bar's close and reject() pass through operatorConfirmsClose, while
 * closeUnasked skips the question. shutDown can run more than once for a dialog, since the
 * destructor calls it again.
 */
#include "RemoteConfigDialogBase.h"

#include "Dialog_TitleBar.h"
#include "KVDevice.h"
#include "KVRemovalWatch.h"
#include "LanguageTable.h"
#include "PageQuestion.h"
#include "RemoteSetWidget.h"
#include "WindowIcon.h"

#include <QCloseEvent>
#include <QIcon>
#include <QVBoxLayout>

RemoteConfigDialogBase::RemoteConfigDialogBase(KVDevice *device, QWidget *parent)
    : QDialog(parent)
    , m_pDevice(device)
{
    // Tool | frameless | on top; the window manager is not bypassed, so the dialog still
    // takes keyboard focus and stacks with the client's other windows.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setObjectName(QStringLiteral("dialog_base"));
    setWindowIcon(WindowIcon::icon());
    setModal(true);

    m_pTitleBar = new Dialog_TitleBar(this);
    m_pTitleBar->setTitle(getText(611));
    m_pFrame = new RemoteSetWidget(this);
    m_hasDeviceInfo = m_pFrame->setDevice(device);
    if (m_hasDeviceInfo) {
        m_pFrame->buildMenu();
        const DeviceFacts facts = m_pFrame->deviceRecord().facts();
        // Type 3 and type 0 of hybrid kind 1 take the first branch; type 0 of any other hybrid
        // kind takes the second.
        if (m_pFrame->deviceType() == 3 || (m_pFrame->deviceType() == 0 && facts.hybridKind == 1))
            m_pFrame->stackIPCameraWidgetInit();
        else
            m_pFrame->stackLiveWidgetInit();
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pTitleBar);
    layout->addWidget(m_pFrame);

    if (device) {
        connect(device, &KVDevice::loginSuccessful, m_pFrame,
                &RemoteSetWidget::deviceConnectStatus);
        // Modality blocks only the operator's input: a removal of the device closes it too.
        auto *watch = new KVRemovalWatch(this);
        watch->watchDevice(device);
        connect(watch, &KVRemovalWatch::removing, this, &RemoteConfigDialogBase::closeUnasked);
    }
    connect(m_pTitleBar, &Dialog_TitleBar::closeRequest, this,
            &RemoteConfigDialogBase::doCloseDialog);
    connect(m_pTitleBar, &Dialog_TitleBar::moveWindowRequest, this,
            &RemoteConfigDialogBase::moveWindow);
    // The filter sits on the top-level window, since the parent may be a child widget that gets no
    // close event of its own.
    if (QWidget *top = parent ? parent->window() : nullptr)
        top->installEventFilter(this);
}

RemoteConfigDialogBase::~RemoteConfigDialogBase()
{
    // The frame is a child widget, deleted by the base destructor after this body, so it is still
    // alive here.
    m_pFrame->shutDown();
}

void RemoteConfigDialogBase::moveWindow(QPoint offset)
{
    move(pos() + offset);
}

bool RemoteConfigDialogBase::operatorConfirmsClose()
{
    const QString notice = m_pFrame->closingNotice();
    // Answer 0 is the consent; an empty notice skips the question.
    return notice.isEmpty() || PageQuestion::ask(1631, notice, this) == 0;
}

void RemoteConfigDialogBase::doCloseDialog()
{
    if (!operatorConfirmsClose())
        return;
    // Comes before accept(), which ends the exec() the opener is waiting in.
    m_pFrame->shutDown();
    accept();
}

void RemoteConfigDialogBase::reject()
{
    if (!operatorConfirmsClose())
        return;
    closeUnasked();
}

void RemoteConfigDialogBase::closeUnasked()
{
    m_pFrame->shutDown();
    // The base version is called by name: the override would ask the operator.
    QDialog::reject();
}

void RemoteConfigDialogBase::closeEvent(QCloseEvent *event)
{
    // A spontaneous close comes from the window system. Ignoring it leaves the dialog open with
    // its previews untouched, because shutDown has not run yet.
    if (event->spontaneous() && !operatorConfirmsClose()) {
        event->ignore();
        return;
    }
    m_pFrame->shutDown();
    QDialog::closeEvent(event);
}

bool RemoteConfigDialogBase::eventFilter(QObject *watched, QEvent *event)
{
    // The window that opened the dialog is closing: close the dialog the same way first.
    if (event->type() == QEvent::Close && isVisible())
        closeUnasked();
    // The event is passed on, so the watched window still gets its own close.
    return QDialog::eventFilter(watched, event);
}
