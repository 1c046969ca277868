#pragma once

#include <QObject>

class QAudioSink;
class QIODevice;

// Plays a stream's G.711 mu-law track on the machine's default audio output. Lives on the
// thread that made it; feed() may be called from any thread.
class KVSoundOutput : public QObject
{
public:
    // False on a machine without an audio output: sound is then only a kept state.
    static bool available();

    KVSoundOutput();
    ~KVSoundOutput() override;

    void feed(const QByteArray& muLaw);
    void setVolume(int percent);

private:
    QAudioSink* m_sink = nullptr;
    QIODevice* m_device = nullptr;
};
