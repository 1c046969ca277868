#pragma once

#include "KVAdapterRecords.h"
#include "Widget_DialogBase.h"

#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QVector>

class KVDevice;
class KVGroupChannel;
class KVSessionWork;
class KvDateTimeEdit;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class QTableWidgetItem;
class QTimer;
class Widget_Playback_TimeCtrl;
class Widget_Playback_Video;
struct RulerRecord;

// Downloads the recordings a playback window found, by files (one adapter download per
// recording, one at a time) or by one time span of the searched day (one multi-span download).
// The download statuses live in the window's ruler row, so a later dialog on the row sees them.
// The dialog is not modal to the rest of the client: when the registry removes its channel (its
// device, group device or group), it stops its download and closes.
class Widget_Playback_FileDownload : public Widget_DialogBase
{
    Q_OBJECT
public:
    Widget_Playback_FileDownload(KVGroupChannel *channel, Widget_Playback_Video *parent);
    ~Widget_Playback_FileDownload() override;

    bool isDownloading() const { return m_downloading; }
    bool isRunActive() const { return m_runActive; }
    int mode() const { return m_mode; }
    bool hasDownload() const { return m_download != nullptr; }
    static QString statusText(int status);
    // The span records of the last multi-span request, as handed to the adapter.
    const QVector<RecordSegmentInfo> &lastSpans() const { return m_spans; }

public slots:
    void slot();
    void slot_1();
    void durationstatus1();
    void durationstatus2();
    void durationstatus3();
    void durationstatus4();
    void changeTest(QTableWidgetItem *item);
    void selectionChanged();
    void checkAllstate();
    void download();
    void stopdownload();
    void cancel();
    void timeOut();
    bool GetFileNumAndSize(const QDateTime &endTime);
    // By time: the size of what the span's download would fetch.
    void showSpanSize();

protected:
    void customEvent(QEvent *event) override;

private:
    void buildForm();
    void fillTable();
    void refreshTable();
    QList<RulerRecord> *records() const;
    int tableStatus(int row) const;
    void setStatus(int row, int status, bool writeBack = true);
    void setRulerStatus(int index, int status);
    // The status text of a row: a recording fetched in part says so while it is not queued.
    QString rowStatusText(int row, int status) const;
    // Records that a by-time download fetched from..to of a recording.
    void markFetched(int index, const QDateTime &from, const QDateTime &to);
    void setIdle();
    void setRunning();
    void refuseSpan();
    void startFile(int row);
    void stopCurrent();
    void removePartialFiles();
    void stopAdapterDownload();
    void channelRemoved();
    // The device's session dropped under the download (KVSessionWork): all of it ends.
    void connectionLost(const QString &reason);
    // A start the adapter refused while the device is away ends the run with the device's
    // reason, as a loss does; false when the device is there (another refusal).
    bool refusedAsAway();
    void endRunOffline(const QString &told);
    void watchSession();
    void fileFinished();
    void fileFailed();
    void pieceEnded();
    void spanFinished();
    // The by-time queue of pieces and its counters, emptied.
    void clearSpanQueue();
    void spanFailed();
    void spansAbandoned(const QString &told);
    void keepFinishedPieces();
    void startSpans();
    QString targetFor(const QDateTime &start) const;

    QPointer<KVGroupChannel> m_channel;
    QPointer<KVDevice> m_device;
    QString m_channelName;
    QPointer<Widget_Playback_TimeCtrl> m_ruler;
    int m_rulerRow = 0;
    QDate m_date;
    KVDeviceInfo m_info = {};
    bool m_infoRead = false;

    quint8 m_mode = 0;
    bool m_downloading = false;
    bool m_runActive = false;
    bool m_pieceActive = false;
    int m_currentRow = -1;
    void *m_download = nullptr;
    // The session the download was started on: its stop never reads the device again.
    void *m_session = nullptr;
    // The running download registered on its device's session.
    KVSessionWork *m_work = nullptr;
    int m_total = 0;
    int m_started = 0;

    // the span of the by-time mode
    int m_firstRecord = -1;
    int m_overlapCount = 0;
    int m_downloadedCount = 0;
    QVector<RecordSegmentInfo> m_spans;
    QVector<RecordDownloadFile> m_files;
    QVector<int> m_pieceRecords;
    int m_spanIndex = 0;
    QStringList m_targets;
    QString m_fileTarget;

    QTimer *m_timer = nullptr;
    QCheckBox *m_allBox = nullptr;
    QStackedWidget *m_stack = nullptr;
    QTableWidget *m_table = nullptr;
    QCheckBox *m_boxes[4] = {};
    KvDateTimeEdit *m_starts[4] = {};
    KvDateTimeEdit *m_ends[4] = {};
    QProgressBar *m_bars[4] = {};
    QLabel *m_numbers[4] = {};
    QPushButton *m_downloadButton = nullptr;
    QPushButton *m_stopButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_filesButton = nullptr;
    QPushButton *m_dateButton = nullptr;
    QLabel *m_sizeValue = nullptr;
    QLabel *m_spaceValue = nullptr;
};
