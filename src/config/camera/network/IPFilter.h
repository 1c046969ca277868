#pragma once

#include "ByteRecord.h"
#include "ParamDlg.h"

#include <QVector>

class ComboBox;
class QPushButton;
class QTableWidget;

// The camera's IP address filter: a mode and a list of addresses, each with an enabled box,
// edited in a table that is the working copy of the list until Save.
class IPFilter : public ParamDlg
{
    Q_OBJECT
public:
    enum { CatalogueIndex = 38, ParamId = 547 };

    explicit IPFilter(QWidget *parent = nullptr);

    int queryParam() override;
    int queryDefaultParam() override { return 0; }
    int setParam() override;
    void initControls() override;

    ComboBox *modeCombo() const { return m_pMode; }
    QTableWidget *table() const { return m_pTable; }
    QPushButton *addButton() const { return m_pAdd; }
    QPushButton *deleteButton() const { return m_pDelete; }
    int rowCount() const { return m_rowCount; }

public slots:
    void OnBtnAddClicked();
    void OnBtnDelClicked();
    void OnTableItemChanged();

private:
    static void copyHeader(const void *data, void *user);
    static void appendEntry(const void *data, void *user);
    void fillTable();
    // `origin`: the read entry the row shows (-1 for a row the operator added).
    void setRow(int row, const QString &address, bool enabled, int origin);

    ComboBox *m_pMode = nullptr;
    QTableWidget *m_pTable = nullptr;
    QPushButton *m_pAdd = nullptr;
    QPushButton *m_pDelete = nullptr;
    ByteRecord m_header{8};
    // The entries as the device sent them; a row keeps its entry's bytes wherever the
    // operator did not change it.
    QVector<QByteArray> m_entries;
    int m_rowCount = 0;
    bool m_queryOk = false;
};
