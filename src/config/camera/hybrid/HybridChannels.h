#pragma once

#include <QString>

class ParamDlg;

// The channel facts the hybrid recorder pages share: analog channels come first, then the IP
// channels, whose names count again from 1.
namespace HybridChannels {

enum { MaxChannels = 64 };

// The device's analog channel count (0 without a device record).
int analogCount(const ParamDlg *page);
// Text 1487 and the number for an analog channel; for an IP channel `ipPrefix`, text 1487 and
// the number among the IP channels.
QString name(int index, int analogCount, const QString &ipPrefix);

} // namespace HybridChannels
