/*
 * Reads one fixed-size record per channel from the device and lists the present ones in a
 * read-only table. queryParam gathers the records through the appendItem callback, then hands them
 * to fillTable, which asks the subclass for the cells of a row and puts the channel name in front.
 * A subclass has to call setTableLook for the headers, and its cells must follow their order.
 */
#include "ChannelTablePage.h"

#include "QKVAdapter.h"
#include "HybridChannels.h"
#include "LanguageTable.h"
#include "PageProtocol.h"

#include <QHeaderView>
#include <QLabel>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtEndian>

ChannelTablePage::ChannelTablePage(int paramId, int recordSize, int columns, int infoTextId,
                                   QWidget *parent)
    : ParamDlg(parent)
    , m_paramId(paramId)
    , m_recordSize(recordSize)
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pInfo->setText(getText(infoTextId));
    m_pTable = new QTableWidget(this);
    m_pTable->setColumnCount(columns);
    m_pTable->setFixedHeight(400);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(0);
    layout->addSpacing(20);
    layout->addWidget(m_pInfo);
    layout->addSpacing(20);
    layout->addWidget(m_pTable);
    layout->addStretch();
}

void ChannelTablePage::setTableLook(const QStringList &headers)
{
    m_pTable->setHorizontalHeaderLabels(headers);
    m_pTable->horizontalHeader()->show();
    m_pTable->verticalHeader()->hide();
    m_pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pTable->setFixedSize(650, 300);
}

void ChannelTablePage::appendItem(const void *data, void *user)
{
    auto *page = static_cast<ChannelTablePage *>(user);
    // Records past the 256th and null data are dropped. The bytes are copied, so the list doesn't
    // depend on the callback's buffer.
    if (data && page && page->m_records.size() < 256)
        page->m_records.append(QByteArray(static_cast<const char *>(data), page->m_recordSize));
}

int ChannelTablePage::queryParam()
{
    m_records.clear();
    ParamSelector selector = {};
    selector.size = sizeof(ParamSelector);
    for (quint32 &word : selector.mask)
        word = 0xFFFFFFFFu;
    ParamQueryRequest request;
    request.paramId = quint32(m_paramId);
    request.selector = &selector;
    request.itemSize = quint32(m_recordSize);
    request.itemCallback = &ChannelTablePage::appendItem;
    request.user = this;
    const int result = QKVAdapterQueryParam(m_loginHandle, &request);
    // On failure the table keeps the rows of an earlier read, but the page is disabled.
    if (result != 0) {
        setEnabled(false);
        return result;
    }
    fillTable(m_records);
    RemoteConfig::setPageReady(true);
    setEnabled(true);
    return 0;
}

void ChannelTablePage::fillTable(const QVector<QByteArray> &records)
{
    const QSignalBlocker blocker(m_pTable);
    // A record too short to hold the 32-bit flag at offset 4 counts as absent, so the read stays
    // within its bytes.
    const auto present = [](const QByteArray &r) {
        return r.size() >= PresentAt + 4 && qFromLittleEndian<qint32>(r.constData() + PresentAt);
    };
    int rows = 0;
    for (const QByteArray &r : records)
        rows += present(r) ? 1 : 0;
    // The rows have to exist before setItem can place anything in them.
    m_pTable->setRowCount(rows);
    const int analog = HybridChannels::analogCount(this);
    int row = 0;
    for (int i = 0; i < records.size(); ++i) {
        if (!present(records[i]))
            continue;
        QStringList texts = cells(records[i], i);
        // The name comes from the list index, not the row. With 2 analog channels and record 1
        // absent, record 2 lands in row 1 but is still named as IP channel 1.
        texts.prepend(HybridChannels::name(i, analog, ipPrefix()));
        for (int column = 0; column < texts.size(); ++column) {
            auto *item = new QTableWidgetItem(texts[column]);
            item->setTextAlignment(Qt::AlignCenter);
            item->setFlags(column == 0 ? Qt::ItemIsEnabled
                                       : Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            m_pTable->setItem(row, column, item);
        }
        ++row;
    }
}
