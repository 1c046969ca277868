/*
 * Unwraps a delivery event that reaches the relay and sends the inner event synchronously to its
 * receiver, or drops it when the liveness check fails.
 */
#include "KVEventRelay.h"

#include "KVSdkEvent.h"

#include <QCoreApplication>

QEvent::Type KVDeliveryEvent::eventType()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

KVDeliveryEvent::KVDeliveryEvent(std::vector<KVSimTokenPtr> tokens,
                                 const QPointer<QObject>& receiver,
                                 KVSdkEvent* event)
    : QEvent(eventType()), tokens(std::move(tokens)), receiver(receiver), event(event)
{
}

KVDeliveryEvent::~KVDeliveryEvent()
{
    // The wrapper owns the inner event; sendEvent does not delete it, so delivered and dropped
    // ones are both freed here.
    delete event;
}

bool KVDeliveryEvent::deliverable() const
{
    if (!receiver || !event)
        return false;
    for (const KVSimTokenPtr& t : tokens) {
        // A null token counts as dead, while an empty list passes.
        if (!t || !t->alive.load())
            return false;
    }
    return true;
}

KVEventRelay::KVEventRelay(QObject* parent) : QObject(parent)
{
}

bool KVEventRelay::event(QEvent* e)
{
    if (e->type() != KVDeliveryEvent::eventType())
        return QObject::event(e);
    auto* d = static_cast<KVDeliveryEvent*>(e);
    if (d->deliverable())
        QCoreApplication::sendEvent(d->receiver.data(), d->event);
    return true;
}
