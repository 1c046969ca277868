/*
 * Opens the default microphone as 8 kHz mono 16-bit sound on construction and discards each chunk
 * as it arrives, until the destructor stops the source.
 */
#include "KVTalkInput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QMediaDevices>

bool KVTalkInput::available()
{
    return !QMediaDevices::audioInputs().isEmpty();
}

KVTalkInput::KVTalkInput()
{
    // Without an input both pointers stay null, and isOpen() reports false.
    if (!available())
        return;
    QAudioFormat format;
    format.setSampleRate(8000);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    m_source = new QAudioSource(QMediaDevices::defaultAudioInput(), format, this);
    m_device = m_source->start();
    if (m_device)
        connect(m_device, &QIODevice::readyRead, this, [this]() { m_device->readAll(); });
}

KVTalkInput::~KVTalkInput()
{
    if (m_source)
        m_source->stop();
}
