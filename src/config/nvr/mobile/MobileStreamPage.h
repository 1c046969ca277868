#pragma once

#include "CopyWidget.h"
#include "ParamDlg.h"

#include <QByteArray>
#include <QPointer>

class ComboBox;
class KvComboBox;
class QLabel;
class QPushButton;

// The mobile stream of each channel (parameter 545, 24 bytes per channel): frame rate, bitrate
// and on/off, with a frame-rate budget across channels and copy of one channel's settings to
// others. Hosted by the stream container.
class MobileStreamPage : public ParamDlg
{
    Q_OBJECT
public:
    enum { CatalogueIndex = 9, ParamId = 545, RecordSize = 24, MaxChannels = 64 };

    explicit MobileStreamPage(QWidget *parent = nullptr);

    int queryParam() override;
    int queryDefaultParam() override { return 0; }
    int setParam() override;
    void initControls() override;

    void switchChannel(int channel, bool store);
    bool checkFrameRates();

    // The 20-entry bitrate table (kbit/s) by index.
    static int bitrateValue(int index);
    // The frame rates the list offers, in order.
    QVector<int> frameRates() const;

    const QByteArray &records() const { return m_records; }
    quint8 recordByte(int channel, int offset) const;
    int shownChannel() const { return m_shown; }
    int exchangedChannels() const;
    KvComboBox *channelCombo() const { return m_pChannel; }
    ComboBox *resolutionCombo() const { return m_pResolution; }
    ComboBox *fpsCombo() const { return m_pFps; }
    ComboBox *bitrateCombo() const { return m_pBitrate; }
    ComboBox *switchCombo() const { return m_pSwitch; }
    QLabel *switchLabel() const { return m_pSwitchLabel; }
    QPushButton *copyButton() const { return m_pCopy; }
    CopyWidget *copyWindow() const { return m_pCopyWindow; }

protected:
    void customEvent(QEvent *event) override;

private slots:
    void OnComboChannelChnaged();
    void copyWindows();
    void clickCopyButtonOk();
    void OnComboResolutionChanged() {}
    void OnComboFpsChanged();
    // The operator's own choice of frame rate (not the page's when it shows a channel).
    void frameRatePicked();
    void OnComboBitrateChanged() {}

private:
    int rateOffset() const { return m_type == 3 || m_type == 4 ? 2 : 0; }
    quint8 *record(int channel);

    QByteArray m_records{RecordSize * MaxChannels, '\0'};
    int m_shown = -1;
    int m_lastRate = 0;
    int m_type = 0;
    quint64 m_classWord = 0;
    int m_channels = 0;
    int m_standard = 0;
    int m_switchLimit = 0;
    int m_rateLow = 0;
    int m_rateHigh = 0;
    int m_ruleByte = 0;
    QPointer<CopyWidget> m_pCopyWindow;
    KvComboBox *m_pChannel = nullptr;
    QPushButton *m_pCopy = nullptr;
    QLabel *m_pResolutionLabel = nullptr;
    ComboBox *m_pResolution = nullptr;
    ComboBox *m_pFps = nullptr;
    ComboBox *m_pBitrate = nullptr;
    QLabel *m_pSwitchLabel = nullptr;
    ComboBox *m_pSwitch = nullptr;
};
