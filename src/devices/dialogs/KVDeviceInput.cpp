#include "KVDeviceInput.h"

#include "KVDevice.h"
#include "KVDevicesModel.h"
#include "LanguageTable.h"
#include "NameRules.h"
#include "ValueInput.h"
#include "ValueRules.h"

int KVDeviceInput::idTypeOf(const QString &address)
{
    if (address.contains(QLatin1Char('.')))
        return 0;
    auto starts = [&address](const char *prefix, Qt::CaseSensitivity cs) {
        return address.startsWith(QLatin1String(prefix), cs);
    };
    if (starts("sn", Qt::CaseSensitive))
        return 1;
    if (starts("ai", Qt::CaseInsensitive))
        return 3;
    if (starts("CHA", Qt::CaseInsensitive) && address.size() <= 19)
        return 5;
    if (starts("KVV", Qt::CaseInsensitive) && address.size() <= 19)
        return 7;
    if (starts("Plqt", Qt::CaseInsensitive) || starts("Mrdn", Qt::CaseInsensitive))
        return 6;
    if (starts("KVHS", Qt::CaseSensitive))
        return 8;
    return 2;
}

QString KVDeviceInput::withoutBlanks(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (!c.isSpace())
            out += c;
    }
    return out;
}

int KVDeviceInput::idRefusal(const QString &id)
{
    // "The device ID holds a control character.", "... an invisible or direction
    // character.", "... half a character.", "The device ID is longer than %1 characters."
    switch (NameRules::refusal(id, DeviceIdLimit)) {
    case NameRules::ControlText:
        return 5545;
    case NameRules::InvisibleText:
        return 5546;
    case NameRules::BrokenText:
        return 5547;
    case NameRules::TooLongText:
        return 5548;
    default:
        return 0;
    }
}

QString KVDeviceInput::address() const
{
    return ValueRules::storedText(ValueRules::Kind::HostOrAddress, withoutBlanks(addressText));
}

quint16 KVDeviceInput::port() const
{
    const int type = idType();
    if (type == 1 || type == 3)
        return 0;
    qint64 value = 0;
    return ValueRules::wholeNumber(portText, 0, ValueRules::PortMaximum, &value) ? quint16(value)
                                                                                 : 0;
}

KVDeviceInput::Failure KVDeviceInput::check(const KVDevicesModel *registry) const
{
    const QString addr = address();
    const int type = idTypeOf(addr);
    if (!batchMode) {
        if (NameRules::stored(name).isEmpty())
            return {NameField, 958};
        if (const int bad = NameRules::refusal(name, NameRules::DeviceNameLimit))
            return {NameField, bad, ValueInput::nameReason(bad, NameRules::DeviceNameLimit)};
        if (addr.isEmpty())
            return {AddressField, 962};
        // An address or host name (a dot in it) is one by the rule every dialog follows:
        // 999.1.1.1 is neither.
        if (type == 0) {
            if (const int refusal = ValueRules::refusal(ValueRules::Kind::HostOrAddress, addr))
                return {AddressField, refusal, {}};
        } else if (const int bad = idRefusal(addr)) {
            // A device ID is kept and sent as typed: the rule of the client's names holds it.
            return {AddressField, bad, ValueInput::nameReason(bad, DeviceIdLimit)};
        }
        if (registry
            && registry->isNameOrDeviceIdTaken(excludeId, NameRules::stored(name), true))
            return {NameField, 959};
        if (registry && registry->isAddressTaken(excludeId, addr, port()))
            return {AddressField, 960};
        if ((type == 0 || type == 2) && portText.isEmpty())
            return {PortField, 963};
    }
    // The port as typed, whole, by the port's rule: a number the field cannot hold is
    // refused, never cut to one.
    if ((type == 0 || type == 2) && !portText.isEmpty() && !ValueRules::isPort(portText))
        return {PortField, ValueRules::PortText, ValueInput::reasonText(ValueRules::PortText)};
    if (user.isEmpty())
        return {UserField, 964};
    // The user and the password go to the device as typed: what its fields cannot keep is
    // refused here, as at every input whose text reaches a device.
    if (const int bad = ValueRules::controlRefusal(user))
        return {UserField, bad, ValueInput::reasonText(bad)};
    if (const int bad = ValueRules::controlRefusal(password))
        return {PasswordField, bad, ValueInput::reasonText(bad)};
    return {};
}

QString KVDeviceInput::Failure::message() const
{
    return words.isEmpty() ? getText(textId) : words;
}

void KVDeviceInput::fill(KVDevice *device) const
{
    device->Name = NameRules::stored(name);
    device->User = user;
    device->Password = password;
    device->ChannelNum = quint32(qMax(0, channelText.toInt()));
    device->Port = port();
    device->DeviceID.clear();
    device->IDType = idType();
    device->Address = address();
    device->m_foundDeviceId = address();
    device->FactoryType = factoryType;
}
