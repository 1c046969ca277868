#pragma once

#include "DeviceUserRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Replaces a device's factory-default password in its first user account: reads the account
// list (parameter 505), writes the new password into the first record and sends every record
// back, without the list's header.
class KVDefaultPasswordChange
{
public:
    enum { MaxPasswordLength = 6, UnstorableTextId = 4480, TooLongTextId = 5373 };

    // The device keeps a password as single bytes, and the login sends it as UTF-8: only
    // printable ASCII reaches both the same, so only that is stored exactly as it was sent.
    static bool deviceCanStore(const QString &password);

    // 0 when the entries may be sent, else the text id of the refusal: 865 empty, 4480 a
    // character the device cannot store, 5373 longer than the device keeps (its words take
    // the limit for %1), 866 the factory-default password, 864 the confirmation differs.
    static int check(const QString &password, const QString &confirm);

    // True when the device took the new password. Fails, sending nothing, without a handle or
    // with a password the device cannot store; fails when the query fails, when the device
    // reports no account or when the write fails. A password longer than the device keeps is
    // never sent cut.
    bool apply(void *handle, const QString &password, const QString &confirm);

    // The records of the last query, as read and then changed.
    const QList<DeviceUserRecord> &records() const { return m_records; }
    const QByteArray &header() const { return m_header; }

private:
    static void onHeader(const void *data, void *user);
    static void onRecord(const void *data, void *user);

    QList<DeviceUserRecord> m_records;
    QByteArray m_header;
};
