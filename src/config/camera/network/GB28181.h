/*
 * Declares a page that keeps one device record in m_record and edits it through a check box and
 * six rows, each made of a label and an edit at the same Row index.
 */
#pragma once

#include "ByteRecord.h"
#include "ParamDlg.h"

class CheckBox;
class LineEdit;
class QLabel;

// How the device registers with a GB/T 28181 video platform (parameter 586, 396 bytes).
class GB28181 : public ParamDlg
{
    Q_OBJECT
public:
    enum { CatalogueIndex = 42, ParamId = 586, RecordSize = 396 };
    // The values index the label and edit arrays as well as the offset and width tables, so a new
    // row needs an entry in each, in the same order.
    enum Row { DeviceId, AlarmInputId, ServerId, ServerIp, ServerPort, Password, RowCount };

    explicit GB28181(QWidget *parent = nullptr);

    int queryParam() override;
    int queryDefaultParam() override { return 0; }
    int setParam() override;
    void initControls() override;

    CheckBox *enableBox() const { return m_pEnable; }
    LineEdit *edit(Row row) const { return m_pEdits[row]; }
    QLabel *rowLabel(Row row) const { return m_pLabels[row]; }
    const ByteRecord &record() const { return m_record; }

public slots:
    void OnEnableChanged();

private:
    void loadControls();
    // The page's record with the inputs written in.
    ByteRecord storeControls() const;

    CheckBox *m_pEnable = nullptr;
    QLabel *m_pLabels[RowCount] = {};
    LineEdit *m_pEdits[RowCount] = {};
    ByteRecord m_record{RecordSize};
    bool m_queried = false;
};
