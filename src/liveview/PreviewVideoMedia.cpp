// Snapshot, manual recording and record file switch of the live pane.
#include "PreviewVideo.h"

#include "KVConfig.h"
#include "KVMediaFiles.h"
#include "KVPaneNotices.h"
#include "MediaFileNames.h"
#include "QKVAdapter.h"
#include "LiveViewLog.h"

#include <cstring>

// The picture is named after the frame on screen rather than the wall clock: the player's current
// played time, in microseconds, goes into the file name. A time of 0 ends the call with neither a
// file nor a notice.
void PreviewVideo::capture()
{
    if (!m_preview || playerHandle() == 0 || !m_channel)
        return;
    const qint64 t = QKVAdapterGetCurPlayedTime(m_connection, playerHandle(), 0, nullptr);
    if (t == 0)
        return;
    const QString path = KVMediaFiles::pictureFileNameAt(
        MediaFileNames::microsecondsToDateTime(quint64(t)), m_channel,
        MediaFileNames::LiveSnapshot);
    CaptureRequest request;
    MediaFileNames::copyUtf8(request.path, path, int(sizeof request.path));
    if (QKVAdapterCapture(m_connection, &request, 1, playerHandle()) != 0)
        KVPaneNotices::showTextId(417);
    else
        KVPaneNotices::show(path, 1);
}

// One call toggles: it stops a running recording or starts a new one. m_recording changes only
// after the adapter reports success (0), so a failed stop leaves the next call stopping again and
// a failed start leaves it starting again.
void PreviewVideo::record()
{
    if (!m_preview || playerHandle() == 0)
        return;
    // Stopping is handled before the channel check, so a running recording can be stopped even
    // when m_channel is null.
    if (m_recording) {
        qint64 first = 0;
        qint64 last = 0;
        if (QKVAdapterStoplocalrecord(m_connection, playerHandle(), &first, &last, 0, 0) == 0) {
            m_recording = false;
            KVPaneNotices::show(m_recordPath, 2);
        } else {
            KVPaneNotices::showTextId(421);
        }
        return;
    }
    if (!m_channel)
        return;
    const qint64 t = QKVAdapterGetCurPlayedTime(m_connection, playerHandle(), 0, nullptr);
    if (t == 0) {
        KVPaneNotices::showTextId(418);
        return;
    }
    // Kept in a member because the notice shown at the later stop needs the path after this call
    // has returned.
    m_recordPath = KVMediaFiles::recordFileNameAt(
        MediaFileNames::microsecondsToDateTime(quint64(t)), m_channel,
        MediaFileNames::LiveRecording);
    const QString picture = MediaFileNames::pictureNameForFile(m_recordPath);
    LocalRecordRequest request;
    // Zeroed first, so the fields not set below reach the adapter as 0 rather than as stack
    // contents.
    std::memset(&request, 0, sizeof request);
    request.fileType = 1;
    if (KVConfig::instance()->recordFileType() != 0) {
        qCDebug(lcLiveView) << "KVAVIFILEType****************************";
        request.fileType = 2;
    }
    MediaFileNames::copyUtf8(request.recordPath, m_recordPath, int(sizeof request.recordPath));
    MediaFileNames::copyUtf8(request.picturePath, picture, int(sizeof request.picturePath));
    if (QKVAdapterStartlocalrecordEx(m_connection, playerHandle(), &request) != 0) {
        KVPaneNotices::showTextId(419);
        return;
    }
    m_recording = true;
    KVPaneNotices::showTextId(420);
}

// Moves a running recording on to a new file without stopping it. m_recording stays true whether
// or not the adapter accepts, because the code treats a refused switch as a notice only.
void PreviewVideo::switchRecord()
{
    if (!m_recording || playerHandle() == 0 || !m_channel)
        return;
    const QString path = KVMediaFiles::newRecordFileName(m_channel, MediaFileNames::LiveRecording);
    SwitchRecordRequest request;
    std::memset(&request, 0, sizeof request);
    MediaFileNames::copyUtf8(request.path, path, int(sizeof request.path));
    // The kept path stays: the stop toast names the file the recording started in.
    if (QKVAdapterSwitchRecordFile(m_connection, playerHandle(), &request) != 0)
        KVPaneNotices::showTextId(422);
    else
        KVPaneNotices::showTextId(423);
}
