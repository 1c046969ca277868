#pragma once

#include <QObject>

class QAudioSource;
class QIODevice;

// The microphone side of a two-way talk: opens the default audio input when the machine has
// one and reads it; the simulated devices take nothing, so the samples go nowhere.
class KVTalkInput : public QObject
{
public:
    static bool available();

    KVTalkInput();
    ~KVTalkInput() override;

    bool isOpen() const { return m_device != nullptr; }

private:
    QAudioSource* m_source = nullptr;
    QIODevice* m_device = nullptr;
};
