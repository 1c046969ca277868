#pragma once

#include "KVAdapterRecords.h"
#include "PageInterfaces.h"
#include "ParamDlg.h"

#include <QStringList>

class ComboBox;
class DateEdit;
class QLabel;
class QPushButton;
class DeviceLogModel;
class QTableView;
class TimeEdit;

// The device log search of the maker's cameras and of DVRs: a main type, a sub type (cameras
// only) and a time span go to the device as one query; the entries come back later as an
// adapter event and fill a four-column table (a view over the result, read row by row as it
// is shown) whose icons carry each entry's details. It
// reads no parameter and saves nothing; the frame's log-search test runs its Search.
class NewIPCDevLog : public ParamDlg, public RemoteTestHost
{
    Q_OBJECT
public:
    enum { CatalogueIndex = 39, ResultEventType = 1017 };

    explicit NewIPCDevLog(QWidget *parent = nullptr);

    int queryParam() override { return -2; }
    int queryDefaultParam() override { return 0; }
    int setParam() override { return 0; }
    void initControls() override;

    // -1 when the times were refused, else the adapter's answer (non-zero = accepted).
    int OnBtnSearchClicked();
    // Fills the table from a result block (null = no block).
    void showLogResult(const void *block, int size);

    QList<RemoteTestKind> remoteTests() const override { return {RemoteTestKind::DevLogSearch}; }
    QAbstractButton *testButton(RemoteTestKind kind) const override;
    int startRemoteTest(RemoteTestKind kind) override;
    RemoteTestState *remoteTestState(RemoteTestKind kind) override;

    ComboBox *mainTypeCombo() const { return m_pMainType; }
    ComboBox *subTypeCombo() const { return m_pSubType; }
    QLabel *subTypeLabel() const { return m_pSubTypeLabel; }
    DateEdit *startDate() const { return m_pStartDate; }
    DateEdit *endDate() const { return m_pEndDate; }
    TimeEdit *startTime() const { return m_pStartTime; }
    TimeEdit *endTime() const { return m_pEndTime; }
    QPushButton *searchButton() const { return m_pSearch; }
    QTableView *table() const { return m_pTable; }
    DeviceLogModel *rows() const { return m_rows; }
    const DeviceLogQuery &query() const { return m_query; }
    // The tool tip of row `row`'s icon.
    QString detailOf(int row) const;

public slots:
    void OnMainTypeChanged(int index);

protected:
    void customEvent(QEvent *event) override;

private:
    bool ipCamera() const;

    QLabel *m_pMainTypeLabel = nullptr;
    QLabel *m_pSubTypeLabel = nullptr;
    QLabel *m_pStartLabel = nullptr;
    QLabel *m_pEndLabel = nullptr;
    QPushButton *m_pSearch = nullptr;
    ComboBox *m_pMainType = nullptr;
    ComboBox *m_pSubType = nullptr;
    DateEdit *m_pStartDate = nullptr;
    DateEdit *m_pEndDate = nullptr;
    TimeEdit *m_pStartTime = nullptr;
    TimeEdit *m_pEndTime = nullptr;
    QTableView *m_pTable = nullptr;
    DeviceLogModel *m_rows = nullptr;
    DeviceLogQuery m_query = {};
    QStringList m_logTypes;
    RemoteTestState m_testState;
};
