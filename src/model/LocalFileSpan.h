#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// One record file of a day's playback list.
struct LocalFileSpan
{
    QString path;
    QDateTime start;
    QDateTime end;
    // Never set by the lists built here; the record time bars skip a span that has one.
    QList<LocalFileSpan *> *more = nullptr;
};

// The day's playback list of one checked channel; the slot owns the list and its spans.
struct LocalFileSlot
{
    int channelId = 0;
    QList<LocalFileSpan *> *files = nullptr;
};
