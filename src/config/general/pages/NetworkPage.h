#pragma once

#include "ByteRecord.h"
#include "NetworkRules.h"
#include "ParamDlg.h"

class ComboBox;
class LineEdit;
class QLabel;

// The device's network settings (parameter 511): IP mode, addresses, ports, the log-in data
// of PPPoE and of mode 3, two switches. The record and the rules live in NetworkSettings and
// NetworkRules; this widget binds the rows to them.
class NetworkPage : public ParamDlg
{
    Q_OBJECT
public:
    enum { CatalogueIndex = 6, ParamId = 511 };

    explicit NetworkPage(QWidget *parent = nullptr);

    int queryParam() override;
    int queryDefaultParam() override;
    int setParam() override;
    void initControls() override;

    ComboBox *modeCombo() const { return m_pMode; }
    QLabel *rowLabel(int row) const { return m_pLabels[row]; }
    QWidget *rowControl(int row) const { return m_pControls[row]; }
    // The edit of a text row (0..13), null for the two switch rows.
    LineEdit *rowEdit(int row) const;
    ComboBox *switchCombo(int row) const;
    const ByteRecord &record() const { return m_record; }
    const NetworkRules::Setup &rules() const { return m_setup; }

public slots:
    void doChannelComboBoxMode();
    void OnEnChangeEditPort();

private:
    int query(bool defaults);
    void showSettings(const NetworkSettings &settings);
    NetworkRules::Editions editions() const;
    void setRowVisible(int row, bool visible);
    void setRowEnabled(int row, bool enabled);
    int currentMode() const;

    QLabel *m_pModeLabel = nullptr;
    ComboBox *m_pMode = nullptr;
    QLabel *m_pLabels[NetworkRules::RowCount] = {};
    QWidget *m_pControls[NetworkRules::RowCount] = {};
    ByteRecord m_record{NetworkSettings::RecordSize};
    NetworkRules::Setup m_setup;
    int m_type = 0;
    bool m_byte223 = false;
    bool m_mode3Offered = false;
};
