#pragma once

#include "ByteRecord.h"
#include "ParamDlg.h"

class ComboBox;
class DateEdit;
class QLabel;
class QPushButton;
class QTableWidget;
class TimeEdit;

// The device log of older devices: Search is the frame's Save, which writes the criteria
// (parameter 580) and then reads the device's list of up to 300 entries (parameter 324).
class DevLog : public ParamDlg
{
    Q_OBJECT
public:
    enum {
        CatalogueIndex = 39,
        SearchParamId = 580,
        SearchSize = 56,
        ListParamId = 324,
        ListSize = 19208,
        MaxEntries = 300
    };

    explicit DevLog(QWidget *parent = nullptr);

    int queryParam() override;
    int queryDefaultParam() override { return 0; }
    int setParam() override;
    void initControls() override;

    // The used entries of a list: up to the first with an empty first text, at most 300.
    static int usedEntries(const ByteRecord &list);

    ComboBox *typeCombo() const { return m_pType; }
    DateEdit *startDate() const { return m_pStartDate; }
    DateEdit *endDate() const { return m_pEndDate; }
    TimeEdit *startTime() const { return m_pStartTime; }
    TimeEdit *endTime() const { return m_pEndTime; }
    QPushButton *searchButton() const { return m_pSearch; }
    QTableWidget *table() const { return m_pTable; }
    const ByteRecord &search() const { return m_search; }

public slots:
    void OnBtnSearchClicked();

private:
    void fillTable();

    QPushButton *m_pSearch = nullptr;
    ComboBox *m_pType = nullptr;
    DateEdit *m_pStartDate = nullptr;
    DateEdit *m_pEndDate = nullptr;
    TimeEdit *m_pStartTime = nullptr;
    TimeEdit *m_pEndTime = nullptr;
    QTableWidget *m_pTable = nullptr;
    ByteRecord m_list{ListSize};
    ByteRecord m_search{SearchSize};
};
