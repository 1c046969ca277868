/*
 * Turns dates, channels, record types and speed states into the values that remote playback sends
 * or shows. Both request fillers build on sdkDateTime() and end their range at 23:59:59. The
 * window's speed functions reuse the page's step tables and drop the fast-step flag, so a change
 * to pageFast() or pageSlow() reaches both. The functions keep no state between calls.
 */
#include "PlaybackCodes.h"

#include "KVConfig.h"
#include "KVDevice.h"

#include <cstring>

namespace PlaybackCodes {

SdkDateTime sdkDateTime(const QDate &date, const QTime &time)
{
    SdkDateTime t;
    // Zeroes the whole record, so that anything in it not assigned below, padding included, has a
    // defined value.
    std::memset(&t, 0, sizeof t);
    t.year = quint16(date.year());
    t.month = quint8(date.month());
    t.day = quint8(date.day());
    t.hour = quint8(time.hour());
    t.minute = quint8(time.minute());
    t.second = quint8(time.second());
    return t;
}

RecordTimeSpan spanToEndOfDay(const QDate &day, const QTime &from)
{
    RecordTimeSpan span;
    span.start = sdkDateTime(day, from);
    span.end = sdkDateTime(day, QTime(23, 59, 59));
    return span;
}

bool fillMonthRequest(RecordQueryRequest *request, int channel, const QDate &month,
                      QObject *receiver)
{
    *request = RecordQueryRequest();
    // Checked after the reset, so a refused call leaves an empty request rather than an old one.
    if (channel < 0 || channel >= 128 || !month.isValid())
        return false;
    const QDate first(month.year(), month.month(), 1);
    request->searchType = MonthSearch;
    // One bit per channel: 0 to 31 in channel, later ones in channelMasks. Channel 40 gives index
    // 40 / 32 - 1 = 0 and bit 40 % 32 = 8.
    if (channel < 32)
        request->channel = 1u << channel;
    else
        request->channelMasks[channel / 32 - 1] = 1u << (channel % 32);
    request->from = sdkDateTime(first, QTime(0, 0, 0));
    // In February of a leap year the 1st plus 28 days gives the 29th, the last day.
    request->to = sdkDateTime(first.addDays(first.daysInMonth() - 1), QTime(23, 59, 59));
    request->typeMask = -1;
    request->receiver = receiver;
    request->user = receiver;
    return true;
}

void fillDayRequest(RecordQueryRequest *request, int channel, const QDate &day, int typeMask,
                    QObject *receiver)
{
    *request = RecordQueryRequest();
    request->searchType = DaySearch;
    // Carries the channel number itself, where the month request carries a bit.
    request->channel = quint32(channel);
    request->from = sdkDateTime(day, QTime(0, 0, 0));
    request->to = sdkDateTime(day, QTime(23, 59, 59));
    request->typeMask = typeMask;
    request->receiver = receiver;
    request->user = receiver;
}

QRgb barColour(int recordType)
{
    switch (recordType) {
    case -1:
        return 0xff10aa10;
    case 2:
        return 0xffff0000;
    case 4:
        return 0xffffff00;
    case 8:
        return 0xff0081c7;
    case 16:
    case 32:
    case 64:
    case 112:
        return 0xff0066b2;
    case 256:
        return 0xffb10000;
    default:
        return 0xff00ff00;
    }
}

// A type without a case ranks lowest: 256 (5) is drawn over 16 (4), and -1 or 112 (1) lies under
// both.
int barPriority(int recordType)
{
    switch (recordType) {
    case 2:
        return 8;
    case 4:
        return 7;
    case 8:
        return 6;
    case 256:
        return 5;
    case 16:
        return 4;
    case 32:
        return 3;
    case 64:
        return 2;
    default:
        return 1;
    }
}

// One step faster. The slow states rise with slowness (4 is 1/2, 7 is 1/16), so faster means minus
// one there and plus one from Fast2 on. Slow2 goes straight to Fast2 without passing Normal.
// Fast16, Fast32 and Stopped stay as they are.
SpeedStep pageFast(int state)
{
    switch (state) {
    case Normal:
    case Paused:
    case SingleFrame:
    case Slow2:
        return {Fast2, false};
    case 5:
    case 6:
        return {state - 1, false};
    case Slow16:
        return {6, false};
    case Fast2:
    case 17:
    case Fast8:
        return {state + 1, true};
    default:
        return {state, false};
    }
}

// The mirror of pageFast(): Fast2 drops straight to Slow2, Slow16 is the floor, and Fast32 and
// Stopped stay.
SpeedStep pageSlow(int state)
{
    switch (state) {
    case Normal:
    case Paused:
    case SingleFrame:
        return {Slow2, false};
    case Slow2:
        return {5, false};
    case 5:
    case 6:
        return {state + 1, false};
    case Fast2:
        return {Slow2, false};
    case 17:
    case Fast8:
    case Fast16:
        return {state - 1, true};
    default:
        return {state, false};
    }
}

int pageModeExtra(int state, int playOption, bool fastStep)
{
    if (state < Fast2 || state > Fast8)
        return 0;
    if (playOption == 2)
        return 2000;
    // Option 1 needs the fast-step flag: 17 reached from Fast2 gives 1000, while Fast2 reached
    // from Normal gives 0.
    if (playOption == 1 && fastStep)
        return 1000;
    return 0;
}

int windowFast(int state)
{
    return pageFast(state).state;
}

int windowSlow(int state)
{
    return pageSlow(state).state;
}

bool windowFastControl(int state, int playOption)
{
    return playOption != 0 && state >= Fast2 && state <= Fast8;
}

int windowModeExtra(int state, int playOption)
{
    if (!windowFastControl(state, playOption))
        return 0;
    // Unlike pageModeExtra(), option 1 gives 1000 here however the state was reached.
    return playOption == 1 ? 1000 : playOption == 2 ? 2000 : 0;
}

QString speedLabel(int state)
{
    switch (state) {
    case 4:
        return QStringLiteral("1/2");
    case 5:
        return QStringLiteral("1/4");
    case 6:
        return QStringLiteral("1/8");
    case 7:
        return QStringLiteral("1/16");
    case 16:
        return QStringLiteral("x 2");
    case 17:
        return QStringLiteral("x 4");
    case 18:
        return QStringLiteral("x 8");
    case 19:
        return QStringLiteral("x 16");
    case 20:
        return QStringLiteral("x 32");
    default:
        return QString();
    }
}

bool isReachable(const KVDevice *device)
{
    if (!device)
        return false;
    return device->status() == KVDevice::LoggedIn
           || (device->deviceKind() == 3 && device->hasChannelStatus());
}

QList<FileTypeItem> fileTypeItems(const KVConfig *config, int *selected)
{
    auto text = [](int id, int mask) { return FileTypeItem{id, QString(), mask}; };
    auto literal = [](const char *s, int mask) {
        return FileTypeItem{0, QString::fromLatin1(s), mask};
    };
    QList<FileTypeItem> items;
    int first = 0;
    if (config && config->isStellwick()) {
        items = {literal("Normal", 1), text(1087, 2), text(1098, 4), literal("IO", 8),
                 text(1085, -1)};
        first = 4;
    } else if (config && (config->isBrenlow() || config->isGeneric())) {
        items = {text(1086, 1), text(1097, 8), text(1098, 4), text(1087, 2), text(1085, -1)};
    } else if (config && config->isMordane()) {
        items = {text(1085, -1), text(1086, 1), text(1087, 2), text(1098, 4),
                 literal("Sensor", 256)};
    } else {
        items = {text(1086, 1), text(1087, 2), text(1085, -1)};
    }
    // Appended at the end, so the positions of the earlier items stay; 112 is 16 + 32 + 64, the
    // three masks before it together.
    if (config && config->isFellspar())
        items << text(1088, 16) << text(1089, 32) << text(1090, 64) << text(1091, 112);
    // A first search shows every recording of the day: a single type (most lists start with
    // the normal recordings) hid the alarm recordings from operators who never changed it.
    for (int i = 0; i < items.size(); ++i) {
        // Each edition's list holds an item with mask -1, so this search decides the result: masks
        // 1, 2, -1 select index 2.
        if (items.at(i).mask == -1) {
            first = i;
            break;
        }
    }
    if (selected)
        *selected = first;
    return items;
}

} // namespace PlaybackCodes
