/*
 * Declares a settings page that holds one byte record per entry and shows a single entry at a time
 * in its controls. The entry on display is tracked by m_shown, and the preview is started and
 * stopped through the PreviewPage overrides while a PagePreview member answers whether it runs.
 * The two static functions take their context as a void pointer, since they have no page instance
 * of their own.
 */
#pragma once

#include "ByteRecord.h"
#include "CopyWidget.h"
#include "PageInterfaces.h"
#include "PagePreview.h"
#include "ParamDlg.h"

#include <QPointer>
#include <QVector>

class CheckBox;
class ComboBox;
class LineEdit;
class NewNVRLiveVideoWidget;
class QLabel;
class QPainter;
class QPushButton;
class Slider;

// The on-screen display of each channel of a network recorder, IP camera or hybrid recorder
// (parameter 573, one 76-byte record per channel): name and time overlays, their formats and
// positions, with a live preview of the channel on which the operator drags the overlays.
class NewNVRLivePage : public ParamDlg, public PreviewPage
{
    Q_OBJECT
public:
    // The name field spans bytes 16 to 55 of a record (16 + 40 = 56), leaving 20 bytes behind it
    // before the record ends at 76. The numbers depend on one another, so a wider name would run
    // into those 20 bytes.
    enum { CatalogueIndex = 0, ParamId = 573, RecordSize = 76, NameOffset = 16, NameWidth = 40 };

    explicit NewNVRLivePage(QWidget *parent = nullptr);
    ~NewNVRLivePage() override;

    int queryParam() override;
    int queryDefaultParam() override;
    int setParam() override;
    void initControls() override;

    bool previewRunning() const override { return m_preview.running(); }
    void startPreview() override;
    void stopPreview() override;

    void loadChannel();
    void storeChannel();
    static void appendQueryItem(const void *item, void *user);
    static int previewDrawCallback(QPainter *dc, int width, int height, void *user, int left,
                                   int top);

    // Hands out a reference, not a copy: it follows later changes to the page's records and must
    // not outlive the page.
    const QVector<ByteRecord> &records() const { return m_records; }
    int shownEntry() const { return m_shown; }
    quint64 channelMask() const { return m_channelMask; }
    quint32 playerId() const { return m_preview.playerId(); }
    ComboBox *channelCombo() const { return m_pChannel; }
    QPushButton *copyButton() const { return m_pCopy; }
    CopyWidget *copyWindow() const { return m_pCopyWindow; }
    CheckBox *nameShownBox() const { return m_pNameShown; }
    CheckBox *timeShownBox() const { return m_pTimeShown; }
    LineEdit *nameEdit() const { return m_pName; }
    ComboBox *dateCombo() const { return m_pDate; }
    ComboBox *timeCombo() const { return m_pTime; }
    ComboBox *selector1439() const { return m_p1439; }
    ComboBox *selector234() const { return m_p234; }
    ComboBox *selector2130() const { return m_p2130; }
    Slider *transparencySlider() const { return m_pSlider; }
    NewNVRLiveVideoWidget *videoWidget() const { return m_pVideo; }

protected:
    void customEvent(QEvent *event) override;

private slots:
    void OnCurrnetChannelChanged(int row);
    void copyWindows();
    void clickCopyButtonOk();
    void OnDateFormatChanged(int index);
    void OnTimeFormatChanged(int index);
    void OnTransparencyChanged(int value);
    void onLabelMoved();

private:
    int query(bool defaults);
    void rebuildChannels(bool hybridRules);
    bool isCamera() const { return m_deviceType == 4; }
    int hybridNibble() const;
    RecordEdits::Field transparencyField() const;
    int recordIndexOf(int row) const;
    void showToast(const QString &text);

    QVector<ByteRecord> m_records;
    // Starts at -1, which is no valid index into m_records, so code that indexes with it has to
    // rule that value out first.
    int m_shown = -1;
    int m_areaW = 0;
    int m_areaH = 0;
    PagePreview m_preview;
    // The QPointer turns null by itself when the window is destroyed, so test it before use
    // instead of keeping a raw copy.
    QPointer<CopyWidget> m_pCopyWindow;
    ComboBox *m_pChannel = nullptr;
    QPushButton *m_pCopy = nullptr;
    CheckBox *m_pNameShown = nullptr;
    CheckBox *m_pTimeShown = nullptr;
    LineEdit *m_pName = nullptr;
    QLabel *m_pDateLabel = nullptr;
    ComboBox *m_pDate = nullptr;
    QLabel *m_pTimeLabel = nullptr;
    ComboBox *m_pTime = nullptr;
    QLabel *m_p1439Label = nullptr;
    ComboBox *m_p1439 = nullptr;
    QLabel *m_pSliderLabel = nullptr;
    Slider *m_pSlider = nullptr;
    QLabel *m_pSliderValue = nullptr;
    QLabel *m_p2130Label = nullptr;
    ComboBox *m_p2130 = nullptr;
    QLabel *m_p234Label = nullptr;
    ComboBox *m_p234 = nullptr;
    NewNVRLiveVideoWidget *m_pVideo = nullptr;
};
