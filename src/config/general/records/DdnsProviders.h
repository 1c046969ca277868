#pragma once

#include <QString>

// The DDNS services a device may offer (bit n of its provider mask: provider n).
namespace DdnsProviders {

enum { Count = 31, IdLinkProvider = 18, HaviskProvider = 23 };

QString label(int provider);
// Providers 18 and 23 know the device by its ID instead of an account.
bool usesDeviceId(int provider);
// Providers 7, 8, 17, 21 and 22 append a fixed domain suffix to the host name.
bool hasSuffix(int provider);
// That suffix (an installation setting), empty for the others.
QString suffix(int provider);
// The suffix of the edition's own service (Castrow, Brenlow, Tyvoll).
QString editionSuffix();

} // namespace DdnsProviders
