#pragma once

#include "ByteRecord.h"
#include "ParamDlg.h"

class ComboBox;
class QLabel;
class QTableWidget;

// The device's recording disks (parameter 503): a read-only table of the disks and what the
// device does when they are full, the one value written back.
class HDDPage : public ParamDlg
{
    Q_OBJECT
public:
    enum { CatalogueIndex = 17, ParamId = 503, HeaderSize = 528, RecordSize = 48 };

    explicit HDDPage(QWidget *parent = nullptr);

    int queryParam() override;
    int queryDefaultParam() override;
    int setParam() override;
    void initControls() override;

    ComboBox *overwriteCombo() const { return m_pOverwrite; }
    QLabel *overwriteLabel() const { return m_pOverwriteLabel; }
    QTableWidget *table() const { return m_pTable; }

    // The overwrite list's text ids for a device.
    static QList<int> overwriteTexts(int deviceType, quint8 byte228, bool havisk, bool jorn);
    // A capacity in kilobytes as the table shows it: whole G, else whole M.
    static QString capacityText(quint64 kilobytes);

private:
    int query(bool defaults);
    void resetTable();
    static void onHeader(const void *data, void *user);
    static void onDisk(const void *data, void *user);

    QLabel *m_pOverwriteLabel = nullptr;
    ComboBox *m_pOverwrite = nullptr;
    QTableWidget *m_pTable = nullptr;
    bool m_numbered = false;
    // The header as the device sent it, and the overwrite entry shown for it.
    ByteRecord m_header;
};
