/*
 * Searches the device's log and lists the result in a table. The search button goes through the
 * frame's save, which leads to setParam: it packs the dates, times and type into a criteria
 * record, sends it and, if that succeeds, calls queryParam to fetch the list. queryParam keeps the
 * fetched block and fillTable rebuilds the rows from it. The criteria must reach the device before
 * the list is read for the list to answer them.
 */
#include "DevLog.h"

#include "ComboBox.h"
#include "DateEdit.h"
#include "DeviceRecordIo.h"
#include "FormKit.h"
#include "FrameAccess.h"
#include "LanguageTable.h"
#include "PageProtocol.h"
#include "TimeEdit.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// An entry is two 32-byte texts side by side, after an 8-byte head. 300 entries give 8 + 300 * 64
// = 19208, which is ListSize.
enum { EntriesAt = 8, EntrySize = 64, TextWidth = 32 };

QHBoxLayout *queryRow(QWidget *label, QWidget *first, QWidget *second)
{
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addSpacing(10);
    layout->addWidget(label);
    layout->addSpacing(10);
    layout->addWidget(first);
    // A button stands further from the input than a second input does, so the one helper serves
    // all three rows.
    layout->addSpacing(second->inherits("QPushButton") ? 100 : 10);
    layout->addWidget(second);
    layout->addStretch();
    return layout;
}

// Writes six 32-bit numbers, 24 bytes from `at`. The year counts from 1900 but the month from 1: 5
// March 2024 starts 124, 3, 5.
void putTime(ByteRecord *record, int at, const QDate &date, const QTime &time)
{
    const int fields[6] = {date.year() - 1900, date.month(), date.day(),
                           time.hour(),        time.minute(), time.second()};
    for (int k = 0; k < 6; ++k)
        record->setI32(at + 4 * k, fields[k]);
}

} // namespace

DevLog::DevLog(QWidget *parent)
    : ParamDlg(parent)
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pInfo->setText(getText(1971));
    m_pSearch = new QPushButton(getText(1174), this);
    m_pSearch->setFixedSize(100, 23);
    m_pType = new ComboBox(this);
    m_pType->setFixedSize(150, 23);
    m_pStartDate = new DateEdit(this);
    m_pEndDate = new DateEdit(this);
    for (DateEdit *edit : {m_pStartDate, m_pEndDate}) {
        // Setting the starting values must not look like an input by the user, so the edit's
        // signals are held back here.
        const QSignalBlocker blocker(edit);
        edit->setFixedSize(120, 23);
        edit->setCalendarPopup(true);
        edit->setDateTime(QDateTime::currentDateTime());
    }
    m_pStartTime = new TimeEdit(this);
    m_pEndTime = new TimeEdit(this);
    // The search's span and kinds: an order to the device, not a record it holds.
    edits().addOrderInput(m_pType);
    edits().addOrderInput(m_pStartDate);
    edits().addOrderInput(m_pEndDate);
    edits().addOrderInput(m_pStartTime);
    edits().addOrderInput(m_pEndTime);
    for (TimeEdit *edit : {m_pStartTime, m_pEndTime}) {
        const QSignalBlocker blocker(edit);
        edit->setFixedSize(120, 23);
        edit->setDisplayFormat(QStringLiteral("hh:mm:ss"));
        // With both dates on today, the default span covers the whole day, from its first second
        // to its last.
        edit->setTime(edit == m_pStartTime ? QTime(0, 0, 0) : QTime(23, 59, 59));
    }
    m_pTable = new QTableWidget(this);
    m_pTable->setColumnCount(3);
    m_pTable->setFixedHeight(400);
    m_pTable->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(0);
    layout->addSpacing(10);
    layout->addWidget(m_pInfo);
    for (QHBoxLayout *r :
         {queryRow(FormKit::fixedLabel(1972, 100, this), m_pType, m_pSearch),
          queryRow(FormKit::fixedLabel(1973, 100, this), m_pStartDate, m_pStartTime),
          queryRow(FormKit::fixedLabel(1974, 100, this), m_pEndDate, m_pEndTime)}) {
        layout->addSpacing(10);
        layout->addLayout(r);
    }
    layout->addSpacing(10);
    layout->addWidget(m_pTable);
    layout->addStretch();
    connect(m_pSearch, &QPushButton::clicked, this, &DevLog::OnBtnSearchClicked);
}

void DevLog::initControls()
{
    m_pType->clear();
    // The position in this list is what setParam sends as the type, so the order of the ids
    // matters.
    for (int id : {1838, 1975, 1840, 1976, 1977})
        m_pType->addItem(getText(id));
    m_pType->setCurrentIndex(0);
    m_pTable->setHorizontalHeaderLabels({getText(164), getText(1978), getText(1979)});
    m_pTable->horizontalHeader()->show();
    m_pTable->verticalHeader()->hide();
    m_pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

int DevLog::usedEntries(const ByteRecord &list)
{
    int n = 0;
    // The count is tested first, so no text is read past the last entry. A gap ends the list:
    // entries after an empty one are not counted.
    while (n < MaxEntries && !list.text(EntriesAt + EntrySize * n, TextWidth).isEmpty())
        ++n;
    return n;
}

int DevLog::queryParam()
{
    ByteRecord block(ListSize);
    // The block's first word carries its own size in the request.
    block.setU32(0, ListSize);
    const int result = DeviceRecordIo::queryHeaderEx(m_loginHandle, ListParamId, &block, false);
    if (result != 0)
        return result;
    // Reached only on success, so a failed read leaves the earlier list and table in place.
    m_list = block;
    fillTable();
    RemoteConfig::setPageReady(true);
    return 0;
}

void DevLog::fillTable()
{
    const int n = usedEntries(m_list);
    const QSignalBlocker blocker(m_pTable);
    // Shrinking the row count also deletes the items of the dropped rows; setItem below replaces
    // those that remain.
    m_pTable->setRowCount(n);
    for (int i = 0; i < n; ++i) {
        auto *number = new QTableWidgetItem(QString::number(i + 1));
        number->setTextAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        number->setFlags(Qt::ItemIsEnabled);
        m_pTable->setItem(i, 0, number);
        for (int column = 1; column < 3; ++column) {
            // Column 1 takes the first text and column 2 the second: row 2, column 2 starts at 8 +
            // 128 + 32 = 168.
            const int at = EntriesAt + EntrySize * i + TextWidth * (column - 1);
            auto *item = new QTableWidgetItem(m_list.text(at, TextWidth));
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            m_pTable->setItem(i, column, item);
        }
    }
}

int DevLog::setParam()
{
    m_search.clear();
    m_search.setI32(0, SearchSize);
    // The two times fill bytes 4 to 27 and 28 to 51, which leaves the type at 52 and ends the
    // record at 56.
    putTime(&m_search, 4, m_pStartDate->date(), m_pStartTime->time());
    putTime(&m_search, 28, m_pEndDate->date(), m_pEndTime->time());
    // A combo with no current item reports -1, which is sent as 0.
    m_search.setI32(52, qMax(0, m_pType->currentIndex()));
    const int result = DeviceRecordIo::setHeader(m_loginHandle, SearchParamId, m_search);
    // The result returned is that of the write alone.
    if (result == 0)
        queryParam();
    return result;
}

void DevLog::OnBtnSearchClicked()
{
    FrameAccess::save(this);
}
