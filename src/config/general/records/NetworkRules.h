#pragma once

#include "NetworkRecord.h"
#include "RemoteDeviceInfo.h"

#include <QStringList>
#include <QVector>

#include <array>

// The network page's rules as pure functions of the device facts, the edition and the row
// texts: which IP modes are offered, which of the sixteen setting rows each mode shows and
// enables, how addresses are shown and read back, and what Save refuses.
namespace NetworkRules {

enum Row {
    MediaPort = 0, WebPort = 1, Extra = 2, PppoeUser = 3, PppoePassword = 4, Mode3Text1 = 5,
    Mode3Text2 = 6, Mode3User = 7, Mode3Password = 8, Ip = 9, Mask = 10, Gateway = 11,
    Dns1 = 12, Dns2 = 13, Switch1 = 14, Switch2 = 15, RowCount = 16
};
using RowTable = std::array<bool, RowCount>;

struct Editions
{
    bool castrow = false;
    bool brenlow = false;
    bool mordane = false;
    bool stellwick = false;
    bool havisk = false;
};

// What the set-up decides once per page.
struct Setup
{
    RowTable a = {};          // modes 0 and 2
    RowTable b = {};          // mode 1
    RowTable c = {};          // mode 3
    bool extraRowShown = false;
    QVector<int> modes;       // the IP-mode list, as mode values in list order
    bool mode3Offered = false;
};

bool mode3Offered(const DeviceFacts &facts, const Editions &editions);
// `deviceType` is the page's own (6 kept).
Setup setup(const DeviceFacts &facts, int deviceType, const Editions &editions);

// Rows 0..13 for a mode from its table; false for a mode with no table (rows unchanged).
bool rowsForMode(const Setup &setup, int mode, RowTable *visible);

// Whether a row is editable in a mode: rows 9-12 by mode, every other row unchanged.
enum class Enable { Keep, On, Off };
Enable enableForMode(int mode, int row);

// Castrow's list is positional: position 0 is DHCP, position p the mode p + 1.
int castrowPosition(int mode);
int castrowMode(int position);

QString addressText(const NetworkSettings::Address &address);
// Splits at each "." (empty parts read 0); parts beyond the fourth are ignored. Values are
// kept whole so that a group above 255 can be refused.
std::array<int, 4> addressGroups(const QString &text);

struct Refusal
{
    int messageId = 0;   // 0: the save may go on
    int row = -1;        // for the out-of-range message, the row whose label it names
};
enum { OutOfRangeText = 2700 };
// `texts` holds the rows' texts (16 entries; switches unused); `checked` which rows are shown
// and editable. The "no address" check (0.0.0.0, 255.255.255.255) applies in static mode only.
Refusal checkSave(int mode, const QStringList &texts, const RowTable &checked);

} // namespace NetworkRules
