/*
 * Fills the weekly schedule page with one plan per channel. queryParam reads the records, rebuilds
 * the channel list from their count and shows the channel chosen before; setParam writes the
 * records back. Both clear the frame's modified mark, also after a failure.
 */
#include "CapturePlan.h"

#include "LanguageTable.h"
#include "NewDVRScheduleFrame.h"
#include "PageProtocol.h"

#include <QComboBox>
#include <QSignalBlocker>

CapturePlan::CapturePlan(QWidget *parent)
    : WeekSchedulePage(parent, RecordSize, BlockOffset)
{
    setCatalogueIndex(CatalogueIndex);
    build(new NewDVRScheduleFrame(this, 7), {681, 64, 63}, false);
}

QString CapturePlan::channelName(int channel, int analogCount)
{
    // With 4 analog channels, channel 3 gets number 4 and channel 4 becomes IP number 1.
    if (channel < analogCount)
        return getText(1487) + QString::number(channel + 1);
    return getText(527) + QLatin1Char(' ') + getText(1487)
        + QString::number(channel - analogCount + 1);
}

void CapturePlan::initControls()
{
    fillChannels();
}

int CapturePlan::queryParam()
{
    clearRecords();
    const int result = readRecords(ParamId, nullptr, 0, false);
    if (result != 0) {
        m_pFrame->setModified(false);
        return result;
    }
    QComboBox *box = channelCombo();
    int shown = 0;
    {
        // Keeps the index changes made by clearing and refilling from reaching slots while the
        // list is half built.
        const QSignalBlocker blocker(box);
        if (m_currentChannel >= 0) {
            bool ok = false;
            // The channel is taken from the item's data before clear() discards it; an index
            // without data falls back to channel 0.
            const int held = box->itemData(m_currentChannel).toInt(&ok);
            shown = ok ? held : 0;
        }
        box->clear();
        const int analog = m_pDeviceInfo ? m_pDeviceInfo->info.analogCount : 0;
        for (int channel = 0; channel < m_recordCount; ++channel)
            box->addItem(channelName(channel, analog), channel);
        const int item = box->findData(shown);
        box->setCurrentIndex(item >= 0 ? item : 0);
    }
    // With no records the box is empty and this is -1, so the frame gets no data.
    m_currentChannel = box->currentIndex();
    if (m_currentChannel >= 0)
        showChannel(m_currentChannel);
    else
        m_pFrame->setScheduleData(nullptr);
    RemoteConfig::setPageReady(true);
    setEnabled(true);
    m_pFrame->setModified(false);
    return 0;
}

int CapturePlan::setParam()
{
    const int result = writeRecords(ParamId, nullptr);
    m_pFrame->setModified(false);
    return result;
}
