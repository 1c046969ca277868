#include "KVPicLable.h"

#include "KVEmap.h"
#include "KVRegistryNotices.h"

#include <QDateTime>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMouseEvent>
#include <QPixmap>

KVPicLable::KVPicLable(KVEmap *emap, QWidget *parent)
    : QLabel(parent)
    , m_emap(emap)
{
    setObjectName(QStringLiteral("KVPicLable"));
}

void KVPicLable::setPicture(int width, int height)
{
    if (!m_emap)
        return;
    if (height == 0)
        height = width;
    const QFileInfo info(m_emap->Path);
    if (!info.isFile()) {
        KVRegistryNotices::showTextId(474);
        return;
    }
    const QString key = QStringLiteral("%1|%2|%3|%4x%5")
                            .arg(info.absoluteFilePath())
                            .arg(info.lastModified().toMSecsSinceEpoch())
                            .arg(info.size())
                            .arg(width)
                            .arg(height);
    if (key == m_loadedKey && !pixmap().isNull())
        return;
    QImageReader reader(m_emap->Path);
    // Decoding straight to the thumbnail's size lets the decoder skip most of a large plan.
    const QSize full = reader.size();
    if (full.isValid() && full.width() > width && full.height() > height)
        reader.setScaledSize(QSize(width, height));
    QImage image = reader.read();
    if (image.isNull()) {
        m_loadedKey.clear();
        KVRegistryNotices::showTextId(473);
        return;
    }
    if (image.size() != QSize(width, height))
        image = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    setPixmap(QPixmap::fromImage(image));
    m_loadedKey = key;
}

void KVPicLable::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) {
        QLabel::mouseDoubleClickEvent(event);
        return;
    }
    if (m_emap && m_emap->IsOpen) {
        KVRegistryNotices::showTextId(530);
        return;
    }
    if (m_emap)
        m_emap->IsOpen = true;
    emit editPiclableRequest(this, false);
    event->accept();
}
