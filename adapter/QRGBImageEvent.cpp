/*
 * Builds the picture event and hands out the image it carries.
 */
#include "QRGBImageEvent.h"

QRGBImageEvent::QRGBImageEvent(const QImage& image, quint32 flags, void* user)
    : KVSdkEvent(KVSdkEvent::RgbImage, 0, user), flags(flags), m_image(image)
{
}

QImage QRGBImageEvent::GetImage() const
{
    return m_image;
}
