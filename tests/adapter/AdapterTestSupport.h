#pragma once

// Shared fixture of the adapter tests: an event recorder and a fleet reset.

#include "KVSimFleet.h"
#include "QKVAdapter.h"

#include <QObject>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cstring>

class EventRecorder : public QObject
{
public:
    struct Record
    {
        int type = 0;
        qint32 code = 0;
        void* user = nullptr;
        QByteArray payload;
        bool nullData = false;
        qint32 length = 0;
        quint32 value = 0;
        qint32 index = 0;
        QThread* thread = nullptr;
    };

    QList<Record> events;

    QList<Record> ofType(int type) const
    {
        QList<Record> r;
        for (const Record& e : events) {
            if (e.type == type)
                r.append(e);
        }
        return r;
    }
    QList<int> codes(int type) const
    {
        QList<int> r;
        for (const Record& e : ofType(type))
            r.append(e.code);
        return r;
    }
    int count(int type, int code) const { return int(codes(type).count(code)); }

protected:
    void customEvent(QEvent* e) override
    {
        if (e->type() < 1000 || e->type() > 1018)
            return;
        auto* k = static_cast<KVSdkEvent*>(e);
        Record r;
        r.type = int(e->type());
        r.code = k->code;
        r.user = k->user;
        r.nullData = k->data == nullptr;
        // The data is valid only now: keep a copy, as receivers must.
        if (k->data)
            r.payload = QByteArray(static_cast<const char*>(k->data), k->payload.size());
        r.length = k->length;
        r.value = k->value;
        r.index = k->index;
        r.thread = QThread::currentThread();
        events.append(r);
    }
};

inline void resetFleet()
{
    KVSimFleet* f = KVSimFleet::instance();
    QKVAdapterRelease();
    f->loadDefaultFleet();
    f->resetControls();
    f->setLoginDelay(1);
    f->setRetryInterval(40);
    f->setReplyDelay(1);
    f->setSearchInterval(1);
    f->setUpgradeSteps(4, 1);
    QKVAdapterInit();
}

// The simulated fleet the adapter talks to, as the tests script it.
inline KVSimFleet* simFleet()
{
    return KVSimFleet::instance();
}

// Starts a connection to a device of the default fleet and waits for its 101.
inline KVHANDLE connectTo(EventRecorder* receiver, const char* address,
                          const char* user = "admin", const char* password = "admin123",
                          int factoryType = 0, quint32 port = 7070)
{
    KVConnectionInfo info;
    info.address = address;
    info.port = port;
    info.userName = user;
    info.password = password;
    info.receiver = receiver;
    info.userData = receiver;
    return QKVAdapterConnectionStartEx(factoryType, &info);
}

// Starts a connection and waits for its login; null when the device never logged in.
inline KVHANDLE loggedIn(EventRecorder* r, const char* address,
                         const char* password = "admin123")
{
    KVHANDLE h = connectTo(r, address, "admin", password);
    if (!h
        || !QTest::qWaitFor([&] { return r->count(KVSdkEvent::Connection, 101) > 0; },
                            kTestWaitMs))
        return nullptr;
    return h;
}

// The 424-byte information block, or an empty array when the adapter refused it.
inline QByteArray devInfo(KVHANDLE h)
{
    QByteArray block(424, '\0');
    if (QKVAdapterGetDevInfo(h, block.data(), block.size()) != 0)
        return QByteArray();
    return block;
}

// A firmware file in `dir` for an upgrade from a file (a device refuses missing and empty ones);
// its path as the request takes it.
inline QByteArray firmwareFile(const QTemporaryDir& dir, int bytes = 4096)
{
    const QString path = dir.filePath(QStringLiteral("fw-%1.sw").arg(bytes));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QByteArray();
    f.write(QByteArray(bytes, 'f'));
    return path.toUtf8();
}

inline quint32 u32At(const QByteArray& b, int offset)
{
    quint32 v = 0;
    if (offset + 4 <= b.size())
        std::memcpy(&v, b.constData() + offset, 4);
    return v;
}

constexpr const char* kDvr4 = "192.168.77.11";
constexpr const char* kDvr16 = "192.168.77.12";
constexpr const char* kNvr32 = "192.168.77.13";
constexpr const char* kHybrid = "192.168.77.14";
constexpr const char* kCamera = "192.168.77.21";

// Names of the default fleet's devices, as the control interface takes them.
inline const QString kDvr4Name = QStringLiteral("Shop DVR 4");
inline const QString kNvrName = QStringLiteral("Campus NVR 32");
inline const QString kHybridName = QStringLiteral("Office Hybrid 16");
inline const QString kCameraName = QStringLiteral("Gate Camera");
