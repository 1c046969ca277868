/*
 * Loads, shows and saves a three-type week schedule for each channel, leaving the record transfer
 * to WeekSchedulePage. Both query entry points go through query(), which fills the records, picks
 * channel 0 if none is current and enables the page once the read succeeds; setParam() then writes
 * those records back.
 */
#include "NewDVRSchedulePage.h"

#include "NewDVRScheduleFrame.h"
#include "PageChannels.h"
#include "PageProtocol.h"

#include <QComboBox>

NewDVRSchedulePage::NewDVRSchedulePage(QWidget *parent, int unused1, int unused2)
    : WeekSchedulePage(parent, RecordSize, MapOffset)
{
    Q_UNUSED(unused1)
    Q_UNUSED(unused2)
    setCatalogueIndex(CatalogueIndex);
    // Mask 7 is binary 111, which enables the three lanes that the DVR board offers.
    build(new NewDVRScheduleFrame(this, 7), {643, 644, 645}, true);
}

void NewDVRSchedulePage::initControls()
{
    fillChannels();
}

int NewDVRSchedulePage::query(bool defaults)
{
    clearRecords();
    const int result = readRecords(ParamId, nullptr, 0, defaults);
    if (result != 0) {
        // A failed read returns before any channel is shown or the page enabled.
        m_pFrame->setModified(false);
        return result;
    }
    if (m_currentChannel == -1) {
        m_currentChannel = 0;
        channelCombo()->setCurrentIndex(0);
    }
    showChannel(m_currentChannel);
    RemoteConfig::setPageReady(true);
    setEnabled(true);
    return 0;
}

int NewDVRSchedulePage::queryParam()
{
    const int result = query(false);
    m_pFrame->setModified(false);
    return result;
}

int NewDVRSchedulePage::queryDefaultParam()
{
    // Loaded defaults are an edit; the board stays armed as it was (re-armed only on failure).
    const int result = query(true);
    if (result == 0)
        PageChannels::postModified(this);
    return result;
}

int NewDVRSchedulePage::setParam()
{
    const int result = writeRecords(ParamId, nullptr);
    m_pFrame->setModified(false);
    return result;
}
