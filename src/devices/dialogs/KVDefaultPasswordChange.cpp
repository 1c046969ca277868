/*
 * Changes the password of a device's first account by reading the whole account list, editing one
 * record and writing the list back. The query hands its header and records to two static
 * callbacks, which reach the object through the user pointer and collect copies in its members.
 * The form checks run apart from this and yield a text id, while the change itself repeats only
 * the character and length limits.
 */
#include "KVDefaultPasswordChange.h"

#include "KVAdapterRecords.h"
#include "KVDevice.h"
#include "QKVAdapter.h"

#include <cstring>

namespace {
enum { ParamUserAccounts = 505 };

// The text in the field's first seven bytes, zero-padded; the eighth byte stays as read.
void writePasswordField(char *field, const QByteArray &text)
{
    // Seven bytes are cleared and at most six copied, so a zero always ends the text: "abc" leaves
    // three letters and four zeros, and nothing of a longer old password remains.
    std::memset(field, 0, DeviceUserRecord::TextBytes);
    std::memcpy(field, text.constData(),
                size_t(qMin<int>(text.size(), KVDefaultPasswordChange::MaxPasswordLength)));
}
} // namespace

bool KVDefaultPasswordChange::deviceCanStore(const QString &password)
{
    for (const QChar c : password) {
        // Works on UTF-16 units, so a character outside the basic plane is refused at its first
        // surrogate. An empty text passes; check() refuses that one itself.
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    }
    return true;
}

int KVDefaultPasswordChange::check(const QString &password, const QString &confirm)
{
    if (password.isEmpty())
        return 865;
    if (!deviceCanStore(password))
        return UnstorableTextId;
    // Comes after the character test, so seven accented letters give 4480 and not 5373.
    if (password.size() > MaxPasswordLength)
        return TooLongTextId;
    if (password == KVDevice::factoryDefaultPassword())
        return 866;
    if (password != confirm)
        return 864;
    return 0;
}

void KVDefaultPasswordChange::onHeader(const void *data, void *user)
{
    if (!user || !data)
        return;
    auto *self = static_cast<KVDefaultPasswordChange *>(user);
    self->m_header = QByteArray(static_cast<const char *>(data), DeviceUserRecord::HeaderSize);
}

void KVDefaultPasswordChange::onRecord(const void *data, void *user)
{
    if (!user || !data)
        return;
    auto *self = static_cast<KVDefaultPasswordChange *>(user);
    DeviceUserRecord record;
    std::memcpy(&record, data, sizeof(record));
    self->m_records.append(record);
}

bool KVDefaultPasswordChange::apply(void *handle, const QString &password,
                                    const QString &confirm)
{
    // onRecord only appends, so records left from an earlier call would be sent again along with
    // the new ones.
    m_records.clear();
    if (!handle)
        return false;
    // Refused here too, so no caller can send bytes the login would not send.
    if (!deviceCanStore(password) || !deviceCanStore(confirm)
        || password.size() > MaxPasswordLength || confirm.size() > MaxPasswordLength)
        return false;
    ParamQueryRequest query;
    query.paramId = ParamUserAccounts;
    query.selector = nullptr;
    query.headerSize = DeviceUserRecord::HeaderSize;
    query.headerCallback = &KVDefaultPasswordChange::onHeader;
    query.itemSize = DeviceUserRecord::Size;
    query.itemCallback = &KVDefaultPasswordChange::onRecord;
    query.user = this;
    if (QKVAdapterQueryParam(handle, &query) != 0 || m_records.isEmpty())
        return false;
    DeviceUserRecord &first = m_records.first();
    writePasswordField(first.password, password.toLatin1());
    writePasswordField(first.confirm, confirm.toLatin1());
    first.passwordInUse = 1;
    ParamSetRequest set;
    set.paramId = ParamUserAccounts;
    set.header = nullptr;
    // Taken after the edits, because first() may detach a shared list and move its data.
    set.items = m_records.constData();
    set.itemCount = quint32(m_records.size());
    return QKVAdapterSetParam(handle, &set) == 0;
}
