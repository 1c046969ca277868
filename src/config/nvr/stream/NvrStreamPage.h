/*
 * Declares one settings page for the three stream kinds, built on QueriedPage. The page holds a
 * list of byte records but a single set of controls, so the controls stand for one channel at a
 * time and have to be filled from its record and written back to it. The fill functions work on
 * one resolution entry of a record, which is why they take both the record and an entry number.
 */
#pragma once

#include "ByteRecord.h"
#include "CopyWidget.h"
#include "QueriedPage.h"
#include "StreamTables.h"

#include <QList>

// Names are enough here because the header holds and returns these classes by pointer; a source
// file that calls into them needs their own headers.
class CheckBox;
class ComboBox;
class KvComboBox;
class LineEdit;
class QGridLayout;
class QHBoxLayout;
class QLabel;

// The main, sub and mobile stream pages of network and hybrid recorders and IP cameras
// (parameters 570, 571, 572): one class, the kind decides the parameter, the value lists and
// the few steps that differ. Every channel's edits stay in its record until Save sends all.
class NvrStreamPage : public QueriedPage
{
    Q_OBJECT
public:
    enum { RecordSize = 124 };

    NvrStreamPage(StreamTables::Kind kind, QWidget *parent = nullptr);

    static int catalogueIndexOf(StreamTables::Kind kind);
    static int paramIdOf(StreamTables::Kind kind);

    int setParam() override;
    void initControls() override;

    StreamTables::Kind kind() const { return m_kind; }
    // Hands out a reference to the live list, so a caller that needs a stable snapshot has to copy
    // it.
    const QList<ByteRecord> &records() const { return m_records; }
    KvComboBox *channelCombo() const { return m_pComChannel; }
    ComboBox *resolutionCombo() const { return m_pComResolution; }
    ComboBox *fpsCombo() const { return m_pComFps; }
    ComboBox *bitrateModeCombo() const { return m_pComBitrateMode; }
    ComboBox *bitrateCombo() const { return m_pComBitRate; }
    LineEdit *bitrateEdit() const { return m_pEditBitrate; }
    QLabel *rangeLabel() const { return m_pLabBitrateRange; }
    CheckBox *enableBox() const { return m_pChkEnable; }
    int shownChannel() const;
    int customMinimum() const { return m_nBitrateMin; }
    int customMaximum() const { return m_nBitrateMax; }

    // Neither call takes a channel, so the page's own state has to point at the right one
    // beforehand.
    void showChannel();
    void storeChannel();

protected:
    int query(bool defaults) override;
    void clickCopyButtonOk() override;

private slots:
    void OnChannelChanged(int nCurrentIndex);
    void OnResChanged(int nCurrentIndex);
    void OnBitrateModeChanged(int nCurrentIndex);
    void OnFpsChanged(int index);
    void OnRateCtrlChanged(int nCurrentIndex);
    void OnEnableClicked();
    void OnClickBtnCopy();
    void markRefills();

private:
    // Static and with an untyped user pointer, so it fits a plain function-pointer callback; there
    // is no this, and the context has to come in through user.
    static void appendStreamItem(const void *item, void *user);
    const KVChannelStatus *status(int channel) const;
    bool havisk() const;
    bool hybrid() const;
    int analogCount() const;
    void rebuildChannelList(bool defaults);
    // The lists of the record's resolution entry (none at -1), the record's value chosen in
    // each; a value a list lacks is shown as such.
    void fillFps(const ByteRecord &r, int entry);
    void fillBitrates(const ByteRecord &r, int entry);
    void takeBitrateRange(const ByteRecord &r, int entry);
    void takeBitrateRange(int lowest, int highest);
    void selectBitrateIndex(int index);
    void setCustomShown(bool custom);
    void bindCustomEdit(bool custom);
    void applyDefaultBitrate(int width, int height, int frameRate);
    void addRow(QGridLayout *grid, int row, int textId, QWidget *field);

    StreamTables::Kind m_kind;
    QList<ByteRecord> m_records;
    QList<int> m_lstBitrateValue;
    QList<int> m_lstMode2Bitrate;
    // Starts at -1, which is no valid list index, so row 0 is not taken for chosen on a new page.
    int m_nCurChannelRow = -1;
    int m_nBitrateMin = 0;
    int m_nBitrateMax = 0;
    int m_width = 0;
    int m_height = 0;
    int m_recordCap = 0;

    KvComboBox *m_pComChannel = nullptr;
    ComboBox *m_pComResolution = nullptr;
    ComboBox *m_pComFps = nullptr;
    ComboBox *m_pComVideoEncode = nullptr;
    ComboBox *m_pComEncodeOption = nullptr;
    ComboBox *m_pComBitrateMode = nullptr;
    ComboBox *m_pComBitRate = nullptr;
    LineEdit *m_pEditBitrate = nullptr;
    QLabel *m_pLabBitrateRange = nullptr;
    QHBoxLayout *m_pBitrateRow = nullptr;
    ComboBox *m_pComSwitch = nullptr;
    ComboBox *m_pComAudioEncode = nullptr;
    LineEdit *m_pEditQuality = nullptr;
    QLabel *m_pQualityHint = nullptr;
    ComboBox *m_pComRateCtrl = nullptr;
    ComboBox *m_pComQualityLevel = nullptr;
    CheckBox *m_pChkEnable = nullptr;
    // Eleven pointers, null until set; valid indexes run from 0 to 10.
    QLabel *m_pRowLabels[11] = {};
};
