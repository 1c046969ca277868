#pragma once

#include "ByteRecord.h"
#include "PageInterfaces.h"
#include "PagePreview.h"
#include "ParamDlg.h"
#include "RoiGeometry.h"

#include <QVector>

class ComboBox;
class LineEdit;
class QPainter;

// The regions of interest of an IP camera: eight rectangles per video stream (one 200-byte
// record per stream, as many as the device delivers), each with its switches and level,
// drawn, moved and resized with the mouse on the camera's live video.
class VideoRoi : public ParamDlg, public PreviewPage
{
    Q_OBJECT
public:
    enum {
        CatalogueIndex = 44,
        ParamId = 591,
        RecordSize = 200,
        RegionCount = 8,
        RegionSize = 24,
        FirstRegion = 8,
        StreamMask = 7
    };

    explicit VideoRoi(QWidget *parent = nullptr);

    int queryParam() override;
    int queryDefaultParam() override { return 0; }
    int setParam() override;
    void initControls() override;

    bool previewRunning() const override { return m_preview.running(); }
    void startPreview() override;
    void stopPreview() override;

    QComboBox *streamCombo() const;
    QComboBox *regionCombo() const;
    ComboBox *enableCombo() const { return m_pEnable; }
    ComboBox *modeCombo() const { return m_pMode; }
    ComboBox *levelCombo() const { return m_pLevel; }
    LineEdit *valueEdit() const { return m_pValue; }
    QWidget *videoPanel() const;
    const QVector<ByteRecord> &records() const { return m_records; }
    const RoiGeometry::Editor &editor() const { return m_editor; }

    // The page's overlay over one video frame: the shown region as a translucent red box.
    static int drawRoiCallback(QPainter *dc, int width, int height, void *user, int left,
                               int top);

signals:
    void previewRequest();

public slots:
    void doPreview();
    void OnSteamTypeChanged(int index);
    void OnRegionIDChanged(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static void appendRoiRecord(const void *data, void *user);
    void showRegion();
    void storeRegion();
    void encodeRegion(ByteRecord &record) const;
    // The inputs edit the shown region's fields of the shown stream's record.
    void bindRegion();
    bool hasShownRecord() const;
    int regionOffset() const { return FirstRegion + RegionSize * m_region; }
    QSize panelSize() const;

    ComboBox *m_pStream = nullptr;
    ComboBox *m_pRegion = nullptr;
    ComboBox *m_pEnable = nullptr;
    ComboBox *m_pMode = nullptr;
    ComboBox *m_pLevel = nullptr;
    LineEdit *m_pValue = nullptr;
    QWidget *m_pVideo = nullptr;

    QVector<ByteRecord> m_records;
    int m_stream = -1;
    int m_region = -1;
    RoiGeometry::Editor m_editor;
    // The shown record with the controls written in, as shown (or as last stored).
    bool m_queryOk = false;
    PagePreview m_preview;
};
