#pragma once

#include "ByteRecord.h"
#include "CopyWidget.h"
#include "QueriedPage.h"

#include <QVector>

class ComboBox;

class KvComboBox;
class LineEdit;
class QPushButton;

// How a recorder shows its live pictures (parameter 501): per channel a name and two display
// choices, per device two more. Names are UTF-8 in a 20-byte field (8 bytes entered) or, on
// devices with the long-name flag, a 32-byte field.
class LivePage : public QueriedPage
{
    Q_OBJECT
public:
    enum { CatalogueIndex = 0, ParamId = 501, HeaderSize = 8, ItemSize = 104 };

    explicit LivePage(QWidget *parent = nullptr);
    ~LivePage() override;

    int setParam() override;
    void initControls() override;

    KvComboBox *channelCombo() const { return m_pChannel; }
    LineEdit *nameEdit() const { return m_pName; }
    // The choice boxes by their label text id: 233, 234, 236, 237.
    ComboBox *choice(int labelId) const;
    const ByteRecord &header() const { return m_header; }
    const QVector<ByteRecord> &items() const { return m_items; }
    bool longNames() const { return m_longNames; }

    // Writes a name zero-filled into its field: at most the field's UTF-8 bytes, whole
    // characters.
    static void writeName(ByteRecord &item, const QString &name, bool longForm);
    static QString readName(const ByteRecord &item, bool longForm);

public slots:
    void comboBoxChanged();
    void copyWindows();
    void clickCopyButtonOk() override;

private:
    int query(bool defaults) override;
    void bindInputs();
    void storeChannel(int channel);
    void mirrorHeaderChoices();
    void showChannel(int channel, bool storeFirst);
    static void onHeader(const void *data, void *user);
    static void onItem(const void *data, void *user);

    KvComboBox *m_pChannel = nullptr;
    LineEdit *m_pName = nullptr;
    ComboBox *m_p233 = nullptr;
    ComboBox *m_p234 = nullptr;
    ComboBox *m_p236 = nullptr;
    ComboBox *m_p237 = nullptr;

    ByteRecord m_header{HeaderSize};
    QVector<ByteRecord> m_items;
    int m_current = 0;
    int m_cap = 0;
    quint8 m_model = 0;
    bool m_longNames = false;
};
