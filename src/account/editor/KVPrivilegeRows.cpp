/*
 * Maps a row number of the privilege list to its text id and to the bool member it edits, so one
 * list can drive three different rights classes. Rows 0 to 7 index the channel arrays, 8 and 9 the
 * device arrays, and rows from 10 one of two function tables chosen by the level setting. Array
 * order is row order, so flags, texts, the row constants and count() have to be changed together.
 */
#include "KVPrivilegeRows.h"

namespace {
// Entry n here belongs to entry n of kChannelTexts; LiveViewRow (0) and PlaybackRow (4) also rely
// on this order.
bool KVChannelRight::*const kChannelFlags[] = {
    &KVChannelRight::LiveView, &KVChannelRight::PTZControl, &KVChannelRight::Capture,
    &KVChannelRight::Record,   &KVChannelRight::Playback,   &KVChannelRight::DownloadRecord,
    &KVChannelRight::RemoteRecord, &KVChannelRight::LocalPlayBack};
const int kChannelTexts[] = {793, 785, 801, 784, 786, 797, 782, 792};

bool KVDeviceRight::*const kDeviceFlags[] = {&KVDeviceRight::DeviceConfig,
                                             &KVDeviceRight::Dualtalk};
const int kDeviceTexts[] = {799, 779};

struct FunctionRow
{
    int textId;
    bool KVUserBaseRight::*flag;
};
const FunctionRow kFunctionRows[] = {
    {791, &KVUserBaseRight::LogOP},       {796, &KVUserBaseRight::EmapOP},
    {783, &KVUserBaseRight::LocalRecordSchuOP}, {802, &KVUserBaseRight::AlarmConfig},
    {798, &KVUserBaseRight::DeviceOP},    {795, &KVUserBaseRight::GroupOP},
    {2090, &KVUserBaseRight::GetReportOP}};
const FunctionRow kTwoLevelFunctionRows[] = {
    {791, &KVUserBaseRight::LogOP},       {796, &KVUserBaseRight::EmapOP},
    {783, &KVUserBaseRight::LocalRecordSchuOP}, {802, &KVUserBaseRight::AlarmConfig},
    {2090, &KVUserBaseRight::GetReportOP}};

const FunctionRow *functionRow(int row, bool twoLevels)
{
    const int i = row - KVPrivilegeRows::FirstFunctionRow;
    // Row 14 gives i = 4: the report right with two levels, DeviceOP otherwise. Row 15 with two
    // levels would be i = 5, past the five entries, and yields null.
    if (i < 0 || row >= KVPrivilegeRows::count(twoLevels))
        return nullptr;
    return twoLevels ? &kTwoLevelFunctionRows[i] : &kFunctionRows[i];
}
} // namespace

// Does no range check: a negative row counts as a channel row and one past the end as a function
// row. The flag getters return null for both.
int KVPrivilegeRows::kind(int row)
{
    if (row < FirstDeviceRow)
        return ChannelKind;
    if (row < FirstFunctionRow)
        return DeviceKind;
    return FunctionKind;
}

int KVPrivilegeRows::textId(int row, bool twoLevels)
{
    if (row < 0)
        return 0;
    if (row < FirstDeviceRow)
        return kChannelTexts[row];
    if (row < FirstFunctionRow)
        return kDeviceTexts[row - FirstDeviceRow];
    const FunctionRow *f = functionRow(row, twoLevels);
    return f ? f->textId : 0;
}

KVPrivilegeRows::ChannelFlag KVPrivilegeRows::channelFlag(int row)
{
    return row >= 0 && row < FirstDeviceRow ? kChannelFlags[row] : nullptr;
}

KVPrivilegeRows::DeviceFlag KVPrivilegeRows::deviceFlag(int row)
{
    return row >= FirstDeviceRow && row < FirstFunctionRow ? kDeviceFlags[row - FirstDeviceRow]
                                                           : nullptr;
}

KVPrivilegeRows::FunctionFlag KVPrivilegeRows::functionFlag(int row, bool twoLevels)
{
    const FunctionRow *f = functionRow(row, twoLevels);
    return f ? f->flag : nullptr;
}
