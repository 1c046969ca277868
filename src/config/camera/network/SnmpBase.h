#pragma once

#include "ByteRecord.h"
#include "ParamDlg.h"

class CheckBox;
class LineEdit;
class QLabel;

// The device's SNMP agent (parameter 584, 136 bytes): the protocol versions, their community
// texts, and whether and where traps go. Rows show only while they matter.
class SnmpBase : public ParamDlg
{
    Q_OBJECT
public:
    enum { CatalogueIndex = 40, ParamId = 584, RecordSize = 136, TextWidth = 16 };
    enum Row { Community1, Community2, TrapCommunity, TrapAddress, TrapFlag1, TrapFlag2,
               RowCount };

    explicit SnmpBase(QWidget *parent = nullptr);

    int queryParam() override;
    int queryDefaultParam() override { return 0; }
    int setParam() override;
    void initControls() override;

    // The four parts of a dotted address, each 0-255; false for anything else.
    static bool parseAddress(const QString &text, quint8 parts[4]);

    CheckBox *v1Box() const { return m_pV1; }
    CheckBox *v2cBox() const { return m_pV2c; }
    CheckBox *trapBox() const { return m_pTrap; }
    CheckBox *flagBox(int k) const { return k == 0 ? m_pFlag1 : m_pFlag2; }
    LineEdit *edit(Row row) const;
    // The label and control of a row are shown and hidden together.
    bool rowVisible(Row row) const;
    const ByteRecord &record() const { return m_record; }

public slots:
    void OnSNMPV1Clicked();
    void OnSNMPV2CClicked();
    void OnSNMPTrapClicked();

private:
    void setRowVisible(Row row, bool on);
    void versionChanged(CheckBox *self, CheckBox *other);
    void loadControls();

    CheckBox *m_pV1 = nullptr;
    CheckBox *m_pV2c = nullptr;
    CheckBox *m_pTrap = nullptr;
    CheckBox *m_pFlag1 = nullptr;
    CheckBox *m_pFlag2 = nullptr;
    QLabel *m_pLabels[RowCount] = {};
    QWidget *m_pControls[RowCount] = {};
    ByteRecord m_record{RecordSize};
    bool m_queried = false;
    // The traps box was ticked when both versions went off and took it with them: a version
    // turned on again brings it back.
    bool m_trapTakenOff = false;
};
