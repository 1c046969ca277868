#pragma once

#include "ByteRecord.h"
#include "ParamDlg.h"

class ComboBox;

// The camera's lens shading: a main switch, a second on/off setting and a level shown from
// "6" down to "1" (one 72-byte record).
class LensShade : public ParamDlg
{
    Q_OBJECT
public:
    enum { CatalogueIndex = 36, ParamId = 592, RecordSize = 72 };

    explicit LensShade(QWidget *parent = nullptr);

    int queryParam() override;
    int queryDefaultParam() override { return 0; }
    int setParam() override;
    void initControls() override;

    ComboBox *switchCombo() const { return m_pSwitch; }
    ComboBox *secondCombo() const { return m_pSecond; }
    ComboBox *levelCombo() const { return m_pLevel; }

public slots:
    void OnODSwitchChanged();

private:
    static void copyLensShadeRecord(const void *data, void *user);

    ComboBox *m_pSwitch = nullptr;
    ComboBox *m_pSecond = nullptr;
    ComboBox *m_pLevel = nullptr;
    ByteRecord m_record{RecordSize};
    bool m_queryOk = false;
};
