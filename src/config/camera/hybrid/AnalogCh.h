#pragma once

#include "ParamDlg.h"

#include <QByteArray>

class CheckBox;
class QTableWidget;

// Switches the analog channels of a hybrid recorder on and off (parameter 597, 32 bytes a
// channel): a read-only table of names and states and one box per analog channel. Save always
// sends the 64 records of the page's array.
class AnalogCh : public ParamDlg
{
    Q_OBJECT
public:
    enum { CatalogueIndex = 48, ParamId = 597, RecordSize = 32, MaxChannels = 64,
           NameAt = 8, NameWidth = 20, EnabledAt = 28 };

    explicit AnalogCh(QWidget *parent = nullptr);

    int queryParam() override;
    int queryDefaultParam() override { return 0; }
    int setParam() override;
    void initControls() override;

    // The analog channels the page serves: the device's count, at most 64.
    int analogChannels() const;
    CheckBox *allBox() const { return m_pAll; }
    CheckBox *channelBox(int k) const { return m_pBoxes[k]; }
    QTableWidget *table() const { return m_pTable; }
    const QByteArray &records() const { return m_records; }

private slots:
    void OnAllClicked();

private:
    void fillTable();

    CheckBox *m_pAll = nullptr;
    CheckBox *m_pBoxes[MaxChannels] = {};
    QTableWidget *m_pTable = nullptr;
    QByteArray m_records{MaxChannels * RecordSize, '\0'};
};
