#pragma once

#include "ByteRecord.h"
#include "ParamDlg.h"

#include <QIcon>
#include <QList>
#include <QVector>

#include <functional>

class Dialog_Base;
class QPushButton;
class QTableWidget;

enum OPERATION_FLAG { OPERATION_ADD = 0, OPERATION_DELETE = 1, OPERATION_EDIT = 2 };

// The IP channels of a network or hybrid recorder (parameter 530): one row per IP channel with
// its camera, add, edit and remove actions, removal of the checked rows and the quick add of
// cameras found on the recorder's LAN. Every action is written at once and followed by a new
// query; the page never counts as modified.
class IPCamera : public ParamDlg
{
    Q_OBJECT
public:
    enum { CatalogueIndex = 1, ColumnCount = 13 };
    // Runs a modal dialog; tests answer it instead.
    using DialogRunner = std::function<int(Dialog_Base &)>;

    explicit IPCamera(QWidget *parent = nullptr);

    int queryParam() override;
    int queryDefaultParam() override;
    int setParam() override;
    void initControls() override;

    static void setDialogRunner(DialogRunner runner);

    QTableWidget *table() const { return m_pTable; }
    QPushButton *deleteButton() const { return m_pDelete; }
    QPushButton *quickAddButton() const { return m_pQuickAdd; }
    const QList<ByteRecord> &records() const { return m_records; }
    int analogCount() const;
    int poePortCount() const { return m_poePorts; }
    bool rowHasCamera(int row) const { return row >= 0 && row < m_hasCamera.size()
                                              && m_hasCamera[row]; }
    // Whether `row` stands for a record the device returned.
    bool rowHasRecord(int row) const;

signals:
    void tableRequest(OPERATION_FLAG flag, int row);

public slots:
    void OnCellClicked(int row, int column);
    void OnCellChanged(int row, int column);
    void OnDeleteClicked();
    void OnQuickAddClicked();
    void tableReponse(OPERATION_FLAG flag, int nRow);
    void refrush();

private:
    static void itemCallback(const void *data, void *user);
    void fillTable();
    int recordIndex(int row) const { return analogCount() + row; }
    // The channel word and in-use flag a write of the channel's record carries.
    void addressRow(ByteRecord &record, int channel, bool inUse);
    // Writes `record` for the selected row; the page's copy follows only when accepted.
    int writeRow(ByteRecord record, OPERATION_FLAG flag);
    // Counts each byte of `record` that differs from the channel's record as read as changed;
    // false when none does.
    bool markChanges(int channel, const ByteRecord &record);
    // The quick add's cameras: each record is its channel's as read with the camera's fields
    // in it. One request carries those that differ from what was read, each changed field
    // alone; none differing, nothing is sent. The adapter's result (0 when nothing was sent).
    int writeCameras(const QList<int> &channels, QList<ByteRecord> records);
    void reportRefusal();
    int runDialog(Dialog_Base &dialog);
    void sayCuts(const QString &cut);
    void untickRow(int row);

    QTableWidget *m_pTable = nullptr;
    QPushButton *m_pDelete = nullptr;
    QPushButton *m_pQuickAdd = nullptr;
    QList<ByteRecord> m_records;
    QVector<int> m_checked;
    QVector<int> m_hasCamera;
    QIcon m_icons[5];
    int m_selectedRow = -1;
    OPERATION_FLAG m_operation = OPERATION_ADD;
    int m_poePorts = 0;
};
