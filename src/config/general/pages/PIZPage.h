#pragma once

#include "ByteRecord.h"
#include "CopyWidget.h"
#include "QueriedPage.h"

#include <QVector>

class ComboBox;
class KvComboBox;
class QLabel;

// The serial control line of pan-tilt-zoom cameras (parameter 510): protocol, address and
// serial settings per channel. Two enabled channels may not share an address.
class PIZPage : public QueriedPage
{
    Q_OBJECT
public:
    enum { CatalogueIndex = 18, ParamId = 510, RecordSize = 276 };
    enum List { Option1835, Protocol, Baud, DataBits, StopBits, Parity, Enable, Address,
                ListCount };

    explicit PIZPage(QWidget *parent = nullptr);
    ~PIZPage() override;

    int setParam() override;
    void initControls() override;

    KvComboBox *channelCombo() const { return m_pChannel; }
    ComboBox *list(List l) const { return m_pLists[l]; }
    QLabel *listLabel(List l) const { return m_pLabels[l]; }
    const QVector<ByteRecord> &records() const { return m_records; }

    // True when two enabled records carry the same address from 1 to 255.
    static bool addressesClash(const QVector<ByteRecord> &records);

public slots:
    void doChannelComboBoxChanged();
    void copyWindows();
    void clickCopyButtonOk() override;

private:
    int query(bool defaults) override;
    int channelOfEntry(int entry) const;
    // The serial line's settings, protocol and enable: what a copy hands to other channels.
    void storeLine(ByteRecord &record) const;
    // A copy wrote the serial line's fields of the channel's record.
    void markLineCopied(int channel);
    void store(ByteRecord &record) const;
    void load(const ByteRecord &record);
    static void onRecord(const void *data, void *user);

    KvComboBox *m_pChannel = nullptr;
    ComboBox *m_pLists[ListCount] = {};
    QLabel *m_pLabels[ListCount] = {};
    QVector<ByteRecord> m_records;
    int m_previous = -1;
    int m_cap = 0;
    int m_type = 0;
};
