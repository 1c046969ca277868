#include "Dialog_Base.h"

#include "Dialog_TitleBar.h"
#include "Widget_DialogBase.h"
#include "WindowIcon.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QIcon>
#include <QVBoxLayout>

Dialog_Base::Dialog_Base(QWidget *content, const QString &title, QWidget *parent)
    : QDialog(parent)
{
    // Set once and before any child: setting them later re-parents the dialog, and under the
    // application's style sheet that styles every widget in it again.
    setWindowFlags(frameFlags(true));
    m_pTitleBar = new Dialog_TitleBar;
    m_pContent = content;
    m_pTitleBar->setParent(this);
    if (m_pContent)
        m_pContent->setParent(this);

    setupForm();

    connect(m_pTitleBar, &Dialog_TitleBar::closeRequest, this,
            qOverload<>(&Dialog_Base::closeDialog));
    connect(m_pTitleBar, &Dialog_TitleBar::moveWindowRequest, this, &Dialog_Base::MoveWindow);

    m_pMainLayout->insertWidget(0, m_pTitleBar);
    if (m_pContent)
        m_pContentLayout->addWidget(m_pContent);
    m_pContentLayout->setSpacing(0);
    m_pContentLayout->setContentsMargins(0, 0, 0, 0);
    m_pMainLayout->setSpacing(0);
    // One pixel all round leaves room for the border the style sheet draws.
    m_pMainLayout->setContentsMargins(1, 1, 1, 1);

    auto *fileDialog = qobject_cast<QFileDialog *>(m_pContent);
    if (fileDialog) {
        // Embedded as a child, the chooser must draw itself instead of asking the desktop.
        fileDialog->setOption(QFileDialog::DontUseNativeDialog, true);
        fileDialog->setFixedSize(590, 365);
        fileDialog->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    if (m_pContent) {
        setFixedSize(m_pContent->width(), m_pTitleBar->height() + m_pContent->height());
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    setObjectName(QStringLiteral("dialog_base"));
    setWindowIcon(WindowIcon::icon());

    m_pTitleBar->setTitle(title);
    setWindowTitle(title);

    if (auto *dlgContent = qobject_cast<Widget_DialogBase *>(m_pContent)) {
        connect(dlgContent, &Widget_DialogBase::doneRequest, this, &Dialog_Base::doneResponse);
    }
    if (fileDialog) {
        connect(fileDialog, &QFileDialog::finished, this,
                qOverload<int>(&Dialog_Base::closeDialog));
        fileDialog->setVisible(true);
    }

    m_closeLocked = false;
}

void Dialog_Base::setupForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("Dialog_Base"));
    resize(400, 300);
    m_pMainLayout = new QVBoxLayout(this);
    m_pMainLayout->setObjectName(QStringLiteral("m_pMainLayout"));
    m_pMainLayout->setSpacing(0);
    m_pMainLayout->setContentsMargins(0, 0, 0, 0);
    m_pMainLayout->setSizeConstraint(QLayout::SetFixedSize);
    m_pContentLayout = new QVBoxLayout;
    m_pContentLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_pContentLayout->setSpacing(0);
    m_pContentLayout->setSizeConstraint(QLayout::SetMinimumSize);
    const QMargins def = m_pContentLayout->contentsMargins();
    m_pContentLayout->setContentsMargins(4, def.top(), 4, 4);
    m_pMainLayout->addLayout(m_pContentLayout);
    setWindowTitle(QCoreApplication::translate("Dialog_Base", "Dialog"));
    QMetaObject::connectSlotsByName(this);
}

Qt::WindowFlags Dialog_Base::frameFlags(bool staysOnTop)
{
    // No X11 bypass hint: under a real window manager it would steal focus handling and keys.
    Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint;
    if (staysOnTop)
        flags |= Qt::WindowStaysOnTopHint;
    return flags;
}

void Dialog_Base::setStaysOnTop(bool on)
{
    setWindowFlags(frameFlags(on));
}

void Dialog_Base::setCloseButtonVisible(bool visible)
{
    m_pTitleBar->setCloseButtonVisible(visible);
}

void Dialog_Base::setCloseLocked(bool locked)
{
    m_closeLocked = locked;
}

void Dialog_Base::closeDialog()
{
    emit sendCloseReq();
    done(ResultCancelled);
}

void Dialog_Base::closeDialog(int r)
{
    emit sendCloseReq();
    done(r);
}

void Dialog_Base::MoveWindow(QPoint offset)
{
    move(pos() + offset);
}

void Dialog_Base::doneResponse(ResultType r, QObject *out)
{
    if (r == ResultAccepted)
        m_pResult = out;
    emit sendCloseReq();
    done(r);
}

void Dialog_Base::reject()
{
    // Escape lands here; a locked dialog (the lock screen) can only be ended by its content.
    if (m_closeLocked)
        return;
    closeDialog();
}

void Dialog_Base::closeEvent(QCloseEvent *event)
{
    if (m_closeLocked) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
