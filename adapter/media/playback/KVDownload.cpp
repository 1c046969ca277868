/*
 * Writes each part of a download to its own file on one worker thread. run() counts the units of
 * all parts first, then calls writePart() for each in turn, passing the units already done so that
 * progress covers the whole download. writePart() pulls packets from a catalogue source, paces
 * them, writes them to a partial file and puts that in place at the end. The first part that fails
 * ends the run, and files finished before it stay. The callbacks must be set before start(), since
 * the worker reads them without a lock.
 */
#include "KVDownload.h"

#include "KVFileDoor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>

namespace {
QString writeFailed(const QString& path, int error)
{
    return error == 0 ? QStringLiteral("write failed: %1").arg(path)
                      : QStringLiteral("write failed: %1: %2")
                            .arg(path, KVFileDoor::reasonText(error));
}

qint64 unitsOf(const std::shared_ptr<const KVMediaLoop>& loop, const KVDownload::Part& part)
{
    // Counted through a source of its own, so the total follows the same rules for empty spans as
    // the writing does.
    return KVCatalogueSource(loop, part.recorded).unitsTotal();
}
} // namespace

KVDownload::KVDownload(const Settings& settings) : m_settings(settings) {}

KVDownload::~KVDownload()
{
    // The worker uses this object's members, so it has to be joined before they go.
    stop();
}

void KVDownload::start()
{
    // A worker that has ended stays joinable until stop(), so a second start() does nothing even
    // then.
    if (m_thread.joinable())
        return;
    m_thread = std::thread([this]() { run(); });
}

void KVDownload::stop()
{
    // The flag goes up before the join, or the worker would run on to its natural end. Not to be
    // called from a callback: those run on the worker, which cannot join itself.
    m_stopping = true;
    if (m_thread.joinable())
        m_thread.join();
}

void KVDownload::run()
{
    qint64 total = 0;
    for (const Part& p : std::as_const(m_settings.parts))
        total += unitsOf(m_settings.loop, p);
    int lastPercent = -1;
    qint64 before = 0;
    QString why;
    for (int k = 0; k < m_settings.parts.size(); ++k) {
        if (!writePart(m_settings.parts[k], k, before, total, &lastPercent, &why)) {
            // A stop also makes writePart() return false, but it is not reported as a failure.
            if (!m_stopping && failed)
                failed(why);
            m_done = true;
            return;
        }
        before += unitsOf(m_settings.loop, m_settings.parts[k]);
    }
    if (m_stopping)
        return;
    m_done = true;
    if (finished)
        finished();
}

bool KVDownload::writePart(const Part& part, int index, qint64 unitsBefore, qint64 unitsTotal,
                           int* lastPercent, QString* why)
{
    const KVMediaLoop& loop = *m_settings.loop;
    KVRecordWriter::Container container = part.container;
    if (container == KVRecordWriter::ByName)
        container = KVRecordWriter::isAvi(part.path) ? KVRecordWriter::Avi
                                                     : KVRecordWriter::Matroska;
    // Written as every whole file is (the door's unfinished copy, unnamed where the drive
    // offers it), put in place when complete, an older file of the same name replaced; never a
    // link, a folder or a file of another user there. A kill leaves nothing, or a copy the next
    // write in the folder removes.
    int refused = 0;
    KVFileDoor::Partial file;
    if (part.path.isEmpty() || !KVFileDoor::createPartial(part.path, &file, &refused)) {
        *why = QStringLiteral("cannot create %1: %2")
                   .arg(part.path, KVFileDoor::reasonText(part.path.isEmpty() ? ENOENT : refused));
        return false;
    }
    KVRecordWriter writer;
    const KVRecordWriter::Video video = {loop.extradata, loop.width, loop.height, loop.fps};
    if (!writer.openOn(file.fd, video, container)) {
        *why = QStringLiteral("cannot create %1: %2")
                   .arg(part.path, KVFileDoor::reasonText(writer.error()));
        KVFileDoor::dropPartial(&file);
        return false;
    }
    KVCatalogueSource source(m_settings.loop, part.recorded);
    source.seek(source.firstUs());
    QElapsedTimer clock;
    clock.start();
    // At 25 fps and speed 8 this is 25 * 8 / 1000 = 0.2 units per millisecond, or one unit every 5
    // ms. Zero turns pacing off.
    const double unitsPerMs = m_settings.speed > 0 ? loop.fps * m_settings.speed / 1000.0 : 0;
    qint64 written = 0;
    KVMediaPacket packet;
    bool ok = true;
    while (source.next(&packet)) {
        if (m_stopping) {
            ok = false;
            break;
        }
        // Paced: no further ahead of real time than the speed allows.
        while (unitsPerMs > 0 && written > clock.elapsed() * unitsPerMs && !m_stopping)
            QThread::msleep(5);
        // With 100 units in earlier parts, 100 written here and 400 in total, the progress is 200
        // * 100 / 400 = 50 percent.
        const qint64 done = unitsBefore + written;
        const int percent = unitsTotal > 0 ? int(done * 100 / unitsTotal) : 100;
        if (m_settings.failAtPercent >= 0 && percent >= m_settings.failAtPercent) {
            *why = QStringLiteral("write failed (scripted) at %1%").arg(percent);
            ok = false;
            break;
        }
        if (!writer.write(packet)) {
            *why = writeFailed(part.path, writer.error());
            ok = false;
            break;
        }
        ++written;
        // Each percentage is reported once at most, also across parts, as lastPercent is shared by
        // them. 100 is held back until the last file is in place.
        if (percent > *lastPercent && percent < 100) {
            *lastPercent = percent;
            if (progress)
                progress(percent, index);
        }
    }
    // Checked again after the loop, since a stop may come while the last packet is being written.
    if (!ok || m_stopping) {
        writer.close();
        KVFileDoor::dropPartial(&file);
        return false;
    }
    // Closing can fail too, so its result decides whether the file may be put in place.
    if (!writer.close()) {
        *why = writeFailed(part.path, writer.error());
        KVFileDoor::dropPartial(&file);
        return false;
    }
    // A span without a key frame gives no file, as a recording without one gives none.
    if (writer.bytes() == 0) {
        *why = QStringLiteral("nothing to write in %1: the span holds no key frame")
                   .arg(part.path);
        KVFileDoor::dropPartial(&file);
        return false;
    }
    if (!KVFileDoor::putInPlace(&file, &refused)) {
        *why = QStringLiteral("cannot rename to %1: %2")
                   .arg(part.path, KVFileDoor::reasonText(refused));
        return false;
    }
    if (index == m_settings.parts.size() - 1 && progress && *lastPercent < 100) {
        *lastPercent = 100;
        progress(100, index);
    }
    return true;
}
