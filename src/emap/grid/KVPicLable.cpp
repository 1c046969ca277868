#include "KVPicLable.h"

#include "EmapThumbnailCache.h"
#include "KVEmap.h"
#include "KVRegistryNotices.h"

#include <QDateTime>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMouseEvent>
#include <QPixmap>
#include <QThreadPool>

KVPicLable::KVPicLable(KVEmap *emap, QWidget *parent)
    : QLabel(parent)
    , m_emap(emap)
{
    setObjectName(QStringLiteral("KVPicLable"));
}

namespace {
struct Decoded
{
    QString key;   // what the picture was made from; empty when there is nothing to load
    QImage image;
    int errorText = 0; // 474 missing file, 473 unreadable picture
};

// What a label would load: the file's identity and the size, or the missing-file text.
Decoded identify(const QString &path, int width, int height)
{
    Decoded d;
    const QFileInfo info(path);
    if (!info.isFile()) {
        d.errorText = 474;
        return d;
    }
    d.key = QStringLiteral("%1|%2|%3|%4x%5")
                .arg(info.absoluteFilePath())
                .arg(info.lastModified().toMSecsSinceEpoch())
                .arg(info.size())
                .arg(width)
                .arg(height);
    return d;
}

// Runs on any thread: QImage needs no GUI thread. The thumbnail is kept for the next time.
void decode(const QString &path, int width, int height, Decoded *d)
{
    const QSize size(width, height);
    QImageReader reader(path);
    // Decoding straight to the thumbnail's size lets the decoder skip most of a large plan;
    // a low quality asks for its own scaling, the fast path a fast transformation allows.
    const QSize full = reader.size();
    if (full.isValid() && full.width() > width && full.height() > height) {
        reader.setScaledSize(QSize(width, height));
        reader.setQuality(25);
    }
    QImage image = reader.read();
    if (image.isNull()) {
        d->errorText = 473;
        return;
    }
    if (image.size() != QSize(width, height))
        image = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    d->image = image;
    EmapThumbnailCache::store(path, size, d->key, image);
}
} // namespace

void KVPicLable::setPicture(int width, int height)
{
    setPictures({this}, width, height);
}

void KVPicLable::setPictures(const QList<KVPicLable *> &labels, int width, int height)
{
    if (height == 0)
        height = width;
    QList<Decoded> work(labels.size());
    QThreadPool pool;
    for (int i = 0; i < labels.size(); ++i) {
        KVPicLable *label = labels.at(i);
        if (!label || !label->m_emap)
            continue;
        work[i] = identify(label->m_emap->Path, width, height);
        if (work[i].errorText || (work[i].key == label->m_loadedKey && !label->pixmap().isNull()))
            continue;
        const QString path = label->m_emap->Path;
        Decoded *d = &work[i];
        // A thumbnail made earlier from this version of the picture is a plain read: done
        // here, only the pictures without one go to the decoding threads.
        d->image = EmapThumbnailCache::load(path, QSize(width, height), d->key);
        if (!d->image.isNull())
            continue;
        if (labels.size() == 1)
            decode(path, width, height, d);
        else
            pool.start([path, width, height, d] { decode(path, width, height, d); });
    }
    pool.waitForDone();
    // Pictures and messages in the labels' order, on the GUI thread.
    for (int i = 0; i < labels.size(); ++i) {
        KVPicLable *label = labels.at(i);
        const Decoded &d = work.at(i);
        if (!label || !label->m_emap)
            continue;
        if (d.errorText) {
            label->m_loadedKey.clear();
            KVRegistryNotices::showTextId(d.errorText);
        } else if (!d.image.isNull()) {
            label->setPixmap(QPixmap::fromImage(std::move(work[i].image)));
            label->m_loadedKey = d.key;
        }
    }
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
