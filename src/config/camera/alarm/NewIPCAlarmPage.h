#pragma once

#include "ByteRecord.h"
#include "ParamDlg.h"

class CheckBox;
class ComboBox;
class QLabel;

// The alarm page of an IP camera: one 72-byte device-wide record with three selectors, three
// switches and a selector offered only while its switch is on.
class NewIPCAlarmPage : public ParamDlg
{
    Q_OBJECT
public:
    enum { CatalogueIndex = 16, ParamId = 531, RecordSize = 72 };

    explicit NewIPCAlarmPage(QWidget *parent = nullptr);

    int queryParam() override;
    int queryDefaultParam() override { return 0; }
    int setParam() override;
    void initControls() override;

    // The selector beside the label of that text id (1987, 1988, 1478, 1470).
    ComboBox *selector(int textId) const;
    // The check box of that text id (1476, 1473, 1935).
    CheckBox *checkBox(int textId) const;
    QLabel *label1470() const { return m_pLabel1470; }

public slots:
    void OnEnableRecordChanged();

private:
    ComboBox *m_pSel1987 = nullptr;
    ComboBox *m_pSel1988 = nullptr;
    ComboBox *m_pSel1478 = nullptr;
    ComboBox *m_pSel1470 = nullptr;
    QLabel *m_pLabel1470 = nullptr;
    CheckBox *m_pBox1476 = nullptr;
    CheckBox *m_pBox1473 = nullptr;
    CheckBox *m_pBox1935 = nullptr;
    ByteRecord m_record{RecordSize};
    bool m_queryOk = false;
};
