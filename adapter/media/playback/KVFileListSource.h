#pragma once

#include "KVPlaySource.h"
#include "KVRecordReader.h"

#include <QString>
#include <QVector>

#include <memory>

// Record files played one after the other, each from its own start time to its end time
// (device µs; 0 = the file's own first or last frame). Entries whose file cannot be read
// are left out when the list is made.
class KVFileListSource : public KVPlaySource
{
public:
    struct Entry
    {
        QString path;
        qint64 startUs = 0;
        qint64 endUs = 0;
        // The file's own last frame when the caller found it already (0: read from the file).
        qint64 lastFrameUs = 0;
    };

    // Checks every file and settles each entry's times; empty when no file can be read.
    static std::unique_ptr<KVFileListSource> make(const QVector<Entry>& entries);

    Format format() const override { return m_format; }
    int formatGeneration() const override { return m_generation; }
    bool next(KVMediaPacket* packet) override;
    qint64 seek(qint64 us) override;
    qint64 takeStartOfPart() override;
    qint64 firstUs() const override;
    qint64 lastUs() const override;
    const QVector<Entry>& entries() const { return m_entries; }

private:
    bool openEntry(int index, qint64 fromUs);
    // The open reader's format becomes the source's (a new generation when it differs).
    void takeFormat();

    QVector<Entry> m_entries;
    int m_current = -1;
    KVRecordReader m_reader;
    Format m_format;
    int m_generation = 0;
    qint64 m_partStartUs = -1;
};
