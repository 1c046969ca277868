#pragma once

#include "KVMediaLoop.h"
#include "KVPlaySource.h"

#include <QVector>

#include <memory>

// A simulated device's recordings: its camera loop played through each recording's span
// in turn, every unit stamped with the recording's own times; the gaps between recordings
// hold nothing.
class KVCatalogueSource : public KVPlaySource
{
public:
    struct Span
    {
        qint64 startUs = 0;
        qint64 endUs = 0;
    };

    // Spans are sorted; empty ones are left out.
    KVCatalogueSource(std::shared_ptr<const KVMediaLoop> loop, QVector<Span> spans);

    Format format() const override;
    bool next(KVMediaPacket* packet) override;
    qint64 seek(qint64 us) override;
    qint64 takeStartOfPart() override;
    qint64 firstUs() const override;
    qint64 lastUs() const override;
    // Units of all spans from the current position on (for progress).
    qint64 unitsLeft() const;
    qint64 unitsTotal() const;
    // Bytes of picture all spans send (what a download writes, less its container).
    qint64 payloadBytes() const;
    int spanIndex() const { return m_span; }

private:
    qint64 unitsIn(const Span& span) const;
    qint64 unitUs(const Span& span, qint64 k) const;

    std::shared_ptr<const KVMediaLoop> m_loop;
    QVector<Span> m_spans;
    int m_span = 0;
    qint64 m_unit = 0;             // next unit of the current span
    qint64 m_partStartUs = -1;
};
