#pragma once

#include "ParamDlg.h"

#include <QByteArray>

class ComboBox;
class QTableWidget;

// The alarm kit's list view: the two kit-wide selectors (taken from the last record) and the
// sensor table. Ticking a sensor's box or changing a selector writes into the page's records
// at once; the page saves them.
class AlarmKitMain : public ParamDlg
{
    Q_OBJECT
public:
    explicit AlarmKitMain(QWidget *parent = nullptr);

    int queryParam() override { return 0; }
    int queryDefaultParam() override { return 0; }
    int setParam() override { return 0; }
    void initControls() override;

    // Keeps the page's record list and refills the table from it.
    void setRecords(QByteArray *records);

    ComboBox *stateCombo() const { return m_pState; }
    ComboBox *optionCombo() const { return m_pOption; }
    QTableWidget *table() const { return m_pTable; }

protected:
    void customEvent(QEvent *event) override;

private slots:
    void OnKitSelectorActivated();
    void OnItemChanged(int row, int column);

private:
    int recordCount() const;

    ComboBox *m_pState = nullptr;
    ComboBox *m_pOption = nullptr;
    QTableWidget *m_pTable = nullptr;
    QByteArray *m_records = nullptr;
};
