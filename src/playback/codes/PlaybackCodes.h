#pragma once

#include "KVAdapterRecords.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QString>
#include <QTime>

class KVConfig;
class KVDevice;
class QObject;

// The records and codes the remote playback page, its windows and the time ruler share: the
// search requests, the bar colours and priorities, the speed states with their steps and
// labels, and the rule that says whether a device can be searched or played.
namespace PlaybackCodes {

enum SpeedState {
    Normal = 1,
    Stopped = 2,
    Paused = 3,
    Slow2 = 4,
    Slow16 = 7,
    Fast2 = 16,
    Fast8 = 18,
    Fast16 = 19,
    Fast32 = 20,
    SingleFrame = 48,
};

enum SearchType { DaySearch = 101, MonthSearch = 102 };
enum PlayMode { AlonePlayMode = 64, MemberPlayMode = 128 };

SdkDateTime sdkDateTime(const QDate &date, const QTime &time);
// The day from the given time to 23:59:59.
RecordTimeSpan spanToEndOfDay(const QDate &day, const QTime &from);

// Zero-fills and fills a month request for one channel. Channels from 128 on have no bit in the
// request: false, and the request must not be sent.
bool fillMonthRequest(RecordQueryRequest *request, int channel, const QDate &month,
                      QObject *receiver);
void fillDayRequest(RecordQueryRequest *request, int channel, const QDate &day, int typeMask,
                    QObject *receiver);

QRgb barColour(int recordType);
// Where bars of one row overlap, the higher priority is drawn over the lower.
int barPriority(int recordType);

struct SpeedStep
{
    int state = Stopped;
    bool fastStep = false; // the page sends its fast extra only after such a step
};
// The synchronous playback's steps (page).
SpeedStep pageFast(int state);
SpeedStep pageSlow(int state);
// The last argument of the page's play-mode call.
int pageModeExtra(int state, int playOption, bool fastStep);
// A window's own steps.
int windowFast(int state);
int windowSlow(int state);
// The fast-control mode of a window: on in states 16-18 on a device whose play option is set.
bool windowFastControl(int state, int playOption);
int windowModeExtra(int state, int playOption);

QString speedLabel(int state);

// Logged in, or a device of kind 3 that keeps its per-channel states.
bool isReachable(const KVDevice *device);

struct FileTypeItem
{
    int textId = 0;  // 0: the literal text
    QString literal;
    int mask = -1;
};
// The File Type choices of the edition, and the one selected at start.
QList<FileTypeItem> fileTypeItems(const KVConfig *config, int *selected);

} // namespace PlaybackCodes
