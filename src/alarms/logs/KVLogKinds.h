#pragma once

#include "KVLogTables.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

#include <cstdint>

class KVGroup;
class KVGroupChannel;
class KVGroupDevice;
class KVLogStruct;
class KVUser;

// The kinds of entry each log offers for a search (0 alarm, 1 operation, 2 system log), in the
// order of the page's kind choice. Index 0 of every list is the log's all-types entry. The texts
// are those of the language loaded when the lists are first used.
QStringList logKindTexts(int log);
// Bit 0: the group filter applies; bit 1: the group device; bit 2: the channel. 0 for a log or
// index that does not exist.
uint8_t logKindFilterMask(int log, int index);
// The log type the entry selects; -1 for a log or index that does not exist.
int logKindCode(int log, int index);

// Every row of the log that matches, newest first, or why they could not be read; the caller
// owns the records.
LogRows queryLogs(const KVUser *user, const KVGroup *group, const KVGroupDevice *groupDevice,
                  const KVGroupChannel *channel, int index, const QDateTime &from,
                  const QDateTime &to, int log);
// The filter queryLogs searches with; false for a log or index that does not exist.
bool logSearchFilter(const KVUser *user, const KVGroup *group, const KVGroupDevice *groupDevice,
                     const KVGroupChannel *channel, int index, const QDateTime &from,
                     const QDateTime &to, int log, KVLogFilter *filter);
