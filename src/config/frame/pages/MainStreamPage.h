#pragma once

#include "ByteRecord.h"
#include "CopyWidget.h"
#include "FormKit.h"
#include "MainStreamRules.h"
#include "QueriedPage.h"


class ComboBox;

class KvComboBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QPushButton;

// The recorder's main stream (parameter 507): per channel a resolution, frame rate, bit rate,
// level and switch, per device a resolution mode. The lists follow MainStreamRules; their
// index signals run the rules for every change, the page's own included, which the loading
// order of syncChannel relies on.
class MainStreamPage : public QueriedPage
{
    Q_OBJECT
public:
    enum { CatalogueIndex = 5, ParamId = 507, HeaderSize = 8, RecordSize = 24 };

    explicit MainStreamPage(QWidget *parent = nullptr);
    ~MainStreamPage() override;

    int setParam() override;
    void initControls() override;

    ComboBox *modeCombo() const { return m_pMode; }
    KvComboBox *channelCombo() const { return m_pChannel; }
    ComboBox *resolutionCombo() const { return m_pResolution; }
    ComboBox *frameRateCombo() const { return m_pFrameRate; }
    ComboBox *bitRateCombo() const { return m_pBitRate; }
    ComboBox *levelCombo() const { return m_pLevel; }
    ComboBox *switchCombo() const { return m_pSwitch; }
    const ByteRecord &header() const { return m_header; }
    const QVector<ByteRecord> &records() const { return m_records; }
    int shownChannel() const { return m_shown; }
    const MainStreamRules::Facts &facts() const { return m_facts; }
    MainStreamRules::Selection selection() const;

public slots:
    void doChannelComboBoxChanged();
    void copyWindows();
    void clickCopyButtonOk() override;
    // True when the bit-rate list was refilled.
    bool doChannelComboBoxMianfps();
    void doChannelComboBoxMainresolution();
    void doChannelComboBoxMode();
    // The operator chose a mode, resolution or frame rate: the lists the rules refill for
    // it count as changed too.
    void markRefills();

private:
    int query(bool defaults) override;
    // False when the capacity check failed and the page reloaded from the device.
    bool syncChannel(int channel, bool store, bool check);
    void storeShown();
    // Writes what the controls show into `rec` (the shown channel's record).
    void encodeShown(ByteRecord &rec) const;
    void loadShown();
    // The frame-rate entry of the record's rate, or the nearest listed one where the list has
    // none (shown as unlisted afterwards).
    void selectFrameRateOf(int b13);
    // Which lists showUnlistedValues checks against the shown record.
    struct Unlisted
    {
        bool newMode = false;
        bool frameRate = true;
        bool bitRate = true;
    };
    void showUnlistedValues(Unlisted which);
    bool modeDecidesResolution() const;
    bool checkEncodingCapacity();
    void updateSwitchVisibility();
    MainStreamRules::Codes codesOf(int channel) const;
    void fillResolutions(const QVector<MainStreamRules::Entry> &entries);
    void fillFrameRates(const QVector<int> &values);
    void fillBitRates(const QVector<MainStreamRules::Entry> &entries);
    void applyFrameRateRefill(const MainStreamRules::FrameRateRefill &refill);
    int chosenMode() const;
    static void onHeader(const void *data, void *user);
    static void onChannelRecord(const void *data, void *user);

    QLabel *m_pModeLabel = nullptr;
    ComboBox *m_pMode = nullptr;
    KvComboBox *m_pChannel = nullptr;
    QGroupBox *m_pGroup = nullptr;
    QFormLayout *m_pForm = nullptr;
    ComboBox *m_pResolution = nullptr;
    ComboBox *m_pFrameRate = nullptr;
    QLabel *m_pBitRateLabel = nullptr;
    ComboBox *m_pBitRate = nullptr;
    QLabel *m_pLevelLabel = nullptr;
    ComboBox *m_pLevel = nullptr;
    QLabel *m_pSwitchLabel = nullptr;
    ComboBox *m_pSwitch = nullptr;

    ByteRecord m_header{HeaderSize};
    QVector<ByteRecord> m_records;
    int m_shown = 0;
    int m_recordCap = 0;
    MainStreamRules::Facts m_facts;
    bool m_special = false;
    // Every channel is loaded and stored under a new mode: the resolution the new mode
    // decides is taken; values its lists have no entry for are kept.
    bool m_converting = false;
    QVector<MainStreamRules::Entry> m_resEntries;
    QVector<MainStreamRules::Entry> m_modeEntries;
    QVector<int> m_fpsValues;
    QVector<MainStreamRules::Entry> m_bitEntries;
    // The lists as the shown channel was loaded: choices set back to them show the frame
    // rate and bit rate as loaded again, not as the rules would refill them.
    struct Loaded
    {
        bool valid = false;
        FormKit::ListState mode, resolution, frameRate, bitRate;
        QVector<int> fpsValues;
        QVector<MainStreamRules::Entry> bitEntries;
    };
    Loaded m_loaded;
    void keepLoadedLists();
    void restoreLoadedLists();
};
