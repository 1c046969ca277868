#pragma once

#include "ByteRecord.h"
#include "ParamDlg.h"

class ComboBox;
class LineEdit;
class QLabel;

// The device's RTSP service (parameter 548): on/off, authentication, port and the account
// clients use, with a hint on the form of the stream addresses.
class RTSPPage : public ParamDlg
{
    Q_OBJECT
public:
    enum { CatalogueIndex = 13, ParamId = 548, RecordSize = 84 };
    enum Row { Enable, Auth, Port, User, Password, RowCount };
    // Where the record keeps its fields.
    enum { PortAt = 4, AuthAt = 8, EnableAt = 12, UserAt = 16, PasswordAt = 48, TextWidth = 32,
           CheckflagAt = 80, TextChars = 31 };

    explicit RTSPPage(QWidget *parent = nullptr);

    int queryParam() override;
    int queryDefaultParam() override { return 0; }
    int setParam() override;
    void initControls() override;

    ComboBox *enableCombo() const { return m_pEnable; }
    ComboBox *authCombo() const { return m_pAuth; }
    LineEdit *edit(Row row) const;
    QLabel *rowLabel(Row row) const { return m_pLabels[row]; }
    QLabel *hintLabel() const { return m_pHint; }
    const ByteRecord &record() const { return m_record; }

public slots:
    void OnCurrentIndexChanged(int index);

private:
    QLabel *m_pLabels[RowCount] = {};
    QWidget *m_pControls[RowCount] = {};
    ComboBox *m_pEnable = nullptr;
    ComboBox *m_pAuth = nullptr;
    QLabel *m_pHint = nullptr;
    ByteRecord m_record{RecordSize};
};
