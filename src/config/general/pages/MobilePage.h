#pragma once

#include "ByteRecord.h"
#include "ParamDlg.h"

class LineEdit;

// The account mobile clients reach the device with (parameter 527): user name, password, port.
class MobilePage : public ParamDlg
{
    Q_OBJECT
public:
    enum { CatalogueIndex = 11, ParamId = 527, RecordSize = 84 };
    // Where the record keeps its fields.
    enum { UserAt = 4, PasswordAt = 40, PortAt = 76, TextWidth = 36 };

    explicit MobilePage(QWidget *parent = nullptr);

    int queryParam() override;
    int queryDefaultParam() override { return 0; }
    int setParam() override;
    void initControls() override;

    LineEdit *userEdit() const { return m_pUser; }
    LineEdit *passwordEdit() const { return m_pPassword; }
    LineEdit *portEdit() const { return m_pPort; }
    const ByteRecord &record() const { return m_record; }

private:
    LineEdit *m_pUser = nullptr;
    LineEdit *m_pPassword = nullptr;
    LineEdit *m_pPort = nullptr;
    ByteRecord m_record{RecordSize};
};
