#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <memory>

// A few seconds of H.264 that a simulated camera sends over and over: a moving synthetic
// scene, one key frame per second, no B-frames (decode order is display order). Encoded
// once per (scene, size, rate) and kept in the user's cache folder; an entry that fails its
// checks is encoded again.
class KVMediaLoop
{
public:
    enum Scene { Camera = 0, Composite = 1 };
    static constexpr int kLoopSeconds = 4;

    struct Packet
    {
        QByteArray data;
        bool key = false;
    };

    // The shared loop for these settings, or null when no H.264 encoder is available.
    static std::shared_ptr<const KVMediaLoop> get(Scene scene, int width, int height, int fps);
    // Forgets the loops held in memory (the next get() reads the cache folder again).
    static void dropLoaded();
    // Where loops are cached; tests may point it elsewhere.
    static QString cacheFolder();
    static QString cachePath(Scene scene, int width, int height, int fps);

    Scene scene = Camera;
    int width = 0;
    int height = 0;
    int fps = 25;
    QByteArray extradata;          // SPS and PPS, Annex B
    QVector<Packet> packets;

    int gop() const { return fps; }
    qint64 frameUs(qint64 index) const { return index * 1000000 / fps; }
    // Bytes of the first `units` packets sent from the loop's start, going round as often
    // as it takes.
    qint64 bytesOfUnits(qint64 units) const;
    // Writes the loop whole to a cache file of the user's alone (through the file door).
    bool save(const QString& path) const;

private:
    static std::shared_ptr<KVMediaLoop> encode(Scene scene, int width, int height, int fps);
    static std::shared_ptr<KVMediaLoop> load(const QString& path, Scene scene, int width,
                                             int height, int fps);
};
