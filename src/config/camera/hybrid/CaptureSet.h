#pragma once

#include "CopyWidget.h"
#include "ParamDlg.h"

#include <QByteArray>
#include <QPointer>

class ComboBox;
class QComboBox;
class QPushButton;

// Five snapshot settings per channel of a hybrid recorder (parameter 598, 16 bytes a
// channel). The boxes show the chosen channel's record; edits reach it when the channel is
// left, before a copy and on Save, which sends every channel's record.
class CaptureSet : public ParamDlg
{
    Q_OBJECT
public:
    enum { CatalogueIndex = 49, ParamId = 598, RecordSize = 16, SettingCount = 5 };

    explicit CaptureSet(QWidget *parent = nullptr);
    ~CaptureSet() override;

    int queryParam() override;
    int queryDefaultParam() override { return 0; }
    int setParam() override;
    void initControls() override;

    // The boxes of the setting bytes 8, 9, 10, 11, 12 in that order.
    ComboBox *settingBox(int k) const { return m_pSettings[k]; }
    QComboBox *channelCombo() const { return m_pChannel; }
    QPushButton *copyButton() const { return m_pCopy; }
    CopyWidget *copyWindow() const { return m_pCopyWindow; }
    int recordCount() const { return int(m_records.size() / RecordSize); }
    QByteArray record(int channel) const { return m_records.mid(channel * RecordSize, RecordSize); }
    // Channels the page serves: the device's count, at most 64.
    int channels() const;

    void switchChannelRecord(int boxIndex, bool store, bool load);

private slots:
    void OnChannelComChange();
    void OnClickBtnCopy();
    void OnClickCopyButtonOk();

private:
    static void appendItem(const void *data, void *user);
    int channelAt(int boxIndex) const;

    QComboBox *m_pChannel = nullptr;
    ComboBox *m_pSettings[SettingCount] = {};
    QPushButton *m_pCopy = nullptr;
    QPointer<CopyWidget> m_pCopyWindow;
    QByteArray m_records;
    int m_shownBoxIndex = -1;
};
