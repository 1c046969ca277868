#pragma once

#include "ParamDlg.h"

#include <QByteArray>
#include <QStringList>
#include <QVector>

class QTableWidget;

// A read-only table of a recorder's channels, one row per channel record the device marks
// present: what the record and channel information pages share. They differ in the parameter,
// the record size and the cells of a row.
class ChannelTablePage : public ParamDlg
{
    Q_OBJECT
public:
    enum { PresentAt = 4 };

    ChannelTablePage(int paramId, int recordSize, int columns, int infoTextId,
                     QWidget *parent = nullptr);

    int queryParam() override;
    int queryDefaultParam() override { return 0; }
    int setParam() override { return 0; }

    QTableWidget *table() const { return m_pTable; }
    const QVector<QByteArray> &records() const { return m_records; }
    // Fills the table from records as the device delivered them.
    void fillTable(const QVector<QByteArray> &records);

protected:
    // Columns 1.. of a present record at list index `index` (column 0 is its name).
    virtual QStringList cells(const QByteArray &record, int index) const = 0;
    // The name prefix of IP channels.
    virtual QString ipPrefix() const = 0;
    void setTableLook(const QStringList &headers);

private:
    static void appendItem(const void *data, void *user);

    int m_paramId;
    int m_recordSize;
    QTableWidget *m_pTable = nullptr;
    QVector<QByteArray> m_records;
};
