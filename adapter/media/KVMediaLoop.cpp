#include "KVMediaLoop.h"
#include "KVSceneGenerator.h"
#include "KVFileDoor.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QStandardPaths>
#include <QtDebug>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const quint32 cacheMagic = 0x4B564C50;  // "KVLP"
const quint32 cacheVersion = 2;          // raise when the scene or the encoder settings change
const int loopSeconds = KVMediaLoop::kLoopSeconds;

// SPS and PPS units of an Annex B access unit, with their start codes.
QByteArray parameterSets(const QByteArray& unit)
{
    QByteArray out;
    const int n = unit.size();
    const auto* p = reinterpret_cast<const uchar*>(unit.constData());
    int k = 0;
    auto nextStart = [&](int from) {
        for (int i = from; i + 3 <= n; ++i) {
            if (p[i] == 0 && p[i + 1] == 0 && p[i + 2] == 1)
                return i;
        }
        return n;
    };
    k = nextStart(0);
    while (k < n) {
        const int begin = k + 3;
        int end = nextStart(begin);
        const int next = end;
        while (end > begin && p[end - 1] == 0)
            --end;                          // the zero of a 4-byte start code
        if (begin < end) {
            const int type = p[begin] & 0x1F;
            if (type == 7 || type == 8)
                out += QByteArray("\0\0\0\1", 4) + unit.mid(begin, end - begin);
        }
        k = next;
    }
    return out;
}

// The cache lies among the user's own files: its folders are theirs alone (0700 whatever the
// mask, through the file door), the application's cache folder too.
bool makeOwnerOnlyFolder(const QString &folder)
{
    const QString parent = QFileInfo(folder).absolutePath();
    for (const QString &path : {parent, folder}) {
        int error = 0;
        const int fd = KVFileDoor::makeFolder(path, &error);
        if (fd < 0) {
            qWarning() << "the media loop cache folder is refused:" << path
                       << KVFileDoor::reasonText(error);
            return false;
        }
        const bool closed = ::fchmod(fd, 0700) == 0;
        ::close(fd);
        if (!closed)
            return false;
    }
    return true;
}

} // namespace

QString KVMediaLoop::cacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
           + QStringLiteral("/media-loops");
}

QString KVMediaLoop::cachePath(Scene scene, int width, int height, int fps)
{
    return QStringLiteral("%1/loop-%2-%3x%4-%5.bin")
        .arg(cacheFolder()).arg(int(scene)).arg(width).arg(height).arg(fps);
}

namespace {
QMutex loadedMutex;
QHash<QString, std::shared_ptr<const KVMediaLoop>> loaded;
}

void KVMediaLoop::dropLoaded()
{
    QMutexLocker lock(&loadedMutex);
    loaded.clear();
}

std::shared_ptr<const KVMediaLoop> KVMediaLoop::get(Scene scene, int width, int height, int fps)
{
    width = qBound(16, width & ~1, 4096);
    height = qBound(16, height & ~1, 4096);
    fps = qBound(1, fps, 60);
    const QString path = cachePath(scene, width, height, fps);
    // One lock over load and encode: two streams asking for the same new loop encode it once.
    QMutexLocker lock(&loadedMutex);
    auto it = loaded.constFind(path);
    if (it != loaded.constEnd())
        return it.value();
    // Folders and files an older version left open to others are closed to them here.
    const bool folderReady = makeOwnerOnlyFolder(cacheFolder());
    std::shared_ptr<KVMediaLoop> loop = load(path, scene, width, height, fps);
    if (!loop) {
        loop = encode(scene, width, height, fps);
        if (!loop)
            return nullptr;
        if (!folderReady || !loop->save(path))
            qWarning() << "Media loop not cached at" << path;
    }
    loaded.insert(path, loop);
    return loop;
}

qint64 KVMediaLoop::bytesOfUnits(qint64 units) const
{
    if (packets.isEmpty() || units <= 0)
        return 0;
    qint64 round = 0;
    for (const Packet& p : packets)
        round += p.data.size();
    const qint64 n = packets.size();
    qint64 bytes = units / n * round;
    for (qint64 k = 0; k < units % n; ++k)
        bytes += packets[int(k)].data.size();
    return bytes;
}

std::shared_ptr<KVMediaLoop> KVMediaLoop::encode(Scene scene, int width, int height, int fps)
{
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec)
        codec = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!codec) {
        qWarning() << "No H.264 encoder: simulated cameras send no pictures";
        return nullptr;
    }
    // The encoder's banner is of no use to anyone watching the client's output.
    av_log_set_level(AV_LOG_WARNING);
    AVCodecContext* c = avcodec_alloc_context3(codec);
    c->width = width;
    c->height = height;
    c->time_base = AVRational{1, fps};
    c->framerate = AVRational{fps, 1};
    c->gop_size = fps;
    c->keyint_min = fps;
    c->max_b_frames = 0;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->bit_rate = qint64(width) * height * 3;   // about 1.2 Mbit/s for D1
    c->thread_count = 2;
    av_opt_set(c->priv_data, "preset", "veryfast", 0);
    av_opt_set(c->priv_data, "tune", "zerolatency", 0);
    // A fixed GOP: a key frame exactly every second, as a camera sends it.
    av_opt_set(c->priv_data, "x264-params", "scenecut=0:repeat-headers=1", 0);
    if (avcodec_open2(c, codec, nullptr) < 0) {
        avcodec_free_context(&c);
        qWarning() << "H.264 encoder did not open";
        return nullptr;
    }
    auto loop = std::make_shared<KVMediaLoop>();
    loop->scene = scene;
    loop->width = width;
    loop->height = height;
    loop->fps = fps;

    AVFrame* frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    av_frame_get_buffer(frame, 0);
    AVPacket* pkt = av_packet_alloc();
    const int count = loopSeconds * fps;
    bool ok = true;
    auto drain = [&]() {
        while (avcodec_receive_packet(c, pkt) == 0) {
            Packet p;
            p.data = QByteArray(reinterpret_cast<const char*>(pkt->data), pkt->size);
            p.key = pkt->flags & AV_PKT_FLAG_KEY;
            loop->packets.append(p);
            av_packet_unref(pkt);
        }
    };
    for (int i = 0; i < count && ok; ++i) {
        av_frame_make_writable(frame);
        KVSceneGenerator::draw(frame, int(scene), i, fps);
        frame->pts = i;
        // Every GOP starts with an IDR so that each second of the loop decodes on its own.
        frame->pict_type = i % fps == 0 ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
        ok = avcodec_send_frame(c, frame) == 0;
        drain();
    }
    avcodec_send_frame(c, nullptr);
    drain();
    av_packet_free(&pkt);
    av_frame_free(&frame);
    avcodec_free_context(&c);

    if (!ok || loop->packets.size() != count || !loop->packets.first().key) {
        qWarning() << "H.264 loop encoding failed";
        return nullptr;
    }
    loop->extradata = parameterSets(loop->packets.first().data);
    return loop;
}

bool KVMediaLoop::save(const QString& path) const
{
    QByteArray body;
    {
        QDataStream out(&body, QIODevice::WriteOnly);
        out << cacheMagic << cacheVersion << quint32(scene) << quint32(width)
            << quint32(height) << quint32(fps) << extradata << quint32(packets.size());
        for (const Packet& p : packets)
            out << p.data << quint8(p.key);
    }
    // Written whole through the door: never through a link at its name.
    const QByteArray all = body + QCryptographicHash::hash(body, QCryptographicHash::Sha1);
    int error = 0;
    if (KVFileDoor::writeWhole(path, all, &error, 0600))
        return true;
    qWarning() << "the media loop cache file is not written:" << path
               << KVFileDoor::reasonText(error);
    return false;
}

std::shared_ptr<KVMediaLoop> KVMediaLoop::load(const QString& path, Scene scene, int width,
                                               int height, int fps)
{
    // Only a file of the user's own that no one else may write is taken: another's could make
    // every simulated camera show what that user chose.
    int error = 0;
    const int fd = KVFileDoor::openOwnFile(path, &error);
    if (fd < 0) {
        if (error != ENOENT)
            qWarning() << "the media loop cache file is not taken, encoding again:" << path
                       << KVFileDoor::reasonText(error);
        return nullptr;
    }
    // One an older version left open to others to read is closed to them.
    ::fchmod(fd, 0600);
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    const QByteArray all = file.read(512 * 1024 * 1024);
    const int hashSize = 20;
    if (all.size() <= hashSize)
        return nullptr;
    const QByteArray body = all.left(all.size() - hashSize);
    if (QCryptographicHash::hash(body, QCryptographicHash::Sha1) != all.right(hashSize)) {
        qWarning() << "Damaged media loop cache entry, encoding again:" << path;
        return nullptr;
    }
    QDataStream in(body);
    quint32 magic, version, s, w, h, r, count;
    auto loop = std::make_shared<KVMediaLoop>();
    in >> magic >> version >> s >> w >> h >> r >> loop->extradata >> count;
    if (in.status() != QDataStream::Ok || magic != cacheMagic || version != cacheVersion
        || s != quint32(scene) || w != quint32(width) || h != quint32(height)
        || r != quint32(fps) || count == 0 || count > 100000)
        return nullptr;
    loop->scene = scene;
    loop->width = width;
    loop->height = height;
    loop->fps = fps;
    for (quint32 k = 0; k < count; ++k) {
        Packet p;
        quint8 key = 0;
        in >> p.data >> key;
        p.key = key;
        loop->packets.append(p);
    }
    if (in.status() != QDataStream::Ok || !loop->packets.first().key)
        return nullptr;
    return loop;
}
