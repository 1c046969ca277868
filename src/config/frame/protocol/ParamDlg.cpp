#include "ParamDlg.h"

#include "PageProtocol.h"

#include <QLabel>

ParamDlg::ParamDlg(QWidget *parent)
    : Widget_DialogBase(parent)
{
    hide();
    m_pInfo = new QLabel(this);
    m_pInfo->setObjectName(QStringLiteral("info"));
    m_pInfo->setFixedSize(560, 50);
    m_pInfo->setWordWrap(true);
}

void ParamDlg::setDeviceInfo(const RemoteDeviceInfo *record)
{
    m_pDeviceInfo = record;
    if (!record)
        return;
    const DeviceFacts facts = record->facts();
    m_deviceType = facts.rawType;
    m_modelByte = facts.modelByte;
    m_makerCamera = facts.makerCamera() ? 1 : 0;
}

bool ParamDlg::isDeviceConfigurable() const
{
    return m_pDeviceInfo && m_pDeviceInfo->facts().configurable;
}

bool ParamDlg::hasDeviceUserFlag() const
{
    return m_pDeviceInfo && m_pDeviceInfo->facts().userFlag != 0;
}

QString ParamDlg::titleOf(const QString &infoText)
{
    const int colon = infoText.indexOf(QLatin1Char(':'));
    return colon < 0 ? infoText : infoText.left(colon);
}

QString ParamDlg::title() const
{
    return titleOf(m_pInfo->text());
}

void ParamDlg::customEvent(QEvent *event)
{
    if (event->type() == QEvent::Type(RemoteConfig::PageModifiedEventType))
        markModified();
    else
        Widget_DialogBase::customEvent(event);
}

void ParamDlg::markModified()
{
    RemoteConfig::setPageModified(m_catalogueIndex, true);
    RemoteConfig::notifyFrame(this);
}
