/*
 * Edits per-channel week schedules in one of two modes that differ in parameter number, record
 * layout, type mask and button texts. The constructor works out the mask before building the
 * board, and initControls() later adjusts the buttons from the page's device record. query() fills
 * the records that the board edits in place, and setParam() writes them back. In e-mail mode the
 * type 2 bits also travel in a header: loading spreads them over the channels, a channel change
 * copies them from the current channel, and saving rebuilds the header from it.
 */
#include "NewNVRSchedulePage.h"

#include "KVConfig.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "NewNvrScheduleFrame.h"
#include "PageChannels.h"
#include "PageProtocol.h"

#include <QComboBox>
#include <QRadioButton>
#include <QSignalBlocker>

#include <cstring>

namespace {

bool alarmInputsInRange(int alarmInputs)
{
    return alarmInputs >= 1 && alarmInputs <= 16;
}

DeviceFacts factsOf(const RemoteDeviceInfo *record)
{
    // A null record yields default facts, so the device checks need no null test of their own.
    return record ? record->facts() : DeviceFacts();
}

bool analyticsBit(const DeviceFacts &facts)
{
    return (facts.byte230 & 0x40) != 0;
}

bool stellwick()
{
    KVConfig *config = Model_ServiceLocator::getConfig();
    return config && config->isStellwick();
}

} // namespace

NewNVRSchedulePage::NewNVRSchedulePage(QWidget *parent, int mode, int alarmInputs,
                                       const RemoteDeviceInfo *record, quint8 modelByte)
    : WeekSchedulePage(parent, mode == EmailMode ? EmailRecordSize : RecordSize,
                       mode == EmailMode ? EmailMapOffset : RecordMapOffset)
    , m_mode(mode)
    , m_alarmInputs(alarmInputs)
    , m_modelArgument(modelByte)
    , m_header(HeaderSize, '\0')
{
    setCatalogueIndex(mode == EmailMode ? EmailCatalogueIndex : CatalogueIndex);
    const DeviceFacts facts = factsOf(record);
    // The board takes its lanes from this mask when it is constructed, so the mask has to be ready
    // before build().
    m_typeMask = typeMaskFor(mode, alarmInputs, facts, modelByte);
    QVector<int> texts = mode == EmailMode ? QVector<int>{64, 63, 66, 230, 643}
                                           : QVector<int>{1450, 1451, 1452, 230, 643};
    build(new NewNvrScheduleFrame(this, m_typeMask), texts, true);
    if (mode == EmailMode && stellwick())
        typeButton(2)->setText(QStringLiteral("Exception"));
    // Types 3 and 4 start hidden; initControls() shows them once the page's device record proves
    // that the device has them.
    typeButton(3)->hide();
    typeButton(4)->hide();
    // The button hidden here matches the lane that the mask leaves out: type 1 in e-mail mode,
    // type 2 in record mode.
    if (mode == EmailMode)
        typeButton(1)->setVisible(alarmInputsInRange(alarmInputs));
    else
        typeButton(2)->setVisible(alarmInputsInRange(alarmInputs) || isAbilityCamera(facts));
}

bool NewNVRSchedulePage::isAbilityCamera(const DeviceFacts &facts)
{
    return facts.rawType == 4 && analyticsBit(facts);
}

bool NewNVRSchedulePage::servesRecordSchedule(const DeviceFacts &facts)
{
    return facts.frameType() == 3 || facts.modelByte == 2 || facts.makerCamera();
}

// Bit k of the result enables type k. For an ordinary device with 4 alarm inputs both modes give
// 7, types 0 to 2. With 0 or 17 inputs, outside 1 to 16, e-mail mode gives 5 (types 0 and 2) and
// record mode gives 3 (types 0 and 1).
int NewNVRSchedulePage::typeMaskFor(int mode, int alarmInputs, const DeviceFacts &facts,
                                    quint8 modelByte)
{
    const bool inRange = alarmInputsInRange(alarmInputs);
    if (mode == EmailMode) {
        if (inRange && facts.frameType() == 0 && modelByte == 2 && analyticsBit(facts))
            return 15;
        return inRange ? 7 : 5;
    }
    if (isAbilityCamera(facts))
        return 31;
    return inRange ? 7 : 3;
}

void NewNVRSchedulePage::initControls()
{
    fillChannels();
    const DeviceFacts facts = factsOf(m_pDeviceInfo);
    if (m_mode == EmailMode && facts.frameType() == 0 && m_modelArgument == 2
        && analyticsBit(facts))
        typeButton(3)->show();
    if (isAbilityCamera(facts)) {
        typeButton(2)->setText(getText(1488).remove(QLatin1Char('-')));
        typeButton(3)->setText(getText(645));
        typeButton(3)->show();
        typeButton(4)->show();
    }
}

int NewNVRSchedulePage::query(bool defaults)
{
    // An unknown mode is turned away before the loaded records are cleared.
    if (m_mode != RecordMode && m_mode != EmailMode)
        return 1;
    clearRecords();
    int result = 0;
    if (m_mode == RecordMode) {
        result = readRecords(RecordParamId, nullptr, 0, defaults);
        if (result == 0) {
            if (m_currentChannel == -1) {
                m_currentChannel = 0;
                channelCombo()->setCurrentIndex(0);
            }
            showChannel(m_currentChannel);
            RemoteConfig::setPageReady(true);
            setEnabled(true);
        }
    } else {
        // Clearing the header first keeps bytes of an earlier read out of this one.
        m_header.fill('\0');
        result = readRecords(EmailParamId, m_header.data(), HeaderSize, defaults);
        if (result == 0) {
            // The header as read is the baseline that a later save is compared with.
            edits().setRead(EmailParamId, RecordEdits::Header, m_header);
            if (m_currentChannel == -1) {
                // The channel is loaded explicitly below, so the combo must not signal this index
                // change as well.
                const QSignalBlocker blocker(channelCombo());
                channelCombo()->setCurrentIndex(0);
            }
            // The header is spread again over every channel before one is shown.
            m_currentChannel = -1;
            OnComboChannelChanged(channelCombo()->currentIndex());
            setEnabled(true);
        }
    }
    // Loaded defaults differ from what was last saved, so they count as an edit; a failed load
    // does not.
    if (result == 0 && defaults)
        PageChannels::postModified(this);
    m_pFrame->setModified(false);
    return result;
}

int NewNVRSchedulePage::queryParam()
{
    return query(false);
}

int NewNVRSchedulePage::queryDefaultParam()
{
    return query(true);
}

int NewNVRSchedulePage::setParam()
{
    int result = 1;
    if (m_mode == RecordMode) {
        result = writeRecords(RecordParamId, nullptr);
    } else if (m_mode == EmailMode) {
        m_header.fill('\0');
        const quint32 size = HeaderSize;
        // The first four bytes hold the header's own size, 388, and the 336 cell bytes follow from
        // offset 4.
        std::memcpy(m_header.data(), &size, 4);
        if (m_currentChannel == -1)
            m_currentChannel = 0;
        if (const unsigned char *map = weekMap(m_currentChannel)) {
            for (int cell = 0; cell < WeekScheduleBoard::MapSize; ++cell) {
                // The week map packs type 2 as bit value 4, while the header spends a whole byte
                // on each cell. A map cell of 6 (types 1 and 2) gives a header byte of 1, and a
                // cell of 3 leaves it 0.
                if (map[cell] & (1u << EmailType))
                    m_header[HeaderMapOffset + cell] = 1;
            }
        }
        // The header goes back as read unless the operator changed the device-wide type.
        ByteRecord header = ByteRecord::fromBytes(m_header);
        // The header is passed by pointer and kept afterwards only if the write succeeds, so
        // m_header then matches what was sent.
        result = writeRecords(EmailParamId, &header);
        if (result == 0)
            m_header = header.bytes();
    } else {
        return 1;
    }
    m_pFrame->setModified(false);
    return result;
}

void NewNVRSchedulePage::channelChanging(int index)
{
    Q_UNUSED(index)
    if (m_mode != EmailMode)
        return;
    // With no current channel the header is the only source of the type 2 bits; after that the
    // current channel's map is, since drags change that map and not m_header.
    if (m_currentChannel == -1)
        spreadHeader();
    else
        equaliseEmailType(m_currentChannel);
}

void NewNVRSchedulePage::boardEdited(int type)
{
    if (m_mode != EmailMode || type != EmailType)
        return;
    // The type is device-wide: every channel and the header take the change.
    const RecordEdits::Field map = {EmailMapOffset, WeekScheduleBoard::MapSize};
    // Only the map's bytes are marked, so the other fields of each record do not count as edited.
    for (int channel = 0; channel < m_recordCount; ++channel)
        edits().markEdited(EmailParamId, channel, map);
    edits().markEdited(EmailParamId, RecordEdits::Header,
                       {HeaderMapOffset, WeekScheduleBoard::MapSize});
}

void NewNVRSchedulePage::spreadHeader()
{
    const unsigned char bit = 1u << EmailType;
    for (int channel = 0; channel < MaxRecords; ++channel) {
        unsigned char *map = weekMap(channel);
        for (int cell = 0; cell < WeekScheduleBoard::MapSize; ++cell) {
            // Only a header byte of exactly 1 sets the bit; any other value clears it. The cell's
            // other types stay as they are.
            if (m_header.at(HeaderMapOffset + cell) == 1)
                map[cell] |= bit;
            else
                map[cell] &= ~bit;
        }
    }
}

// Copies the type 2 bit of one channel to the rest, cell by cell. With a source cell of 5 and a
// target cell of 10, the target keeps 10 and gains bit value 4, giving 14; the source's type 0 bit
// is not carried over.
void NewNVRSchedulePage::equaliseEmailType(int fromChannel)
{
    const unsigned char bit = 1u << EmailType;
    const unsigned char *from = weekMap(fromChannel);
    if (!from)
        return;
    for (int channel = 0; channel < MaxRecords; ++channel) {
        if (channel == fromChannel)
            continue;
        unsigned char *map = weekMap(channel);
        for (int cell = 0; cell < WeekScheduleBoard::MapSize; ++cell)
            map[cell] = (map[cell] & ~bit) | (from[cell] & bit);
    }
}
