/*
 * Keeps an event's payload, the raw pointer into it and its length in step, by setting all three
 * in setPayload().
 */
#include "KVSdkEvent.h"

KVSdkEvent::KVSdkEvent(int type, qint32 code, void* user, const QByteArray& payload,
                       bool nullData)
    : QEvent(QEvent::Type(type)), code(code), user(user)
{
    setPayload(payload, nullData);
}

KVSdkEvent::~KVSdkEvent() = default;

void KVSdkEvent::setPayload(const QByteArray& bytes, bool nullData)
{
    payload = bytes;
    if (nullData) {
        data = nullptr;
        length = 0;
        return;
    }
    // A detached copy keeps `data` stable for the event's whole life.
    payload.detach();
    // An empty payload gives null, so receivers need to test only the pointer.
    data = payload.isEmpty() ? nullptr : payload.constData();
    length = qint32(payload.size());
}
