#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class KVSimDevice;

// The scripted behaviour of a simulated fleet: what its devices do on their own, so that a
// client left running sees alarms, losses and notices as in a real installation. One event per
// line of text, naming its device:
//
//   "<device>: <kind> [channel N | input N] [at S] [every S] [for S]"
//
// kinds: motion, sensor (an alarm input), videoloss, loss (the device drops off the network),
// firmware (the device reports new firmware), scene-motion (motion raised and ended by the
// camera's own picture against the channel's motion area). Channels and inputs count from 1;
// times are seconds from the fleet's start (decimals allowed); without "every" an event happens
// once; "for" is how long it lasts.
class KVSimScript
{
public:
    enum Kind { Motion, Sensor, VideoLoss, Loss, Firmware, SceneMotion };

    struct Event
    {
        QString device;
        Kind kind = Motion;
        int channel = -1;          // 0-based channel, or alarm input for Sensor
        qint64 atMs = 0;
        qint64 everyMs = 0;        // 0: once
        qint64 forMs = 0;
        int line = 0;              // of the fleet file, 0 when not read from one
    };

    // How often a scene-motion channel compares its picture with its motion area.
    static constexpr int kSceneCheckMs = 100;
    // Below this an "every" would flood the client.
    static constexpr qint64 kMinEveryMs = 100;

    // Reads one line against the devices it may name; false with the reason.
    static bool parse(const QString& text, const QList<KVSimDevice>& devices, Event* event,
                      QString* error);
    // The line back in the form parse() reads.
    static QString describe(const Event& event);
    static QString kindName(Kind kind);

    // What the built-in fleet does when left running: motion on two cameras about once a
    // minute, a sensor input on the NVR now and then, a recorder that drops for ten seconds
    // every ten minutes, the picture-driven motion of the yard camera.
    static QStringList defaultScript();
};
