#include "KVPicLable.h"

#include "EmapFiles.h"
#include "EmapThumbnailCache.h"
#include "KVEmap.h"
#include "KVRegistryNotices.h"
#include "PictureReader.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QFileInfo>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QThread>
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

// Runs on the loader's threads, never the window's: decoded straight to the thumbnail's size
// through the one picture reader, within its limit. The thumbnail is kept for the next time.
void decode(const QString &path, int width, int height, Decoded *d)
{
    const QSize size(width, height);
    PictureReader::Request request;
    request.maxFileBytes = EmapFiles::MaxImportFileBytes;
    request.scaledTo = [size](const QSize &) { return size; };
    // A map stored before the budget has its thumbnail too, decoded scaled as its map is.
    request.scaleOverBudget = true;
    const PictureReader::Result read = PictureReader::read(path, request);
    if (!read.ok()) {
        d->errorText = 473;
        return;
    }
    d->image = read.picture;
    EmapThumbnailCache::store(path, size, d->key, d->image);
}
} // namespace

void KVPicLable::setPicture(int width, int height)
{
    setPictures({this}, width, height);
}

namespace {
// Makes the grid's pictures on threads of its own and hands them back on the GUI thread. It
// lives as long as the application; the labels are looked up by request on the GUI thread
// only, so a label deleted meanwhile is simply not found.
class PictureLoader : public QObject
{
public:
    static PictureLoader *instance()
    {
        static QPointer<PictureLoader> loader;
        if (!loader)
            loader = new PictureLoader(QCoreApplication::instance());
        return loader;
    }
    ~PictureLoader() override
    {
        pool.clear();
        pool.waitForDone();
    }

    QThreadPool pool;
    QHash<quint64, QPointer<KVPicLable>> waiting;
    quint64 lastRequest = 0;

private:
    explicit PictureLoader(QObject *parent)
        : QObject(parent)
    {
        // Half the cores: large plans decode side by side and the GUI thread keeps its own.
        pool.setMaxThreadCount(qMax(1, QThread::idealThreadCount() / 2));
    }
};
} // namespace

void KVPicLable::setPictures(const QList<KVPicLable *> &labels, int width, int height)
{
    // The labels at once, their pictures as they are read or decoded off the window's thread:
    // one large plan just added costs the window as little as a grid of them.
    loadPictures(labels, width, height);
}

void KVPicLable::setPicturesInBackground(const QList<KVPicLable *> &labels, int width,
                                         int height)
{
    loadPictures(labels, width, height);
}

void KVPicLable::loadPictures(const QList<KVPicLable *> &labels, int width, int height)
{
    if (height == 0)
        height = width;
    QList<Decoded> work(labels.size());
    for (int i = 0; i < labels.size(); ++i) {
        KVPicLable *label = labels.at(i);
        if (!label || !label->m_emap)
            continue;
        work[i] = identify(label->m_emap->Path, width, height);
        Decoded *d = &work[i];
        if (d->errorText || (d->key == label->m_loadedKey && !label->pixmap().isNull())
            || (label->m_request && d->key == label->m_requestKey))
            continue;
        // An unreadable file is told when its reading ends.
        label->loadInBackground(label->m_emap->Path, width, height, d->key);
    }
    // Pictures and messages in the labels' order, on the GUI thread.
    for (int i = 0; i < labels.size(); ++i) {
        KVPicLable *label = labels.at(i);
        if (label && label->m_emap)
            label->showLoaded(work.at(i).image, work.at(i).key, work.at(i).errorText);
    }
}

void KVPicLable::showLoaded(const QImage &image, const QString &key, int errorText)
{
    if (errorText) {
        m_loadedKey.clear();
        m_request = 0;
        KVRegistryNotices::showTextId(errorText);
    } else if (!image.isNull()) {
        setPixmap(QPixmap::fromImage(image));
        m_loadedKey = key;
        m_request = 0;
    }
}

void KVPicLable::loadInBackground(const QString &path, int width, int height,
                                  const QString &key)
{
    PictureLoader *loader = PictureLoader::instance();
    const quint64 request = ++loader->lastRequest;
    m_request = request;
    m_requestKey = key;
    loader->waiting.insert(request, QPointer<KVPicLable>(this));
    loader->pool.start([loader, request, path, width, height, key] {
        Decoded d;
        d.key = key;
        // A thumbnail made earlier is a plain read; the others are decoded and kept.
        d.image = EmapThumbnailCache::load(path, QSize(width, height), key);
        if (d.image.isNull())
            decode(path, width, height, &d);
        QMetaObject::invokeMethod(
            loader,
            [loader, request, d] {
                const QPointer<KVPicLable> label = loader->waiting.take(request);
                // A label gone, or asked again since, takes nothing from this request.
                if (label && label->m_request == request)
                    label->showLoaded(d.image, d.key, d.errorText);
            },
            Qt::QueuedConnection);
    });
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
