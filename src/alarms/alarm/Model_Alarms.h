#pragma once

#include "KVTreeServices.h"
#include "OnceNotice.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSet>
#include <QVector>

class Dialog_Base;
class KVAlarmConfig;
class KVAlarmRecord;
class KVGroupChannel;
class Model_Alarm;
class KVAlarmTableModel;
class QTimer;
class QWidget;
struct ALARM_PROCESS_S;
struct PreviewRequest;

// The alarm console's model: every alarm the device side drains becomes a Model_Alarm in a
// list of the newest 500 and a row of the alarm table (newest on top, filtered by kind). An
// alarm start runs its channel's linkage: a picture, a recording of the channel into a local
// file, a pop-up of its live video and the alarm sound, as the channel's strategy says.
class Model_Alarms : public QObject, public KVAlarmService
{
    Q_OBJECT
public:
    static constexpr int MaxAlarms = 500;
    static constexpr int MaxPopups = 32;
    static constexpr int PopupStepPx = 30;
    static constexpr int RecordMediaType = 129;
    static constexpr int CaptureMediaType = 262144;

    explicit Model_Alarms(QObject *parent = nullptr);
    ~Model_Alarms() override;

    // ---- the alarm service of the device side
    void addAlarm(KVGroupDevice *groupDevice, const void *alarmRecord, int alarmType) override;
    void stopDeviceLinkage(KVDevice *device) override;
    // Channels of virtual devices that show the given virtual channel.
    void stopSourceDeviceLinkage(qint64 virtualChannelId) override;
    void stopChannelLinkage(KVGroupChannel *channel) override;

    void addAlarm(KVGroupDevice *groupDevice, const KVAlarmRecord &record, int alarmType);
    void stopAllLinkage() override;
    // Alarms that arrive afterwards (one cached while the devices log out) are listed but run
    // no linkage.
    void closeLinkage() override;
    void clearAllAlarms();
    void setShownAlarmTypes(const QVector<int> &types);
    QVector<int> shownAlarmTypes() const { return m_shownTypes; }
    void refreshTable();
    void setMainWindow(QWidget *window);

    KVAlarmTableModel *tableModel() const { return m_pTable; }
    const QList<Model_Alarm *> &alarms() const { return m_alarms; }
    ALARM_PROCESS_S *linkageOf(KVGroupChannel *channel) const { return m_processes.value(channel); }
    int linkageCount() const { return int(m_processes.size()); }
    // Pop-up dialogs alive now.
    int popupCount() const { return int(m_livePopups.size()); }

    // The display-less stream of an alarm recording: NVRs and hybrid recorders get the main
    // stream in mode 7 unless the channel's status says it lacks one (then the sub stream in
    // mode 8); other devices the main stream in mode 3.
    static PreviewRequest alarmPreviewRequest(const KVGroupChannel *channel, QObject *receiver);
    // "<picture folder>/.../<stem>.jpg": alarm pictures are always JPEG.
    static QString newAlarmCapturePath(const KVGroupChannel *channel);
    // Text 344 with the device (for a virtual channel its source device) and channel + 1.
    static QString popupTitle(const KVGroupChannel *channel);

signals:
    void sendAlarmInfoForEmap(Model_Alarm *alarm, KVGroupChannel *channel);
    void clearAllAlarmForEmap();
    void processAlarmCaptureSignal(KVGroupChannel *pChannel, ALARM_PROCESS_S *pAlarmProcess);
    // A row was put on top of the table (the status bar counts them by kind).
    void alarmRowInserted(int kind);

public slots:
    void stopRecord();
    void onTimeoutPopup();
    void onClosePopupWindow();
    void processAlarmCapture(KVGroupChannel *pChannel, ALARM_PROCESS_S *pAlarmProcess);

private:
    void insertRow(Model_Alarm *alarm);
    void removeLastRow();
    void dropIfUnused(Model_Alarm *alarm);
    KVAlarmConfig *runLinkage(Model_Alarm *alarm, KVGroupChannel *channel);
    void startAlarmRecord(KVGroupChannel *channel, KVAlarmConfig *config,
                          ALARM_PROCESS_S *entry, Model_Alarm *alarm);
    void *startRecordStream(KVGroupChannel *channel, void **connection);
    void startLocalRecord(KVGroupChannel *channel, ALARM_PROCESS_S *entry);
    void stopLocalRecord(ALARM_PROCESS_S *entry);
    void captureAlarmPicture(KVGroupChannel *channel, ALARM_PROCESS_S *entry);
    void showAlarmPopup(KVGroupChannel *channel, KVAlarmConfig *config, ALARM_PROCESS_S *entry);
    void placePopup(Dialog_Base *popup);
    void closePopup(ALARM_PROCESS_S *entry);
    void playAlarmSound(const KVAlarmConfig *config, const Model_Alarm *alarm);
    void stopLinkage(KVGroupChannel *channel, ALARM_PROCESS_S *&entry);
    template <typename Pred>
    void stopWhere(Pred pred);

    QList<Model_Alarm *> m_alarms;
    KVAlarmTableModel *m_pTable = nullptr;
    // The alarms that have a table row (a row holds an alarm the list may have let go).
    QSet<Model_Alarm *> m_inTable;
    QVector<int> m_shownTypes;
    QHash<KVGroupChannel *, ALARM_PROCESS_S *> m_processes;
    QSet<QObject *> m_livePopups;
    QPoint m_nextPopupPos;
    QRect m_screenRect;
    QRect m_popupRect;
    QPointer<QWidget> m_mainWindow;
    bool m_linkageClosed = false;
    // "The alarm picture could not be taken." once until a picture is taken or the cause
    // changes: alarms of a channel come in bursts.
    OnceNotice m_captureNotice;
};
