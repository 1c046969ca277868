/*
 * Lets a QImage and its flags travel as an SDK event with a user pointer.
 */
#pragma once

#include "KVSdkEvent.h"

#include <QImage>

// The adapter's picture event (type 1009).
class QRGBImageEvent : public KVSdkEvent
{
public:
    enum Flag { SaveFrame = 0x20 };

    QRGBImageEvent(const QImage& image, quint32 flags, void* user);

    QImage GetImage() const;

    quint32 flags = 0;

private:
    QImage m_image;
};
