#pragma once

#include "ByteRecord.h"
#include "CopyWidget.h"
#include "QueriedPage.h"

#include <QVector>

class ComboBox;

class KvComboBox;
class QFormLayout;
class QLabel;
class QPushButton;

// The recorder's record parameters (parameter 519): three device-wide and three per-channel
// choices. On network and hybrid recorders the channel list names only the channels it may
// edit; each entry carries its channel number, which addresses the record.
class RecParaPage : public QueriedPage
{
    Q_OBJECT
public:
    enum { CatalogueIndex = 3, ParamId = 519, HeaderSize = 8, RecordSize = 12 };

    explicit RecParaPage(QWidget *parent = nullptr);
    ~RecParaPage() override;

    int setParam() override;
    void initControls() override;

    KvComboBox *channelCombo() const { return m_pChannel; }
    // The lists by their label text id: 601, 602, 603, 604, 607.
    ComboBox *list(int labelId) const;
    QLabel *listLabel(int labelId) const;
    const ByteRecord &header() const { return m_header; }
    const QVector<ByteRecord> &records() const { return m_records; }
    quint64 channelMask() const { return m_channelMask; }
    bool perChannel607() const;

public slots:
    void doChannelComboBoxChanged();
    void copyWindows();
    void clickCopyButtonOk() override;

private:
    int query(bool defaults) override;
    int channelOfEntry(int entry) const;
    bool list604Shown() const;
    void bindInputs();
    void takeRow(int labelId);
    static void onHeader(const void *data, void *user);
    static void onChannelRecord(const void *data, void *user);

    KvComboBox *m_pChannel = nullptr;
    QFormLayout *m_pForm = nullptr;
    ComboBox *m_pLists[5] = {};
    QLabel *m_pLabels[5] = {};

    ByteRecord m_header{HeaderSize};
    QVector<ByteRecord> m_records;
    int m_previous = 0;
    int m_cap = 0;
    int m_type = 0;
    quint8 m_model = 0;
    int m_hybridKind = 0;
    int m_analog = 0;
};
