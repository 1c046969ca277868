#pragma once

#include "CopyWidget.h"
#include "MotionGridLayer.h"
#include "PageInterfaces.h"
#include "PagePreview.h"
#include "ParamDlg.h"

#include <QMutex>
#include <QPointer>

class CheckBox;
class ComboBox;
class GroupBox;
class KvComboBox;
class PushButton;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPainter;
class QPushButton;
class QVBoxLayout;
class RecScheduleBox;
class RubberWidget;

// Motion detection (parameter 516): one 344-byte record per channel, edited one channel at a
// time over the channel's live picture. Cells of a grid are chosen on the picture, or on
// channels that use areas up to four rectangles are drawn, selected and deleted. Every
// channel's edits stay in the records until Save sends them all.
class MotionPage : public ParamDlg, public PreviewPage
{
    Q_OBJECT
public:
    enum { CatalogueIndex = 15, ParamId = 516, RecordSize = 344, MaxChannels = 64,
           VideoWidth = 375, VideoHeight = 300,
           ChannelColumns = 6 };

    explicit MotionPage(QWidget *parent = nullptr);
    ~MotionPage() override;

    int queryParam() override;
    int queryDefaultParam() override;
    int setParam() override;
    void initControls() override;

    // ---- the frame's preview interface
    bool previewRunning() const override { return m_preview.running(); }
    void startPreview() override { startPreviewIfStopped(); }
    void stopPreview() override;
    void startPreviewIfStopped();
    // The process-wide flag: a motion page's preview runs.
    static bool motionPreviewRunning();
    // A new page starts with no preview of its own running.
    static void clearMotionPreviewRunning();

    void syncChannel(int listIndex, bool store, bool load);
    static int motionDrawCallback(QPainter *dc, int width, int height, void *user, int left,
                                  int top);
    int drawOverlay(QPainter *dc, int width, int height);

    // ---- what the tests read
    ComboBox *channelCombo() const { return m_pChannel; }
    GroupBox *motionGroup() const { return m_pMotionGroup; }
    ComboBox *sensitivityCombo() const { return m_pSensitivity; }
    ComboBox *areaCombo(int i) const { return m_pArea[i]; }
    ComboBox *row2Combo() const { return m_pRow2; }
    RecScheduleBox *outputStrip() const { return m_pStrip; }
    CheckBox *channelBox(int i) const { return m_pChannelBoxes[i]; }
    CheckBox *allChannelsBox() const { return m_pAll; }
    RubberWidget *videoArea() const { return m_pVideo; }
    PushButton *selectAllButton() const { return m_pSelectAll; }
    PushButton *clearButton() const { return m_pClear; }
    QPushButton *copyButton() const { return m_pCopy; }
    CopyWidget *copyWindow() const { return m_pCopyWindow; }
    const QByteArray &records() const { return m_block; }
    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    int gridMode() const { return m_gridMode; }
    quint8 areasUsed() const { return m_areaUsed; }
    quint8 areasSelected() const { return m_selected; }
    bool videoColumnHidden() const { return m_videoHidden; }
    bool rectangleMode() const;
    quint32 playerId() const { return m_preview.playerId(); }
    // Store and load of the output option byte (55) under the edition's shift rule.
    static int storedOption(int index, bool shift);
    static int shownOption(int value, bool shift);

signals:
    void previewRequest();

private slots:
    void doPreview();
    void setAllEnable(bool on);
    void setRecordEnable(bool on);
    void copyWindows();
    void clickCopyButtonOk();
    void OnBnClickedCheckAll();
    void OnBnClickedCheckCh01();
    void OnCbnSelchangeComboCh();
    void clearMaskZone();
    void selectAllZone();
    void DragMouseMoveProcess();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int query(bool defaults);
    void bindFields();
    // The picture's fields depend on the grid mode: bound again once it is known.
    void bindPicture();
    // The grid's cells into the channel's mask bytes.
    void storeCells(int channel, quint8 *record);
    void markAreaEdited(int slot);
    int channelOfEntry(int entry) const;
    quint8 *record(int channel);
    quint8 *shownRecord();
    void rebuildNvrList();
    void rebuildHybridList();
    void showSensitivityRow(bool areas);
    void setVideoColumnHidden(bool hidden);
    void repaintPreview();
    void toast(int channel);
    bool shiftRule() const;
    bool editionLists() const;
    bool nvrWithoutChannels() const;
    int cappedCount() const;

    int m_type = 0;
    int m_gridMode = 0;
    int m_rows = 12;
    int m_columns = 15;
    int m_current = -1;
    int m_outputs = 0;
    int m_analog = 0;
    int m_hybrid = 0;
    bool m_motionOn = false;
    bool m_recordOn = false;
    bool m_videoHidden = false;
    bool m_areaRows = false;
    bool m_initialised = false;
    QByteArray m_block;

    // Area editing: the drag lock guards the band, the area lock the selected flags, the used
    // mask and the area fields; the two are never held together.
    QMutex m_dragLock;
    QMutex m_areaLock;
    bool m_dragging = false;
    bool m_moved = false;
    QPoint m_start;
    QPoint m_currentPoint;
    quint8 m_areaUsed = 0;
    quint8 m_selected = 0;
    int m_left = 0;
    int m_top = 0;
    PagePreview m_preview;
    MotionGridLayer m_gridLayer;

    ComboBox *m_pChannel = nullptr;
    QPushButton *m_pCopy = nullptr;
    QPointer<CopyWidget> m_pCopyWindow;
    GroupBox *m_pMotionGroup = nullptr;
    QHBoxLayout *m_pMotionRow = nullptr;
    QVBoxLayout *m_pLeft = nullptr;
    QWidget *m_pSensitivityRow = nullptr;
    ComboBox *m_pSensitivity = nullptr;
    QLabel *m_pSensitivityLabel = nullptr;
    QWidget *m_pAreaRows = nullptr;
    ComboBox *m_pArea[4] = {};
    GroupBox *m_pRecordGroup = nullptr;
    QLabel *m_pRecordLabel = nullptr;
    ComboBox *m_pRecordList = nullptr;
    CheckBox *m_pAll = nullptr;
    QGroupBox *m_pChannelGroup = nullptr;
    CheckBox *m_pChannelBoxes[MaxChannels] = {};
    QGridLayout *m_pTrigger = nullptr;
    QLabel *m_pRow0Label = nullptr;
    ComboBox *m_pRow0 = nullptr;
    CheckBox *m_pRow0Box = nullptr;
    QLabel *m_pRow1Label = nullptr;
    ComboBox *m_pRow1 = nullptr;
    RecScheduleBox *m_pStrip = nullptr;
    QLabel *m_pRow2Label = nullptr;
    ComboBox *m_pRow2 = nullptr;
    CheckBox *m_pBox1475 = nullptr;
    CheckBox *m_pBox1476 = nullptr;
    QLabel *m_pRow4Label = nullptr;
    ComboBox *m_pRow4 = nullptr;
    CheckBox *m_pPush = nullptr;
    QWidget *m_pVideoColumn = nullptr;
    RubberWidget *m_pVideo = nullptr;
    PushButton *m_pSelectAll = nullptr;
    PushButton *m_pClear = nullptr;
};
