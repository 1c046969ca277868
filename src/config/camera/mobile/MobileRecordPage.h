#pragma once

#include "ByteRecord.h"
#include "ParamDlg.h"

#include <QStringList>
#include <QVector>

class QLabel;
class QWidget;

// What the three mobile recorder pages share: one device-wide record read into the page,
// shown as a column of label and control rows, and (unless read-only) written back whole.
// Texts fill their field (no terminator needed when full), numbers are 32-bit patterns shown
// unsigned, options are combo indexes; an option matching no item shows no selection and is
// saved as it came.
class MobileRecordPage : public ParamDlg
{
    Q_OBJECT
public:
    struct Field
    {
        enum Kind { Option, Text, Number };
        Kind kind = Option;
        int offset = 0;
        int width = 1;
        int labelTextId = 0;
        QStringList items; // option items
        // A text or number that holds a kind of value (a server's address, its port).
        ValueRules::Kind value = ValueRules::Kind::None;

        static Field option(int offset, int labelTextId, const QStringList &items);
        static Field text(int offset, int width, int labelTextId);
        static Field number(int offset, int labelTextId);
        Field holding(ValueRules::Kind kind) const
        {
            Field f = *this;
            f.value = kind;
            return f;
        }
    };
    // The language texts of the ids, in order.
    static QStringList texts(std::initializer_list<int> ids);

    struct Shape
    {
        int paramId = 0;
        int recordSize = 0;
        int infoTextId = 0;
        bool readOnly = false;
        QSize labelSize;
        QSize controlSize;
        QVector<Field> rows; // in row order
    };

    MobileRecordPage(const Shape &shape, QWidget *parent = nullptr);

    int queryParam() override;
    int queryDefaultParam() override { return 0; }
    int setParam() override;
    void initControls() override;

    QWidget *control(int row) const { return m_controls.value(row); }
    QLabel *rowLabel(int row) const { return m_labels.value(row); }
    const ByteRecord &record() const { return m_record; }
    const Shape &shape() const { return m_shape; }

    // The text a number field's edit holds read as a signed 32-bit decimal; 0 otherwise.
    static quint32 numberPattern(const QString &text);
    // The field's bytes: the text cut at a character boundary to the width, zero-filled.
    static void writeText(ByteRecord *record, int offset, int width, const QString &text);
    static QString readText(const ByteRecord &record, int offset, int width);

private:
    void loadControls();

    Shape m_shape;
    ByteRecord m_record;
    QVector<QLabel *> m_labels;
    QVector<QWidget *> m_controls;
    bool m_queried = false;
};
