#pragma once

#include "ByteRecord.h"
#include "ParamDlg.h"

class CheckBox;
class ComboBox;
class QLabel;

// The alarm block of a device: four switches (two of them for IP cameras only) and a selector
// offered while the fourth is on, in one 60-byte device-wide record.
class AlarmBlock : public ParamDlg
{
    Q_OBJECT
public:
    enum { CatalogueIndex = 41, ParamId = 582, RecordSize = 60 };

    explicit AlarmBlock(QWidget *parent = nullptr);

    int queryParam() override;
    int queryDefaultParam() override { return 0; }
    int setParam() override;
    void initControls() override;

    // The check box of that text id (1933, 1934, 1473, 1935).
    CheckBox *checkBox(int textId) const;
    ComboBox *selector() const { return m_pSelector; }
    QLabel *selectorLabel() const { return m_pLabel; }

public slots:
    void OnEnableRecordChanged();

private:
    static void copyRecord(const void *data, void *user);

    CheckBox *m_pBox1933 = nullptr;
    CheckBox *m_pBox1934 = nullptr;
    CheckBox *m_pBox1473 = nullptr;
    CheckBox *m_pBox1935 = nullptr;
    QLabel *m_pLabel = nullptr;
    ComboBox *m_pSelector = nullptr;
    ByteRecord m_record{RecordSize};
    bool m_queryOk = false;
};
