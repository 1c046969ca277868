/*
 * Declares a page with one number field and the 24-byte record behind it, which queryParam fills
 * and setParam copies as the base of a save.
 */
#pragma once

#include "ByteRecord.h"
#include "ParamDlg.h"

class LineEdit;

// The device's system ID, 0 to 999 (parameter 558).
class SystemID : public ParamDlg
{
    Q_OBJECT
public:
    enum { CatalogueIndex = 25, ParamId = 558, RecordSize = 24 };

    explicit SystemID(QWidget *parent = nullptr);

    int queryParam() override;
    int queryDefaultParam() override { return 0; }
    int setParam() override;

    LineEdit *idEdit() const { return m_pId; }
    const ByteRecord &record() const { return m_record; }

private:
    LineEdit *m_pId = nullptr;
    ByteRecord m_record{RecordSize};
};
