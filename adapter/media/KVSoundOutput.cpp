/*
 * Decodes mu-law to 16-bit mono at 8000 Hz and pushes it into an audio sink. Decoding happens on
 * the calling thread; sink access is queued to the object's own thread, which therefore needs a
 * running event loop. Without an output both pointers stay null and the queued calls do nothing.
 */
#include "KVSoundOutput.h"
#include "KVPacketSource.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>

bool KVSoundOutput::available()
{
    return !QMediaDevices::audioOutputs().isEmpty();
}

KVSoundOutput::KVSoundOutput()
{
    if (!available())
        return;
    QAudioFormat format;
    format.setSampleRate(8000);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    m_sink = new QAudioSink(QMediaDevices::defaultAudioOutput(), format, this);
    m_device = m_sink->start();
}

KVSoundOutput::~KVSoundOutput()
{
    if (m_sink)
        m_sink->stop();
}

void KVSoundOutput::feed(const QByteArray& muLaw)
{
    // One mu-law byte becomes one 16-bit sample: 160 bytes give 320, or 20 ms.
    QByteArray pcm(muLaw.size() * 2, '\0');
    auto* out = reinterpret_cast<qint16*>(pcm.data());
    for (int i = 0; i < muLaw.size(); ++i)
        out[i] = KVPacketSource::muLawToLinear(quint8(muLaw[i]));
    QMetaObject::invokeMethod(
        this, [this, pcm]() {
            if (m_device)
                m_device->write(pcm);
        },
        Qt::QueuedConnection);
}

void KVSoundOutput::setVolume(int percent)
{
    QMetaObject::invokeMethod(
        this, [this, percent]() {
            if (m_sink)
                m_sink->setVolume(qBound(0, percent, 100) / 100.0);
        },
        Qt::QueuedConnection);
}
