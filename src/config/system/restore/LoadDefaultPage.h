#pragma once

#include "ParamDlg.h"

#include <QByteArray>

class CheckBox;

// The groups of a device's settings that go back to factory defaults (parameter 521, set
// only): seven boxes and a select-all box. The page reads nothing from the device; Save sends
// the seven flags as they stand, also when none is checked.
class LoadDefaultPage : public ParamDlg
{
    Q_OBJECT
public:
    enum { CatalogueIndex = 27, ParamId = 521, RecordSize = 12, GroupCount = 7 };

    explicit LoadDefaultPage(QWidget *parent = nullptr);

    int queryParam() override;
    int queryDefaultParam() override { return 0; }
    int setParam() override;

    CheckBox *selectAllBox() const { return m_pAll; }
    // Group k (0..6), the box of text 246 + k.
    CheckBox *groupBox(int k) const { return m_pGroups[k]; }
    // The record the boxes give: size word 12, the seven flags, a zero byte.
    QByteArray record() const;

private slots:
    void selectAll();
    void selectOther();

private:
    CheckBox *m_pAll = nullptr;
    CheckBox *m_pGroups[GroupCount] = {};
};
