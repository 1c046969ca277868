#pragma once

#include "ValueRules.h"

#include <QList>
#include <QRegularExpression>
#include <QString>

// The kinds of value an input may follow, by the English words of its label: what an operator
// reading the label expects the input to take. Empty where the label names no value of a kind
// (an account, a password, a device ID). The walks of the pages and dialogs hold each input
// to the rule its label names.
namespace ValueLabels {

inline QList<ValueRules::Kind> kindsByLabel(const QString &label)
{
    using ValueRules::Kind;
    const auto has = [&label](const char *pattern) {
        return label.contains(QRegularExpression(QString::fromLatin1(pattern),
                                                 QRegularExpression::CaseInsensitiveOption));
    };
    if (has("password|user|\\bID\\b|name of|account"))
        return {};
    if (has("subnet mask|netmask"))
        return {Kind::Mask};
    if (has("gateway"))
        return {Kind::Gateway};
    if (has("\\bport\\b"))
        return {Kind::Port};
    if (has("e-mail|sender|receiver"))
        return {Kind::Email};
    if (has("\\bIP\\b|DNS|address"))
        return {Kind::Address, Kind::HostOrAddress, Kind::DeviceAddress, Kind::ServerAddress};
    if (has("server|host|domain"))
        return {Kind::Host, Kind::HostOrAddress, Kind::Address};
    return {};
}

} // namespace ValueLabels
