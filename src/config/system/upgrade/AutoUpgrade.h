#pragma once

#include "ByteRecord.h"
#include "KVUpgradeCheckPage.h"
#include "ParamDlg.h"

#include <QPointer>

class CheckBox;
class ComboBox;
class KVDevice;
class QPushButton;

// The device's automatic upgrade settings (parameter 556) and Detect, which asks the device
// at once whether new firmware is available. The answer reaches this page only in the edition
// whose sessions hand it over; the page then says what the device answered and, on request,
// puts the device into the FTP upgrade list.
class AutoUpgrade : public ParamDlg, public KVUpgradeCheckPage
{
    Q_OBJECT
public:
    enum { CatalogueIndex = 34, ParamId = 556, RecordSize = 88 };

    AutoUpgrade(QWidget *parent, KVDevice *device);

    int queryParam() override;
    int queryDefaultParam() override;
    int setParam() override;
    void initControls() override;

    void onUpgradeCheckResult(quint8 status) override;
    // The message the page shows for an answer status.
    static QString answerText(quint8 status);

    ComboBox *modeCombo() const { return m_pMode; }
    CheckBox *checkBox() const { return m_pCheck; }
    QPushButton *detectButton() const { return m_pDetect; }
    const ByteRecord &record() const { return m_record; }

public slots:
    void OnDetectBtnClicked();

private:
    int query(bool defaults);
    void showAnswer(quint8 status);

    QPointer<KVDevice> m_device;
    ByteRecord m_record{RecordSize};
    ComboBox *m_pMode = nullptr;
    CheckBox *m_pCheck = nullptr;
    QPushButton *m_pDetect = nullptr;
};
