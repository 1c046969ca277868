/*
 * Shows and switches the analog channels held in one array of 64 fixed-size records. queryParam
 * reads the records of the channels served, then fills the table and the boxes from them; setParam
 * puts the box states back into the same array and sends it. The table shows the state last read
 * and does not follow the boxes. analogChannels() limits every loop over device data, so indexes
 * stay within the boxes and the array.
 */
#include "AnalogCh.h"

#include "CheckBox.h"
#include "DeviceRecordIo.h"
#include "HybridChannels.h"
#include "LanguageTable.h"
#include "PageProtocol.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

AnalogCh::AnalogCh(QWidget *parent)
    : ParamDlg(parent)
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pInfo->setText(getText(2114));
    m_pAll = new CheckBox(this);
    m_pAll->setText(getText(2114));
    auto *grid = new QGridLayout;
    grid->addWidget(m_pAll, 0, 0);
    // All 64 boxes exist from the start but stay hidden until initControls shows those the device
    // has. Row 0 belongs to the box for all, so i = 5 lands in row 2, column 1.
    for (int i = 0; i < MaxChannels; ++i) {
        m_pBoxes[i] = new CheckBox(this);
        m_pBoxes[i]->setText(getText(1487) + QString::number(i + 1));
        m_pBoxes[i]->hide();
        grid->addWidget(m_pBoxes[i], i / 4 + 1, i % 4);
    }
    m_pTable = new QTableWidget(this);
    m_pTable->setColumnCount(3);
    m_pTable->setFixedHeight(400);
    m_pTable->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(0);
    layout->addSpacing(20);
    layout->addWidget(m_pInfo);
    layout->addSpacing(20);
    layout->addWidget(m_pTable);
    layout->addSpacing(20);
    layout->addLayout(grid);
    layout->addStretch();
    connect(m_pAll, &QCheckBox::clicked, this, &AnalogCh::OnAllClicked);
    // The box for every channel sets the others; it holds no value of its own.
    edits().addSelector(m_pAll);
    for (int i = 0; i < MaxChannels; ++i)
        bindField(m_pBoxes[i], ParamId, i, {EnabledAt, 1}, RecordEdits::Kind::Flag);
}

int AnalogCh::analogChannels() const
{
    // The upper limit is also the size of m_pBoxes and of m_records, so a larger device count
    // cannot index past either.
    return qBound(0, HybridChannels::analogCount(this), int(MaxChannels));
}

void AnalogCh::initControls()
{
    // "Channel Name" in words of its own: the channel prefix run into the user-name caption
    // read "CHUser Name".
    m_pTable->setHorizontalHeaderLabels({getText(1489), getText(189), getText(1131)});
    m_pTable->horizontalHeader()->show();
    m_pTable->verticalHeader()->hide();
    m_pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pTable->setFixedSize(600, 300);
    for (int i = 0; i < analogChannels(); ++i)
        m_pBoxes[i]->show();
}

int AnalogCh::queryParam()
{
    // Clears what an earlier read left, so an old record cannot pass for a new one.
    m_records.fill('\0');
    const int result = DeviceRecordIo::queryItemsEx(m_loginHandle, ParamId, m_records.data(),
                                                    RecordSize, analogChannels());
    if (result != 0)
        return result;
    // Only the records of served channels become the comparison base; the zeroed rest of the array
    // is left out.
    edits().setReadItems(ParamId, m_records.left(analogChannels() * RecordSize), RecordSize);
    RemoteConfig::setPageReady(true);
    fillTable();
    // setChecked does not emit clicked, so showing the device's states does not run OnAllClicked.
    for (int i = 0; i < analogChannels(); ++i)
        m_pBoxes[i]->setChecked(m_records.at(i * RecordSize + EnabledAt) != 0);
    return 0;
}

void AnalogCh::fillTable()
{
    const QSignalBlocker blocker(m_pTable);
    const int n = analogChannels();
    m_pTable->setRowCount(n);
    for (int i = 0; i < n; ++i) {
        // Channel index 2 starts at byte 64, which puts its name at 72 and its state at 92.
        const char *rec = m_records.constData() + i * RecordSize;
        // The name may fill all 20 bytes without a terminator, so its length is bounded by the
        // field.
        const QByteArray name(rec + NameAt, int(qstrnlen(rec + NameAt, NameWidth)));
        const QString texts[3] = {getText(1487) + QString::number(i + 1),
                                  QString::fromUtf8(name),
                                  getText(rec[EnabledAt] != 0 ? 1494 : 1493)};
        for (int column = 0; column < 3; ++column) {
            auto *item = new QTableWidgetItem(texts[column]);
            item->setTextAlignment(Qt::AlignCenter);
            item->setFlags(column == 0 ? Qt::ItemIsEnabled
                                       : Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            // The table takes ownership of the item and deletes the one it replaces, so refilling
            // leaks nothing.
            m_pTable->setItem(i, column, item);
        }
    }
}

void AnalogCh::OnAllClicked()
{
    for (int i = 0; i < analogChannels(); ++i) {
        // Boxes already in the wanted state are skipped, so only channels that really change are
        // marked as edited.
        if (m_pBoxes[i]->isChecked() == m_pAll->isChecked())
            continue;
        m_pBoxes[i]->setChecked(m_pAll->isChecked());
        edits().markEdited(ParamId, i, {EnabledAt, 1});
    }
}

int AnalogCh::setParam()
{
    // A device without analog channels has nothing of this page's to keep.
    const int count = analogChannels();
    if (count == 0)
        return 0;
    // A box's byte goes back as read (another value than 0 or 1 included) unless toggled.
    for (int i = 0; i < count; ++i)
        m_records[i * RecordSize + EnabledAt] = char(m_pBoxes[i]->isChecked() ? 1 : 0);
    return sendItemEdits(ParamId, &m_records, RecordSize, MaxChannels);
}
