#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>

#include <atomic>
#include <memory>
#include <vector>

class KVSdkEvent;

// Liveness of one operation. A stop call clears it; an event of a dead operation is dropped
// at delivery, so nothing reaches a receiver after the stop call returned.
struct KVSimToken
{
    std::atomic<bool> alive{true};
};
using KVSimTokenPtr = std::shared_ptr<KVSimToken>;

// Carries an adapter event to the receiver's thread, where it is checked once more.
class KVDeliveryEvent : public QEvent
{
public:
    static QEvent::Type eventType();

    KVDeliveryEvent(std::vector<KVSimTokenPtr> tokens, const QPointer<QObject>& receiver,
                    KVSdkEvent* event);
    ~KVDeliveryEvent() override;

    bool deliverable() const;

    std::vector<KVSimTokenPtr> tokens;
    QPointer<QObject> receiver;
    KVSdkEvent* event = nullptr;
};

// One relay lives in each thread that receives adapter events. It hands an event on only
// while the receiver exists and every operation it belongs to is still running.
class KVEventRelay : public QObject
{
    Q_OBJECT
public:
    explicit KVEventRelay(QObject* parent = nullptr);

    bool event(QEvent* e) override;
};
