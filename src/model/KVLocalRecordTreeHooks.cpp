#include "KVLocalRecordTreeHooks.h"

namespace {
KVLocalRecordTreeHooks::OpenQuery &openQuery()
{
    static KVLocalRecordTreeHooks::OpenQuery query;
    return query;
}

KVLocalRecordTreeHooks::Refresh &refresh()
{
    static KVLocalRecordTreeHooks::Refresh r;
    return r;
}
KVLocalRecordTreeHooks::FileCounter &fileCounter()
{
    static KVLocalRecordTreeHooks::FileCounter counter;
    return counter;
}
} // namespace

void KVLocalRecordTreeHooks::install(OpenQuery localPlaybackOpen, Refresh recordPathChanged)
{
    openQuery() = std::move(localPlaybackOpen);
    refresh() = std::move(recordPathChanged);
}

void KVLocalRecordTreeHooks::reset()
{
    install({}, {});
    fileCounter() = nullptr;
}

void KVLocalRecordTreeHooks::installFileCounter(FileCounter counter)
{
    fileCounter() = std::move(counter);
}

int KVLocalRecordTreeHooks::countFilesInLists(const QStringList &paths)
{
    return fileCounter() ? fileCounter()(paths) : 0;
}

bool KVLocalRecordTreeHooks::isLocalPlaybackOpen()
{
    return openQuery() && openQuery()();
}

void KVLocalRecordTreeHooks::recordPathChanged()
{
    if (refresh())
        refresh()();
}
