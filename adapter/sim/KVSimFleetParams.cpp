/*
 * Answers the simulated client's parameter calls: reading current or default images, writing them,
 * and fetching found records. The reads check the session, the parameter's shape and any injected
 * fault in readTarget, take a patched copy from imageFor, then deliver it through callbacks or
 * into the caller's buffers. A write edits a copy of the device's image, stores it, and lets
 * applySetEffects carry it over to the clock, channels, flags or other images. Fleet state is
 * touched under m_mutex, while client callbacks and outgoing events wait until it is released.
 */
#include "KVSimFleet.h"
#include "KVSimBytes.h"

#include "KVSdkEvent.h"
#include "QKVAdapter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QTimer>
#include <QtEndian>
#include <QtDebug>

#include <cstring>


using namespace KVSimBytes;

// Parameters
// ---------------------------------------------------------------------------------------

namespace {

// Whether a 36-byte channel selector asks for item `index`. Other selectors (own records,
// the 24-byte form, none) ask for everything.
bool selects(const void* selector, quint32 paramId, int index)
{
    // A missing selector, or one whose leading size word is not that of ParamSelector, filters
    // nothing, so the caller gets every item.
    if (!selector || readU32(selector) != sizeof(ParamSelector))
        return true;
    // With id 508 a first word of 0xFFFF0023 means channel 35 alone. 0xFFFF0005 names a channel
    // below 32, so it is read as an ordinary mask in which bits 0, 2 and 16 to 31 are set.
    const quint32 first = readU32(selector, 4);
    // 508 may name one channel from 32 on as 0xFFFF0000 + ch instead of a mask bit.
    if (paramId == 508 && (first & 0xFFFF0000u) == 0xFFFF0000u && (first & 0xFFFF) >= 32
        && (first & 0xFFFF) < 256)
        return index == int(first & 0xFFFF);
    // Eight mask words follow the size word, which is room for 256 channels. A higher index would
    // read past the selector.
    if (index >= 256)
        return false;
    // Index 40 falls in the second mask word, at byte offset 8, and is tested there as bit 8.
    return readU32(selector, 4 + 4 * (index / 32)) & (1u << (index % 32));
}

bool channelSelected(const KVSimParamShape& shape, const void* selector, int index)
{
    // The selector counts only for per-channel shapes and for 591. For the rest every item passes,
    // whatever the caller put in its mask.
    const bool filtered = shape.perChannel || shape.id == 591;
    return !filtered || selects(selector, shape.id, index);
}

// Maps a flag byte's offset in the image of 521 to the parameters it restores. An offset without a
// group gives an empty list, so the caller's loop does nothing.
QList<quint32> restoreGroup(int flagByte)
{
    switch (flagByte) {
    case 4: return {501, 507, 526, 545, 570, 571, 572, 573, 587};
    case 5: return {503, 519, 520, 585, 598, 599};
    case 6: return {511, 512, 514, 527, 529, 548, 549, 551, 552, 563, 564};
    case 7: return {516, 517, 518, 531, 566, 567, 568, 578, 582};
    case 8: return {508, 509, 510};
    case 9: return {505};
    case 10: return {524, 525, 556, 558, 581, 583, 584, 586, 591, 592, 601, 1003};
    default: return {};
    }
}

} // namespace

// Builds the image a read hands out. It is a copy, so the fields patched below reach the client
// without altering what the device has stored, and they are patched into default images as well.
KVSimParamImage KVSimFleet::imageFor(KVSimDevice* d, quint32 id, bool defaults)
{
    KVSimParamImage img = defaults ? d->defaultImageOf(id) : d->currentImage(id);
    // A web port written by a page or a network change would otherwise lead the client's
    // web request to a real host at the simulated address.
    if (id == 511 && img.header.size() >= 24) {
        qToLittleEndian<quint32>(webPortOf(d), img.header.data() + 20);
    }
    // The time in 524 is made afresh on each read from the device's clock; the stored bytes would
    // go stale. The year is a 16-bit count from 2000 at bytes 8 and 9, so 2024 is written as 24.
    if (id == 524 && img.header.size() >= 16) {
        int f[6];
        dateFields(d->nowUs(), f);
        const quint16 year = quint16(f[0] - 2000);
        std::memcpy(img.header.data() + 8, &year, 2);
        // The remaining five fields take one byte each, from byte 10 for k = 1 to byte 14 for k =
        // 5. The size check above covers them.
        for (int k = 1; k < 6; ++k)
            img.header[9 + k] = char(f[k]);
    }
    return img;
}

// The checks shared by both query forms. It takes no lock, so the caller must hold m_mutex. The
// image is filled in only when the result is 0.
int KVSimFleet::readTarget(void* h, const QString& operation, const quint32* id, bool defaults,
                           KVSimDevice** device, const KVSimParamShape** shape,
                           KVSimParamImage* image)
{
    // The device is handed back before any check can fail, so that the caller can journal its name
    // with a refused call too.
    Connection* c = liveConnection(h);
    *device = loggedInDevice(c);
    if (!c)
        return KV_ERR_HANDLE;
    if (!*device)
        return KV_ERR_OFFLINE;
    *shape = id ? KVSimParamTable::find(*id) : nullptr;
    // A null id, which is how the callers pass on a null request, ends here as a parameter error,
    // as does an unknown or unreadable parameter.
    if (!*shape || !(*shape)->readable)
        return KV_ERR_PARAM;
    Fault f;
    // The fault is asked for last, so a call that is invalid anyway reports its own error rather
    // than the injected one.
    if (takeFault(operation, (*device)->name, int(*id), &f))
        return f.result;
    *image = imageFor(*device, *id, defaults);
    return 0;
}

// Answers through the request's callbacks. The records are copied into a list under the lock and
// delivered after it is released, so a callback can call the fleet again and the data stays valid
// even if the device's images change meanwhile.
int KVSimFleet::queryParam(void* h, const ParamQueryRequest* request, bool defaults)
{
    QList<QPair<QKVParamCallback, QByteArray>> calls;
    void* user = request ? request->user : nullptr;
    {
        QMutexLocker lock(&m_mutex);
        const QString op = defaults ? QStringLiteral("QueryDefaultParam")
                                    : QStringLiteral("QueryParam");
        const quint32 id = request ? request->paramId : 0;
        const QString args = QStringLiteral("%1 param %2 selector %3 header %4 item %5")
                                 .arg(hex(h)).arg(id).arg(hex(request ? request->selector
                                                                      : nullptr))
                                 .arg(request ? request->headerSize : 0)
                                 .arg(request ? request->itemSize : 0);
        KVSimDevice* d = nullptr;
        const KVSimParamShape* shape = nullptr;
        KVSimParamImage img;
        const int checked = readTarget(h, op, request ? &id : nullptr, defaults, &d, &shape,
                                       &img);
        auto done = [&](int result) {
            journalLocked(op, d ? d->name : QString(), args, result);
            return result;
        };
        // A null request has failed in readTarget with an error, so the code below may use the
        // request without another test.
        if (checked != 0)
            return done(checked);
        const bool singleRecord = shape->singleRecord();
        const bool singleItem = shape->singleItem();
        if (singleRecord || singleItem) {
            const QByteArray rec = singleRecord ? img.header : img.items.value(0);
            const int want = int(singleRecord ? request->headerSize : request->itemSize);
            // Through whichever callback is present, the one of the record's kind first.
            QKVParamCallback cb = singleRecord
                ? (request->headerCallback ? request->headerCallback : request->itemCallback)
                : (request->itemCallback ? request->itemCallback : request->headerCallback);
            bool answered = true;
            if (cb) {
                // The client gets at least the whole record. If it asked for more, the copy is
                // brought up to that size: a 152-byte record with 200 wanted is delivered as 200
                // bytes, with 100 wanted as 152.
                calls.append(qMakePair(cb, sized(rec, qMax(int(rec.size()), want))));
            } else if (request->selector
                       && (readU32(request->selector) == quint32(rec.size())
                           || request->headerSize == quint32(rec.size()))) {
                // A request without callbacks names the record to fill as its selector.
                std::memcpy(request->selector, rec.constData(), size_t(rec.size()));
            } else {
                // With no callback, and no buffer whose size matches the record, nothing is
                // delivered or noted as an answer, although the call still returns 0.
                answered = false;
            }
            if (answered) {
                if (singleRecord)
                    noteAnswer(d, id, &rec, -1, nullptr);
                else
                    noteAnswer(d, id, nullptr, 0, &rec);
            }
        } else {
            // For parameters with a header and a list, each part goes only to its own callback,
            // the header first. A part without a callback is left out, and the other is still
            // delivered.
            if (!img.header.isEmpty() && request->headerCallback) {
                calls.append(qMakePair(request->headerCallback,
                                       sized(img.header, qMax(int(img.header.size()),
                                                              int(request->headerSize)))));
                noteAnswer(d, id, &img.header, -1, nullptr);
            }
            if (request->itemCallback) {
                for (int k = 0; k < img.items.size(); ++k) {
                    if (!channelSelected(*shape, request->selector, k))
                        continue;
                    // The item is noted in its own size, before it is sized for the client, and
                    // under its channel index rather than its position among the selected items.
                    noteAnswer(d, id, nullptr, k, &img.items[k]);
                    calls.append(qMakePair(request->itemCallback,
                                           sized(img.items[k], qMax(int(img.items[k].size()),
                                                                    int(request->itemSize)))));
                }
            }
        }
        // Journaled while the lock is still held, and so ahead of anything the callbacks may lead
        // to.
        done(0);
    }
    for (const auto& call : std::as_const(calls))
        call.first(call.second.constData(), user);
    return 0;
}

// The form that fills buffers owned by the caller. It calls nothing of the client's, so it can
// hold the lock from start to end. Header and items are each optional, and a request with neither
// still passes the checks and returns 0.
int KVSimFleet::queryParamEx(void* h, const ParamQueryExRequest* request, bool defaults)
{
    QMutexLocker lock(&m_mutex);
    const QString op = defaults ? QStringLiteral("QueryDefaultParamEx")
                                : QStringLiteral("QueryParamEx");
    const quint32 id = request ? request->paramId : 0;
    const QString args = QStringLiteral("%1 param %2 header %3 items %4 x %5")
                             .arg(hex(h)).arg(id).arg(request ? request->headerSize : 0)
                             .arg(request ? request->itemCount : 0)
                             .arg(request ? request->itemSize : 0);
    KVSimDevice* d = nullptr;
    const KVSimParamShape* shape = nullptr;
    KVSimParamImage img;
    const int checked = readTarget(h, op, request ? &id : nullptr, defaults, &d, &shape, &img);
    auto done = [&](int result) {
        journalLocked(op, d ? d->name : QString(), args, result);
        return result;
    };
    if (checked != 0)
        return done(checked);
    const bool singleRecord = shape->singleRecord();
    const bool singleItem = shape->singleItem();
    if (request->header && request->headerSize) {
        QByteArray src = img.header;
        // A single-item parameter has no header of its own, so its one item is served through the
        // header buffer.
        if (src.isEmpty() && singleItem)
            src = img.items.value(0);
        // A header was asked for, but the parameter has neither a header nor a single item to
        // stand in for it.
        if (src.isEmpty())
            return done(KV_ERR_PARAM);
        // Unlike in queryParam, the record is brought to exactly the caller's size, even if that
        // cuts it short, because the buffer holds no more than headerSize bytes.
        std::memcpy(request->header, sized(src, int(request->headerSize)).constData(),
                    request->headerSize);
        if (img.header.isEmpty())
            noteAnswer(d, id, nullptr, 0, &src);
        else
            noteAnswer(d, id, &src, -1, nullptr);
    }
    if (request->items && request->itemSize && request->itemCount) {
        QVector<QByteArray> list;
        if (singleRecord) {
            list.append(img.header);
            noteAnswer(d, id, &img.header, -1, nullptr);
        } else {
            for (int k = 0; k < img.items.size(); ++k) {
                if (!channelSelected(*shape, request->selector, k))
                    continue;
                // Only items that have a slot in the caller's buffer count as answered. Further
                // ones are still listed, but the copy loop below never reaches them.
                if (int(list.size()) < int(request->itemCount))
                    noteAnswer(d, id, nullptr, k, &img.items[k]);
                list.append(img.items[k]);
            }
        }
        char* out = static_cast<char*>(request->items);
        // Selected items are packed from the front: with channels 3 and 7 selected they land in
        // slots 0 and 1. Slots beyond the list are written from an empty array brought to the item
        // size, so the caller's previous bytes do not stay there.
        for (quint32 slot = 0; slot < request->itemCount; ++slot) {
            const QByteArray item = sized(int(slot) < list.size() ? list[int(slot)]
                                                                  : QByteArray(),
                                          int(request->itemSize));
            std::memcpy(out + size_t(slot) * request->itemSize, item.constData(),
                        request->itemSize);
        }
    }
    return done(0);
}

// Checks the request, merges it into a copy of the current image, stores that and applies its side
// effects. Any refusal returns before the store, so a rejected write leaves the device as it was.
int KVSimFleet::setParam(void* h, const ParamSetRequest* request)
{
    QMutexLocker lock(&m_mutex);
    Connection* c = liveConnection(h);
    KVSimDevice* d = loggedInDevice(c);
    const quint32 id = request ? request->paramId : 0;
    const QString args = QStringLiteral("%1 param %2 header %3 items %4 count %5")
                             .arg(hex(h)).arg(id).arg(hex(request ? request->header : nullptr))
                             .arg(hex(request ? request->items : nullptr))
                             .arg(request ? request->itemCount : 0);
    auto done = [&](int result) {
        // -1 means "handled by the page" to the configuration frame: never answer it.
        if (result == -1)
            result = KV_FAILED;
        journalLocked(QStringLiteral("SetParam"), d ? d->name : QString(), args, result);
        return result;
    };
    if (!c)
        return done(KV_ERR_HANDLE);
    if (!d)
        return done(KV_ERR_OFFLINE);
    const KVSimParamShape* shape = request ? KVSimParamTable::find(id) : nullptr;
    // Either pointer will do, since a single record or item may arrive through the header or the
    // items. A request with neither has nothing to write.
    if (!shape || !shape->writable || (!request->header && !request->items))
        return done(KV_ERR_PARAM);
    Fault f;
    if (takeFault(QStringLiteral("SetParam"), d->name, int(id), &f))
        return done(f.result);

    const bool singleRecord = shape->singleRecord();
    const bool singleItem = shape->singleItem();
    // The size of a single record; 524 comes in two layouts told apart by the size word.
    auto recordSize = [&](const void* p) -> int {
        if (id != 524)
            return int(shape->headerSize);
        // A device of the new layout may report a larger size word; the record is still
        // the 152 bytes the client asked for.
        const quint32 size = readU32(p);
        // For 524 a size word of 72 gives 72 and one of 200 gives 152, while 100 fits neither
        // layout and makes the whole call fail.
        return size == 72 ? 72 : size >= 152 ? 152 : -1;
    };
    KVSimParamImage img = d->currentImage(id);
    // Collects the bytes as the client sent them, header before items, without the changes made to
    // the image below. They are kept as the last write of this parameter.
    QByteArray raw;
    if (request->header) {
        if (singleItem) {
            img.items = {QByteArray(static_cast<const char*>(request->header),
                                    int(shape->itemSize))};
            raw += img.items[0];
        } else if (shape->headerSize) {
            const int n = recordSize(request->header);
            if (n < 0)
                return done(KV_ERR_PARAM);
            img.header = QByteArray(static_cast<const char*>(request->header), n);
            raw += img.header;
        }
    }
    if (request->items) {
        const char* items = static_cast<const char*>(request->items);
        const int size = int(shape->itemSize);
        const int count = int(request->itemCount);
        if (singleRecord) {
            // The record may come as the item pointer, with a count of 0 or 1.
            const int n = recordSize(items);
            if (n < 0)
                return done(KV_ERR_PARAM);
            img.header = QByteArray(items, n);
            raw += img.header;
        } else if (count == 0 && shape->count == KVSimParamShape::IpFilter) {
            img.items.clear();                  // every address deleted
        } else if (size && count > 0) {
            QVector<QByteArray> given;
            // At most 256 items are taken over, whatever count the client gives.
            for (int k = 0; k < qMin(count, 256); ++k)
                given.append(QByteArray(items + size_t(k) * size, size));
            for (const QByteArray& g : std::as_const(given))
                raw += g;
            switch (shape->count) {
            case KVSimParamShape::Channels:
                // Items of 508 and 530 carry their channel in the word at offset 4, so they may
                // come in any order and for some channels only. One channel out of range refuses
                // the whole write, including items already merged into the copy.
                if (id == 508 || id == 530) {
                    for (const QByteArray& g : std::as_const(given)) {
                        const int ch = channelOfWord(readU32(g.constData(), 4));
                        if (ch < 0 || ch >= img.items.size())
                            return done(KV_ERR_PARAM);
                        img.items[ch] = g;
                        // A nonzero byte 12 puts the channel back to its default item instead of
                        // storing what was sent.
                        if (id == 508 && g[12] != 0) {
                            img.items[ch] = d->defaultImageOf(508).items.value(ch);
                        }
                    }
                } else {
                    // The other per-channel parameters go by position: item k belongs to channel
                    // k. Surplus items are dropped, and channels beyond the list keep their
                    // settings.
                    for (int k = 0; k < qMin(int(given.size()), int(img.items.size())); ++k)
                        img.items[k] = given[k];
                }
                break;
            case KVSimParamShape::Analog:
                for (int k = 0; k < qMin(int(given.size()), int(img.items.size())); ++k)
                    img.items[k] = given[k];
                break;
            case KVSimParamShape::Fixed:
                given.resize(qMin(int(given.size()), int(shape->fixedCount)));
                for (int k = 0; k < given.size(); ++k) {
                    if (k < img.items.size())
                        img.items[k] = given[k];
                }
                break;
            case KVSimParamShape::IpFilter:
                img.items.clear();
                // The list sent replaces the old one and ends at the first entry whose byte 8 is
                // zero. Entries after that one are not stored.
                for (const QByteArray& g : std::as_const(given)) {
                    if (g[8] == 0)
                        break;
                    img.items.append(g);
                }
                break;
            default:
                img.items = given;
                break;
            }
        }
    }
    // Taken before the side effects run, because a write of 530 changes channel states there and
    // the loop below announces only the differences.
    QVector<qint8> statesBefore;
    for (const KVChannelStatus& st : std::as_const(d->channels))
        statesBefore.append(st.state);
    d->currentImage(id) = img;
    // The stored image is passed, not the local copy, so that what the effects change in it stays
    // with the device.
    applySetEffects(d, id, d->currentImage(id));
    m_lastSet[qMakePair(d->name, id)] = raw;

    // A camera added or removed on a channel is announced like any channel state change.
    QList<Outgoing> out;
    for (int ch = 0; ch < d->channels.size(); ++ch) {
        const qint8 state = d->channels[ch].state;
        if (state == statesBefore.value(ch))
            continue;
        // The state is signed, and going through quint8 keeps it to one byte: -1 is sent as 255
        // instead of being extended to 32 set bits.
        deviceEvents(d->name, KVSdkEvent::DeviceNotify, 190,
                     bytesOf(d->stateMessage(ch, quint32(quint8(state)))), false, &out);
    }
    if (id == 505 && m_controls.closeOnPasswordChange) {
        // Sessions whose credentials no longer match are closed; their retries are refused
        // until the client starts them again with the new password.
        for (Connection* other : std::as_const(m_connections)) {
            // Only sessions logged in to this device are tested, and the one that made the change
            // is not exempt.
            if (other->device != d->name || other->state != Connection::LoggedIn
                || d->checkLogin(other->userName, other->password))
                continue;
            dropSession(other, KV_CONNECTION_CLOSED, &out);
        }
    }
    // The journal entry needs the lock, whereas the events are sent without it. Hence this order
    // of journal, unlock and flush.
    const int result = done(0);
    lock.unlock();
    flush(out);
    return result;
}

// Runs with the lock held, right after setParam has stored the image. `image` refers to the
// device's own copy, so writes to it last.
void KVSimFleet::applySetEffects(KVSimDevice* d, quint32 id, KVSimParamImage& image)
{
    switch (id) {
    case 524:
        if (image.header.size() >= 16) {
            quint16 year = 0;
            std::memcpy(&year, image.header.constData() + 8, 2);
            const auto b = [&](int k) { return int(quint8(image.header[k])); };
            // imageFor rebuilds these fields from the device's clock, so the time sent has to move
            // that clock or it would be gone at the next read. The bytes go through quint8 so that
            // none turns negative.
            d->setClockFromFields(2000 + year, b(10), b(11), b(12), b(13), b(14));
        }
        break;
    case 530:
        // Byte 90 of a channel's item decides its state, 2 when nonzero and 0 otherwise. setParam
        // compares this with the states it saved and sends the notifications.
        for (int ch = 0; ch < qMin(int(image.items.size()), int(d->channels.size())); ++ch)
            d->channels[ch].state = image.items[ch][90] != 0 ? 2 : 0;
        break;
    case 601:
        if (image.header.size() > 43) {
            if (image.header[43])
                d->info.flags247 |= 0x02;
            else
                d->info.flags247 &= quint8(~0x02);
        }
        break;
    case 521: {
        // The flags are read from a copy: the images a restore builds for groups not read yet
        // may move the device's images, this one among them.
        const QByteArray flags = image.header;
        // Each nonzero byte from 4 to 10 restores one group: byte 9 alone brings back only 505. A
        // shorter image ends the loop early.
        for (int k = 4; k <= 10 && k < flags.size(); ++k) {
            if (!flags.at(k))
                continue;
            for (quint32 p : restoreGroup(k))
                d->currentImage(p) = d->defaultImageOf(p);
        }
        break;
    }
    // Writing 580 runs a search over the device's log and leaves the hits as the image of 324,
    // where the client can then query them.
    case 580: {
        ensureLogs(d);
        if (image.header.size() < int(sizeof(DeviceLogSearch)))
            break;
        DeviceLogSearch s;
        std::memcpy(&s, image.header.constData(), sizeof(s));
        auto key = [](const qint32* t) {
            DeviceLogTime l = {};
            // The year counts from 1900, so 124 becomes 2024. Passing the search limits through
            // the same logTimeKey as the log entries makes the two comparable.
            l.year = quint16(t[0] + 1900);
            l.month = quint8(t[1]);
            l.day = quint8(t[2]);
            l.hour = quint8(t[3]);
            l.minute = quint8(t[4]);
            l.second = quint8(t[5]);
            return logTimeKey(l);
        };
        DeviceLogList list = {};
        list.size = sizeof(DeviceLogList);
        int n = 0;
        for (const DeviceLogRecord& r : std::as_const(d->logs)) {
            const qint64 t = logTimeKey(r.time);
            // Both ends of the range belong to it. Once 300 entries are filled, further matches
            // are passed over, so the earliest ones in log order are kept.
            if (t < key(s.start) || t > key(s.end) || n >= 300)
                continue;
            // Type 0 takes every record. Otherwise the main type is compared modulo 5, so main
            // type 7 is found by a search for type 2, and a search for 5 or more finds nothing.
            if (s.type != 0 && r.mainType % 5 != s.type)
                continue;
            const QByteArray when = QStringLiteral("%1-%2-%3 %4:%5:%6")
                                        .arg(r.time.year)
                                        .arg(r.time.month, 2, 10, QLatin1Char('0'))
                                        .arg(r.time.day, 2, 10, QLatin1Char('0'))
                                        .arg(r.time.hour, 2, 10, QLatin1Char('0'))
                                        .arg(r.time.minute, 2, 10, QLatin1Char('0'))
                                        .arg(r.time.second, 2, 10, QLatin1Char('0'))
                                        .toLatin1();
            const QByteArray what = QByteArray("event ") + QByteArray::number(r.logType);
            qstrncpy(list.entries[n][0], when.constData(), 32);
            qstrncpy(list.entries[n][1], what.constData(), 32);
            ++n;
        }
        // Replaces the result of any earlier search. Asking for an image not read yet may move the
        // others, `image` included, so `image` must not be used after this.
        d->currentImage(324).header = bytesOf(list);
        break;
    }
    case 1003:
        if (image.header.size() > 74) {
            // Byte 73 names the file to delete, byte 74 the file to install.
            const int remove = quint8(image.header[73]);
            const int install = quint8(image.header[74]);
            // Bytes 70 to 72 flag which of the files 1 to 3 are present, so installing file 2 sets
            // byte 71. The removal comes second and wins if both name the same file.
            if (install >= 1 && install <= 3)
                image.header[70 + install - 1] = 1;
            if (remove >= 1 && remove <= 3)
                image.header[70 + remove - 1] = 0;
            // Both requests are cleared once done, so a later read shows only the resulting flags.
            image.header[73] = 0;
            image.header[74] = 0;
        }
        break;
    default:
        break;
    }
}

// Serves parameter 310 alone, handing out the found IPC records one per callback. As in
// queryParam, the copies are made under the lock and delivered without it. With nothing found, the
// call returns 0 and calls nothing back.
int KVSimFleet::queryTemporaryParam(void* h, const TemporaryParamRequest* request)
{
    QList<QByteArray> records;
    {
        QMutexLocker lock(&m_mutex);
        Connection* c = liveConnection(h);
        KVSimDevice* d = loggedInDevice(c);
        // The input word is read for the journal only and has no influence on the records
        // returned.
        const quint32 input = request && request->input ? readU32(request->input) : 0;
        const QString args = QStringLiteral("%1 param %2 input %3 item %4")
                                 .arg(hex(h)).arg(request ? request->paramId : 0).arg(input)
                                 .arg(request ? request->itemSize : 0);
        int result = 0;
        Fault f;
        if (!c)
            result = KV_ERR_HANDLE;
        else if (!d)
            result = KV_ERR_OFFLINE;
        else if (!request || request->paramId != 310)
            result = KV_ERR_PARAM;
        else if (takeFault(QStringLiteral("QueryTemporaryParam"), d->name, 310, &f))
            result = f.result;
        journalLocked(QStringLiteral("QueryTemporaryParam"), d ? d->name : QString(), args,
                      result);
        if (result)
            return result;
        if (request->itemCallback) {
            for (const IpcSearchRecord& r : std::as_const(d->ipcFound))
                records.append(sized(bytesOf(r), qMax(int(sizeof(r)),
                                                      int(request->itemSize))));
        }
    }
    for (const QByteArray& r : std::as_const(records))
        request->itemCallback(r.constData(), request->user);
    return 0;
}

// ---------------------------------------------------------------------------------------
