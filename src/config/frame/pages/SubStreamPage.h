/*
 * Declares a page that edits many equal records through one set of widgets. m_buffer holds the
 * records and m_shown says whose values the widgets carry; syncChannel moves values between the
 * two. A widget's value is therefore missing from record() until the next store.
 */
#pragma once

#include "ByteRecord.h"
#include "CopyWidget.h"
#include "QueriedPage.h"
#include "SubStreamRules.h"


class ComboBox;

class KvComboBox;
class QLabel;
class QPushButton;

// The sub stream of a recorder's channels (parameter 526, one 24-byte record per channel):
// a two-way choice, the frame rate, the bit rate and a switch.
class SubStreamPage : public QueriedPage
{
    Q_OBJECT
public:
    enum { CatalogueIndex = 8, ParamId = 526, RecordSize = 24, MaxRecords = 64 };

    explicit SubStreamPage(QWidget *parent = nullptr);
    ~SubStreamPage() override;

    int setParam() override;
    void initControls() override;

    KvComboBox *channelCombo() const { return m_pChannel; }
    ComboBox *choiceCombo() const { return m_pChoice; }
    ComboBox *frameRateCombo() const { return m_pFrameRate; }
    ComboBox *bitRateCombo() const { return m_pBitRate; }
    ComboBox *switchCombo() const { return m_pSwitch; }
    int recordCount() const { return m_recordCount; }
    ByteRecord record(int channel) const;
    int shownChannel() const { return m_shown; }
    int maxFrameRate() const { return m_maxFrameRate; }

public slots:
    void doChannelComboBoxChanged();
    void copyWindows();
    void clickCopyButtonOk() override;
    void OnCbnSelchangeComboSubfps();
    // The operator's own choice of frame rate (not the page's when it shows a channel).
    void frameRatePicked();
    // Both are empty: the bit rate is read from its box when syncChannel stores, and the
    // resolution is not stored.
    void OnCbnSelchangeComboSubresolution() {}
    void OnCbnSelchangeComboSubbitrae() {}

protected:
    void customEvent(QEvent *event) override;

private:
    int query(bool defaults) override;
    // With store set, the widgets go into the record of m_shown first; channel is the one loaded
    // afterwards.
    void syncChannel(int channel, bool store);
    void fillBitRates(const QVector<SubStreamRules::Entry> &entries);
    bool checkEncodingCapacity();
    bool checkFrameRateLimit();
    quint8 *recordAt(int channel);

    QLabel *m_pChoiceLabel = nullptr;
    ComboBox *m_pChoice = nullptr;
    QLabel *m_pResolutionLabel = nullptr;
    ComboBox *m_pResolution = nullptr;
    QLabel *m_pFrameRateLabel = nullptr;
    ComboBox *m_pFrameRate = nullptr;
    ComboBox *m_pBitRate = nullptr;
    QLabel *m_pSwitchLabel = nullptr;
    ComboBox *m_pSwitch = nullptr;
    KvComboBox *m_pChannel = nullptr;

    QByteArray m_buffer{MaxRecords * RecordSize, '\0'};
    int m_recordCount = 0;
    // -1 until the first successful read, so that nothing is stored before there is a record.
    int m_shown = -1;
    int m_maxFrameRate = 25;
    // The code as in byte 14 of a record, not the index in the list.
    int m_frameRateCode = 0;
    SubStreamRules::Facts m_facts;
    // In the order of the bit rate box, so that its index can be used here.
    QVector<SubStreamRules::Entry> m_bitEntries;
};
