#include "KVDownload.h"

#include "KVFileDoor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>


namespace {
qint64 unitsOf(const std::shared_ptr<const KVMediaLoop>& loop, const KVDownload::Part& part)
{
    return KVCatalogueSource(loop, part.recorded).unitsTotal();
}
} // namespace

KVDownload::KVDownload(const Settings& settings) : m_settings(settings) {}

KVDownload::~KVDownload()
{
    stop();
}

QString KVDownload::temporaryPath(const QString& path)
{
    // A name of the client's own, new for each try: a name known ahead (".NAME.part") could be
    // taken by a link planted there, and what is left of a killed download is the start-up
    // clean-up's to remove, never an operator's file.
    const QFileInfo info(path);
    return info.dir().filePath(KVFileDoor::partialName(info.fileName()));
}

void KVDownload::start()
{
    if (m_thread.joinable())
        return;
    m_thread = std::thread([this]() { run(); });
}

void KVDownload::stop()
{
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
    const QString temporary = temporaryPath(part.path);
    KVRecordWriter::Container container = part.container;
    if (container == KVRecordWriter::ByName)
        container = KVRecordWriter::isAvi(part.path) ? KVRecordWriter::Avi
                                                     : KVRecordWriter::Matroska;
    KVRecordWriter writer;
    const KVRecordWriter::Video video = {loop.extradata, loop.width, loop.height, loop.fps};
    if (part.path.isEmpty() || !writer.open(temporary, video, container)) {
        *why = QStringLiteral("cannot create %1: %2")
                   .arg(temporary, KVFileDoor::reasonText(writer.error()));
        return false;
    }
    KVCatalogueSource source(m_settings.loop, part.recorded);
    source.seek(source.firstUs());
    QElapsedTimer clock;
    clock.start();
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
        const qint64 done = unitsBefore + written;
        const int percent = unitsTotal > 0 ? int(done * 100 / unitsTotal) : 100;
        if (m_settings.failAtPercent >= 0 && percent >= m_settings.failAtPercent) {
            *why = QStringLiteral("write failed (scripted) at %1%").arg(percent);
            ok = false;
            break;
        }
        if (!writer.write(packet)) {
            *why = QStringLiteral("write failed: %1").arg(temporary);
            ok = false;
            break;
        }
        ++written;
        if (percent > *lastPercent && percent < 100) {
            *lastPercent = percent;
            if (progress)
                progress(percent, index);
        }
    }
    if (!ok || m_stopping) {
        writer.close();
        QFile::remove(temporary);
        return false;
    }
    if (!writer.close()) {
        *why = QStringLiteral("write failed: %1").arg(temporary);
        QFile::remove(temporary);
        return false;
    }
    // Put in place in one step, an older file of the same name replaced; never a link, a
    // folder or a file of another user there.
    int refused = 0;
    if (!KVFileDoor::renameInPlace(temporary, part.path, &refused)) {
        *why = QStringLiteral("cannot rename to %1: %2")
                   .arg(part.path, KVFileDoor::reasonText(refused));
        QFile::remove(temporary);
        return false;
    }
    if (index == m_settings.parts.size() - 1 && progress && *lastPercent < 100) {
        *lastPercent = 100;
        progress(100, index);
    }
    return true;
}
