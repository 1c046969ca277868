#pragma once

#include "ByteRecord.h"
#include "CopyWidget.h"
#include "PageInterfaces.h"
#include "PagePreview.h"
#include "ParamDlg.h"

#include <QMutex>
#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QVector>

class CheckBox;
class KvComboBox;
class QPainter;
class QPushButton;

// Privacy zones (parameter 509): up to four masked rectangles per channel, drawn by dragging on
// the channel's live picture, selected by clicking and deleted with Clear. Zones are edited in
// the preview's pixels and stored in a 704 x 576 space.
class PrivacyZonePage : public ParamDlg, public PreviewPage
{
    Q_OBJECT
public:
    enum { CatalogueIndex = 2, ParamId = 509, RecordSize = 108, Slots = 4,
           PreviewWidth = 550, PreviewHeight = 400 };
    enum : quint32 { SelectedOutline = 0xFFFFFF00u, Outline = 0x00FFFF00u,
                     ZoneFill = 0x32FF0000u };

    struct ZoneShape
    {
        double x = 0, y = 0, width = 0, height = 0;
        bool selected = false;
    };

    explicit PrivacyZonePage(QWidget *parent = nullptr);
    ~PrivacyZonePage() override;

    int queryParam() override;
    int queryDefaultParam() override;
    int setParam() override;
    void initControls() override;

    bool previewRunning() const override { return m_preview.running(); }
    void startPreview() override { startPreviewIfStopped(); }
    void stopPreview() override;
    void startPreviewIfStopped();
    static bool privacyPreviewRunning();

    static int drawCallback(QPainter *dc, int width, int height, void *user, int left, int top);
    void paintZones(QPainter *dc);

    // Both ways between the preview's W x H and the device's 704 x 576.
    static QVector<qint32> toDevice(const ZoneShape &shape, int w, int h);
    static ZoneShape toPreview(const QVector<qint32> &device, int w, int h);

    KvComboBox *channelCombo() const { return m_pChannel; }
    CheckBox *enableBox() const { return m_pEnable; }
    QPushButton *clearButton() const { return m_pClear; }
    QPushButton *copyButton() const { return m_pCopy; }
    CopyWidget *copyWindow() const { return m_pCopyWindow; }
    QWidget *previewArea() const { return m_pPreview; }
    QVector<ZoneShape> shapes() const;
    const QVector<ByteRecord> &records() const { return m_records; }
    int maxZones() const { return m_maxZones; }
    quint32 playerId() const { return m_preview.playerId(); }

signals:
    void previewRequest();

public slots:
    void OnCbnSelchangeComboCh();
    void copyWindows();
    void clickCopyButtonOk();
    void doPreview();
    void clearMaskZone();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int query(bool defaults);
    int channelOfEntry(int entry) const;
    void syncZones(int entry, bool store, bool load);
    void markZonesEdited();
    void rebuildList(bool hybridToo);
    void repaintPreview();
    static void onRecord(const void *data, void *user);

    KvComboBox *m_pChannel = nullptr;
    QPushButton *m_pCopy = nullptr;
    CheckBox *m_pEnable = nullptr;
    QPushButton *m_pClear = nullptr;
    QWidget *m_pPreview = nullptr;
    QPointer<CopyWidget> m_pCopyWindow;

    QVector<ByteRecord> m_records;
    int m_previous = -1;
    // Channels whose zones the operator drew, cleared or copied since the read: the others
    // keep their zone slots as read while their box shows what was read.
    QSet<int> m_zonesChanged;
    int m_cap = 0;
    int m_type = 0;
    int m_hybrid = 0;
    int m_analog = 0;
    int m_maxZones = Slots;
    int m_width = PreviewWidth;
    int m_height = PreviewHeight;
    PagePreview m_preview;

    // The shape list and the band are read by painting and written by the mouse: each under
    // its own lock, never both held.
    mutable QMutex m_shapeLock;
    QMutex m_bandLock;
    QVector<ZoneShape> m_shapes;
    bool m_drawing = false;
    bool m_moved = false;
    QPointF m_bandStart;
    QPointF m_bandCurrent;
};
