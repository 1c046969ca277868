/*
 * Joins the storage page and the mail page into one settings page of which one child is visible at
 * a time. Device data goes to both children before their controls are set up, and reading covers
 * both. Saving checks the fields of both first, then sends storage, and sends mail only if the
 * operator has switched between the pages. The remote test methods pass each test kind on to the
 * child that owns its button and state.
 */
#include "CloudStorage_And_EmailPage.h"

#include "CloudEmailPage.h"
#include "CloudStoragePage.h"
#include "LineEdit.h"
#include "PageProtocol.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CloudStorage_And_EmailPage::CloudStorage_And_EmailPage(QWidget *parent)
    : ParamDlg(parent)
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pStorage = new CloudStoragePage(this);
    m_pEmail = new CloudEmailPage(this);
    // Outside cloud kind 3 the mail page hides its own receiver, so its test mail takes the
    // address from this field. Both pages are children of this container, which owns them.
    m_pEmail->setStorageReceiver(m_pStorage->receiverEdit());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pStorage);
    layout->addWidget(m_pEmail);
}

void CloudStorage_And_EmailPage::initControls()
{
    m_pInfo->hide();
    for (ParamDlg *child : {static_cast<ParamDlg *>(m_pStorage),
                            static_cast<ParamDlg *>(m_pEmail)}) {
        // The handle, channel count and device information must be set before the child's
        // initControls, which derives the cloud kind and the channel buttons from them.
        child->setLoginHandle(m_loginHandle);
        child->setChannelCount(m_channelCount);
        child->setDeviceInfo(m_pDeviceInfo);
        child->initControls();
    }
    m_pEmail->hide();
    m_pStorage->show();
    // UniqueConnection matters here: a slot connected twice would toggle twice per click and leave
    // the same page showing.
    connect(m_pStorage->emailButton(), &QPushButton::clicked, this,
            &CloudStorage_And_EmailPage::OnBtnClickedButtonEmailAndReturn, Qt::UniqueConnection);
    connect(m_pEmail->backButton(), &QPushButton::clicked, this,
            &CloudStorage_And_EmailPage::OnBtnClickedButtonEmailAndReturn, Qt::UniqueConnection);
}

void CloudStorage_And_EmailPage::OnBtnClickedButtonEmailAndReturn()
{
    // From now on setParam also saves the mail page, even after the operator has gone back to
    // storage.
    m_emailVisited = true;
    // One slot serves both buttons, so the direction comes from the mail page's state. isHidden
    // reports an explicit hide, whether or not the container itself is on screen.
    if (m_pEmail->isHidden()) {
        m_pStorage->hide();
        m_pEmail->show();
    } else {
        m_pEmail->hide();
        m_pStorage->show();
    }
}

int CloudStorage_And_EmailPage::queryParam()
{
    // Both children are read even if the first fails, and a failure of either becomes 1.
    const int storage = m_pStorage->queryParam();
    const int email = m_pEmail->queryParam();
    if (storage != 0 || email != 0)
        return 1;
    RemoteConfig::setPageReady(true);
    return 0;
}

int CloudStorage_And_EmailPage::setParam()
{
    // Both pages' fields are checked before either sends: a refused e-mail port sends nothing.
    if (!checkEdits())
        return SaveRefused;
    // A failed storage save does not stop the mail save, so one record may be stored although the
    // result is 1.
    const int storage = m_pStorage->setParam();
    const int email = m_emailVisited ? m_pEmail->setParam() : 0;
    return storage != 0 || email != 0 ? 1 : 0;
}

QList<RemoteTestKind> CloudStorage_And_EmailPage::remoteTests() const
{
    return {RemoteTestKind::CloudActivate, RemoteTestKind::CloudUpgrade,
            RemoteTestKind::CloudEmail};
}

QAbstractButton *CloudStorage_And_EmailPage::testButton(RemoteTestKind kind) const
{
    switch (kind) {
    case RemoteTestKind::CloudActivate:
        return m_pStorage->activateButton();
    case RemoteTestKind::CloudUpgrade:
        return m_pStorage->upgradeButton();
    case RemoteTestKind::CloudEmail:
        return m_pEmail->testButton();
    default:
        return nullptr;
    }
}

int CloudStorage_And_EmailPage::startRemoteTest(RemoteTestKind kind)
{
    switch (kind) {
    case RemoteTestKind::CloudActivate:
        return m_pStorage->OnBtnCloudStorageTest();
    case RemoteTestKind::CloudUpgrade:
        return m_pStorage->OnBtnUpgradeCloudStorage();
    case RemoteTestKind::CloudEmail:
        return m_pEmail->OnBtnCloudEmailTest();
    default:
        // Kinds that this page does not list in remoteTests start nothing and report 1.
        return 1;
    }
}

RemoteTestState *CloudStorage_And_EmailPage::remoteTestState(RemoteTestKind kind)
{
    switch (kind) {
    case RemoteTestKind::CloudActivate:
    // Activation and upgrade share one state object, so a result of either replaces what the other
    // left there.
    case RemoteTestKind::CloudUpgrade:
        return m_pStorage->testState();
    case RemoteTestKind::CloudEmail:
        return m_pEmail->testState();
    default:
        return nullptr;
    }
}

QWidget *CloudStorage_And_EmailPage::remoteTestPage(RemoteTestKind kind)
{
    // Any kind other than CloudEmail yields the storage page, so this never returns null for an
    // unknown kind as the two lookups above do.
    return kind == RemoteTestKind::CloudEmail ? static_cast<QWidget *>(m_pEmail)
                                              : static_cast<QWidget *>(m_pStorage);
}
