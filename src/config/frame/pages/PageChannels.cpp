#include "PageChannels.h"

#include "VexaLog.h"

#include "LanguageTable.h"
#include "PageProtocol.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QWidget>

namespace PageChannels {

int cappedCount(int channelCount, const char *page)
{
    if (channelCount > MaxChannels) {
        qCDebug(lcConfig) << page << ": the device reports" << channelCount
                          << "channels; the page keeps the first" << int(MaxChannels);
        return MaxChannels;
    }
    return qMax(0, channelCount);
}

ParamSelector selectorFor()
{
    ParamSelector s = {};
    s.size = sizeof(ParamSelector);
    s.mask[0] = 0xFFFFFFFFu;
    s.mask[1] = 0xFFFFFFFFu;
    return s;
}

QString channelText(int channel)
{
    return getText(1487) + QString::number(channel + 1);
}

void postModified(QObject *page)
{
    QCoreApplication::postEvent(page,
                                new QEvent(QEvent::Type(RemoteConfig::PageModifiedEventType)));
}

void placeBelow(QWidget *window, QWidget *button)
{
    if (window && button)
        window->move(button->mapToGlobal(QPoint(0, button->height())));
}

} // namespace PageChannels
