/*
 * Joins two child pages into one that the frame queries, saves and tests as a unit. The
 * constructor makes only the e-mail child; initControls hands it the device data, then decides
 * whether a schedule child exists and which class provides it. From then on a null m_pSchedule
 * means there is nothing to switch to, and each query or save takes its single-page path. Test
 * requests go straight to the e-mail child.
 */
#include "Email_And_EmailSchedulePage.h"

#include "EmailPage.h"
#include "EmailSchedulePage.h"
#include "PageChannels.h"
#include "PageProtocol.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A local static is created on first use, so a factory can be installed at any point of start-up.
// Both the setter and initControls reach the same object through this reference.
Email_And_EmailSchedulePage::NvrScheduleFactory &nvrFactory()
{
    static Email_And_EmailSchedulePage::NvrScheduleFactory factory;
    return factory;
}

} // namespace

// Has to run before a page's initControls, the one place that asks for the factory; pages already
// built do not change. An empty function counts as none installed.
void Email_And_EmailSchedulePage::setNvrScheduleFactory(NvrScheduleFactory factory)
{
    nvrFactory() = std::move(factory);
}

Email_And_EmailSchedulePage::Email_And_EmailSchedulePage(QWidget *parent)
    : ParamDlg(parent)
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pEmail = new EmailPage(this);
}

// The order matters: a child's initControls reads the device info and channel count to fill its
// lists, so the setters come first. The login handle is needed by its later queries.
void Email_And_EmailSchedulePage::bindChild(ParamDlg *child)
{
    child->setLoginHandle(m_loginHandle);
    child->setChannelCount(m_channelCount);
    child->setDeviceInfo(m_pDeviceInfo);
    child->initControls();
}

void Email_And_EmailSchedulePage::initControls()
{
    m_pInfo->hide();
    bindChild(m_pEmail);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pEmail);
    // Asked only after the e-mail child is bound, as the flag starts out false.
    if (m_pEmail->scheduleAvailable()) {
        QAbstractButton *returnButton = nullptr;
        if (m_modelByte == 2 || m_deviceType == 3) {
            // An empty factory tests false, which leaves m_pSchedule null and leads to the branch
            // that hides the schedule button. A factory that returns no page ends there too.
            if (const NvrScheduleFactory &make = nvrFactory()) {
                const int alarmInputs = m_pDeviceInfo ? m_pDeviceInfo->facts().alarmInCount : 0;
                const ScheduleChild child = make(this, 1, alarmInputs, m_pDeviceInfo,
                                                 m_modelByte);
                m_pSchedule = child.page;
                returnButton = child.returnButton;
                if (returnButton)
                    returnButton->show();
            }
        } else {
            auto *schedule = new EmailSchedulePage(this);
            m_pSchedule = schedule;
            returnButton = schedule->returnButton();
        }
        if (m_pSchedule) {
            bindChild(m_pSchedule);
            layout->addWidget(m_pSchedule);
            m_pSchedule->hide();
            // Both buttons use the same slot, which works out the direction from the page that is
            // hidden. The schedule page therefore has to start hidden.
            connect(m_pEmail->scheduleButton(), &QPushButton::clicked, this,
                    &Email_And_EmailSchedulePage::emailPageSwitchEmailSchedule);
            if (returnButton) {
                connect(returnButton, &QAbstractButton::clicked, this,
                        &Email_And_EmailSchedulePage::emailPageSwitchEmailSchedule);
            }
        } else {
            // No schedule page to switch to (its library is not part of the client).
            m_pEmail->scheduleButton()->hide();
        }
    }
    m_pEmail->show();
}

// Connected only when a schedule page exists, so m_pSchedule needs no check here. The visited flag
// is never reset and later lets setParam send the schedule. isHidden looks at the child's own
// state, so it works even while the container is not visible.
void Email_And_EmailSchedulePage::emailPageSwitchEmailSchedule()
{
    m_scheduleVisited = true;
    if (m_pEmail->isHidden()) {
        m_pSchedule->hide();
        m_pEmail->show();
    } else {
        m_pEmail->hide();
        m_pSchedule->show();
    }
}

int Email_And_EmailSchedulePage::queryParam()
{
    if (m_pSchedule) {
        // Both children are queried before either result is looked at, so a failing schedule does
        // not keep the e-mail page from loading. With two pages any failure becomes 1; alone, the
        // e-mail page's own code is returned.
        const int schedule = m_pSchedule->queryParam();
        const int email = m_pEmail->queryParam();
        if (schedule != 0 || email != 0)
            return 1;
    } else if (const int email = m_pEmail->queryParam()) {
        return email;
    }
    RemoteConfig::setPageReady(true);
    return 0;
}

int Email_And_EmailSchedulePage::queryDefaultParam()
{
    int result = 0;
    if (m_pSchedule) {
        const int schedule = m_pSchedule->queryDefaultParam();
        const int email = m_pEmail->queryDefaultParam();
        result = schedule == 0 && email == 0 ? 0 : 1;
        if (result == 0)
            RemoteConfig::setPageReady(true);
        // Posted whatever the result, because one page may hold defaults even though the other
        // failed. The single-page path below posts on success only.
        PageChannels::postModified(this);
        return result;
    }
    result = m_pEmail->queryDefaultParam();
    if (result == 0) {
        RemoteConfig::setPageReady(true);
        PageChannels::postModified(this);
    }
    return result;
}

int Email_And_EmailSchedulePage::setParam()
{
    // Both pages' fields are checked before either sends.
    if (!checkEdits())
        return SaveRefused;
    // A schedule that was never opened is not sent. Once it has been, it is sent even if the
    // e-mail save failed, and either failure gives 1.
    const int email = m_pEmail->setParam();
    if (!m_pSchedule || !m_scheduleVisited)
        return email;
    const int schedule = m_pSchedule->setParam();
    return email != 0 || schedule != 0 ? 1 : 0;
}

// This and the three methods below answer for the e-mail test alone. Another kind gets a null
// pointer, or 1 from startRemoteTest. The returned objects remain owned by the e-mail page.
QAbstractButton *Email_And_EmailSchedulePage::testButton(RemoteTestKind kind) const
{
    return kind == RemoteTestKind::Email ? m_pEmail->testButton() : nullptr;
}

int Email_And_EmailSchedulePage::startRemoteTest(RemoteTestKind kind)
{
    return kind == RemoteTestKind::Email ? m_pEmail->OnBtnEMailTest() : 1;
}

RemoteTestState *Email_And_EmailSchedulePage::remoteTestState(RemoteTestKind kind)
{
    return kind == RemoteTestKind::Email ? m_pEmail->testState() : nullptr;
}

QWidget *Email_And_EmailSchedulePage::remoteTestPage(RemoteTestKind kind)
{
    return kind == RemoteTestKind::Email ? m_pEmail : nullptr;
}
