#pragma once

#include <QString>

class KVDevice;
class KVDevicesModel;

// What the add and modify device dialog reads from its form, and the rules it applies to it:
// the address's ID type, the stored port and the input checks in their fixed order. Plain data,
// so the rules are reached without a form.
class KVDeviceInput
{
public:
    enum Field { NoField, NameField, AddressField, PortField, UserField, PasswordField };

    struct Failure
    {
        Field field = NoField;
        int textId = 0;
        // The words to show where the text's alone do not say it (a range's bounds).
        QString words;
        bool failed() const { return field != NoField; }
        QString message() const;
    };

    // How the address reaches the device: 0 IP address or host name, 1, 3 and 5 to 8 P2P ID
    // kinds told apart by their prefixes, 2 anything else. The address has no blanks.
    static int idTypeOf(const QString &address);
    // Blanks (spaces, tabs) typed before, inside or after an address are not part of it.
    static QString withoutBlanks(const QString &text);

    // The longest device ID (an address without a dot) the form takes, in characters.
    static constexpr int DeviceIdLimit = 64;
    // The reason a device ID is refused by the rule of the client's names (no control,
    // invisible or direction character nor half a character, at most DeviceIdLimit
    // characters): the text id of the ID's own words, 0 when it is taken.
    static int idRefusal(const QString &id);

    // As stored and compared: an IPv4 address in its canonical form ("010.000.000.008" is
    // 10.0.0.8, the address the device answers at), anything else without its blanks.
    QString address() const;
    int idType() const { return idTypeOf(address()); }
    // The port as stored: none for the ID types that carry the port in the ID.
    quint16 port() const;

    // The first check that fails, in the dialog's order; the duplicate checks leave the device
    // with excludeId out. Without a registry the duplicate checks pass.
    Failure check(const KVDevicesModel *registry) const;
    // Writes the checked input into a device; its P2P device ID is always cleared.
    void fill(KVDevice *device) const;

    QString name;
    QString addressText;
    QString portText;
    QString user;
    QString password;
    QString channelText;
    int factoryType = 0;
    bool batchMode = false;
    qint64 excludeId = -1;
};
