#pragma once

#include "ByteRecord.h"
#include "ParamDlg.h"

#include <QVector>

class QFormLayout;
class QLabel;
class QLineEdit;

// The device's identity block (parameter 502) as fifteen read-only rows. Which rows show
// depends on the edition, the device's ability bits and model byte and the client language;
// the serial-like row 220 shows only a short plain letters-and-digits value.
class InFoPage : public ParamDlg
{
    Q_OBJECT
public:
    enum { CatalogueIndex = 24, ParamId = 502, RecordSize = 476 };

    explicit InFoPage(QWidget *parent = nullptr);

    int queryParam() override;
    int queryDefaultParam() override { return 0; }
    int setParam() override;
    void initControls() override;

    // True when the row-220 value may be shown: 1 to 38 ASCII letters and digits.
    static bool showsPlainId(const QString &value);

    // The row of a label text id: its value field, or null for an unknown id.
    QLineEdit *field(int labelId) const;
    bool rowShown(int labelId) const;
    const ByteRecord &record() const { return m_record; }

private:
    struct Row
    {
        int labelId;
        QLabel *label;
        QLineEdit *field;
        bool hidden;
    };
    void hideRow(int labelId);
    static void itemCallback(const void *data, void *user);

    ByteRecord m_record{RecordSize};
    QFormLayout *m_pForm = nullptr;
    QVector<Row> m_rows;
};
