/*
 * Opens the file in the adapter's local player just long enough to ask for its time range, then
 * closes it again.
 */
#include "RecordFileTimes.h"

#include "RecordingLog.h"

#include "MediaFileNames.h"
#include "QKVAdapter.h"

#include <QDebug>

namespace {
// Opened for its times only: no window, no decoding.
constexpr quint32 kProbeOption = 192;
} // namespace

bool readRecordFileTimes(const QString &path, qint64 *startUs, qint64 *endUs)
{
    PlayWindowRecord window;
    window.option = kProbeOption;
    LocalPlayFileRecord request;
    MediaFileNames::copyUtf8(request.path, path, int(sizeof request.path));
    QPlayHandle handle = QKVAdapterStartLocalPlayHandle(0, &window, &request);
    if (!handle)
        return false;
    *startUs = 0;
    *endUs = 0;
    QKVAdapterGetPlayTimeRange(handle, request.port, startUs, endUs);
    QKVAdapterStopLocalPlayHandle(handle);
    // A zero at either end counts as no times, so a range left unfilled gives false.
    return *startUs != 0 && *endUs != 0;
}
