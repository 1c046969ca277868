/*
 * Maps a DDNS provider number to its fixed label and its rules, and looks up domain suffixes in
 * the installation values by key.
 */
#include "DdnsProviders.h"

#include "InstallationValues.h"

namespace DdnsProviders {

QString label(int provider)
{
    // The position is the provider number, so the order must not change: position 18 has to match
    // IdLinkProvider and 23 HaviskProvider.
    static const char *const labels[Count] = {
        "Pontavi",    "Norbek",      "SystemPort", "3322",       "DYNDNS",     "EASTERNDNS",
        "LINKDNS",    "STELLWICK",   "CASTROWDDNS", "NETREACH",  "MORDANEDNS", "Qorvin",
        "NO-IP",      "FREEDNS",     "CHANGEIP",   "DNSEXIT",    "HOSTPOINT",  "GRELMDVR",
        "IDLINK",     "Hollivane",   "KESSRADDNS", "PARTNERDNS", "BRENLOW",    "HAVISKDDNS",
        "Sallivar",   "REACHDNS",    "VIEWDNS",    "Ovidra",     "ROUTEDNS",   "Tesk",
        "GATEDNS"};
    return provider >= 0 && provider < Count ? QString::fromLatin1(labels[provider]) : QString();
}

bool usesDeviceId(int provider)
{
    return provider == IdLinkProvider || provider == HaviskProvider;
}

bool hasSuffix(int provider)
{
    return provider == 7 || provider == 8 || provider == 17 || provider == 21 || provider == 22;
}

QString suffix(int provider)
{
    // Provider 7 reads the key ddns_suffix_7; a provider without a suffix, such as 6, causes no
    // lookup.
    return hasSuffix(provider)
        ? InstallationValues::value(QStringLiteral("ddns_suffix_%1").arg(provider))
        : QString();
}

QString editionSuffix()
{
    return InstallationValues::value(QStringLiteral("ddns_edition_suffix"));
}

} // namespace DdnsProviders
