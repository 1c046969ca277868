#pragma once

#include "ByteRecord.h"
#include "ParamDlg.h"
#include "PageInterfaces.h"

class ComboBox;
class LineEdit;
class QLabel;
class QPushButton;
class RecScheduleBox;

// The device's cloud storage (parameter 563 on cloud kind 3, else 551): on/off, channels, two
// options, a short text and the storage type or the cloud mail's receiver; it activates the
// service (321) and asks the device to upgrade it (337). First child of the cloud container.
class CloudStoragePage : public ParamDlg
{
    Q_OBJECT
public:
    enum { ContainerIndex = 19, KindExParam = 563, KindExSize = 496, PlainParam = 551,
           PlainSize = 140 };

    explicit CloudStoragePage(QWidget *parent = nullptr);

    int queryParam() override;
    int queryDefaultParam() override { return 0; }
    int setParam() override;
    void initControls() override;

    int cloudKind() const { return m_kind; }
    ComboBox *enableCombo() const { return m_pEnable; }
    ComboBox *typeCombo() const { return m_pType; }
    ComboBox *option28Combo() const { return m_pOption28; }
    RecScheduleBox *channelStrip() const { return m_pChannels; }
    LineEdit *text30Edit() const { return m_pText30; }
    LineEdit *receiverEdit() const { return m_pReceiver; }
    QPushButton *activateButton() const { return m_pActivate; }
    QPushButton *emailButton() const { return m_pEmail; }
    QPushButton *upgradeButton() const { return m_pUpgrade; }
    RemoteTestState *testState() { return &m_test; }
    const ByteRecord &record() const { return m_kind == 3 ? m_recordEx : m_record; }

public slots:
    int OnBtnCloudStorageTest();
    int OnBtnUpgradeCloudStorage();

private slots:
    void OnCurrentIndexChanged(int index);

protected:
    void customEvent(QEvent *event) override;

private:
    int sendUpgrade(quint8 step);
    quint32 paramId() const { return m_kind == 3 ? KindExParam : PlainParam; }
    // A field's offset in the record in use.
    int at(int plain, int ex) const { return m_kind == 3 ? ex : plain; }
    // The record offset of the channel strip's word `word`; -1 past the record's words.
    int channelWordAt(int word) const;
    void setRowVisible(int row, bool visible);

    ComboBox *m_pEnable = nullptr;
    ComboBox *m_pType = nullptr;
    ComboBox *m_pOption28 = nullptr;
    ComboBox *m_pOption29 = nullptr;
    RecScheduleBox *m_pChannels = nullptr;
    LineEdit *m_pText30 = nullptr;
    LineEdit *m_pReceiver = nullptr;
    QLabel *m_pLabels[7] = {};
    QPushButton *m_pActivate = nullptr;
    QPushButton *m_pEmail = nullptr;
    QPushButton *m_pUpgrade = nullptr;
    ByteRecord m_record{PlainSize};
    ByteRecord m_recordEx{KindExSize};
    RemoteTestState m_test;
    int m_kind = 0;
};
