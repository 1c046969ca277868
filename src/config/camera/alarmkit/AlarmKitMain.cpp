/*
 * Shows a kit's sensor records as a five-column table with two selectors above it, and writes
 * ticks and selector choices straight back into the same byte array. The array belongs to the
 * caller of setRecords, which fills the widgets; the handlers later use the same pointer, so it
 * must stay valid while this view can be edited. Table row n stands for record n, and each handler
 * finds its bytes by multiplying the row by the record size. After a write, the parent widget is
 * told through PageChannels that something was modified.
 */
#include "AlarmKitMain.h"

#include "AlarmKitSensor.h"
#include "ByteRecord.h"
#include "ComboBox.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "PageChannels.h"
#include "PageProtocol.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

AlarmKitMain::AlarmKitMain(QWidget *parent)
    : ParamDlg(parent)
{
    m_pInfo->hide();
    auto selectorRow = [this](int textId, ComboBox **combo) {
        auto *label = new QLabel(getText(textId), this);
        label->setFixedSize(100, 23);
        *combo = new ComboBox(this);
        (*combo)->setFixedSize(150, 23);
        auto *row = new QHBoxLayout;
        row->addWidget(label);
        row->addWidget(*combo);
        row->addStretch();
        return row;
    };
    m_pTable = new QTableWidget(0, 5, this);
    m_pTable->setFixedHeight(400);
    m_pTable->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(20);
    layout->addLayout(selectorRow(1131, &m_pState));
    layout->addLayout(selectorRow(1990, &m_pOption));
    layout->addWidget(m_pTable);
    // activated comes only from a choice by the operator, so setting an index in code does not
    // reach the handler. cellChanged has no such limit and also fires for items set by code.
    connect(m_pState, &QComboBox::activated, this, &AlarmKitMain::OnKitSelectorActivated);
    connect(m_pOption, &QComboBox::activated, this, &AlarmKitMain::OnKitSelectorActivated);
    connect(m_pTable, &QTableWidget::cellChanged, this, &AlarmKitMain::OnItemChanged);
}

void AlarmKitMain::customEvent(QEvent *event)
{
    // The page above this view takes the edits.
    event->ignore();
}

void AlarmKitMain::initControls()
{
    m_pState->clear();
    m_pState->addItems({getText(1992), getText(1993)});
    m_pState->setCurrentIndex(0);
    m_pOption->clear();
    m_pOption->addItems(
        {QStringLiteral("0"), getText(1507), getText(1508), getText(1510), getText(1511)});
    m_pOption->setCurrentIndex(0);
    m_pTable->setHorizontalHeaderLabels({QString(), QString(), QString(), QString(), QString()});
    m_pTable->horizontalHeader()->hide();
    m_pTable->verticalHeader()->hide();
    m_pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

// The division drops a trailing partial record: 1000 bytes count as 2 records of 424. Before
// setRecords, the null pointer counts as 0, which keeps the handlers from touching it.
int AlarmKitMain::recordCount() const
{
    return m_records ? int(m_records->size()) / AlarmKitSensor::RecordSize : 0;
}

void AlarmKitMain::setRecords(QByteArray *records)
{
    m_records = records;
    const int count = recordCount();
    {
        // Without the blocker, filling the cells would run OnItemChanged and report the page as
        // modified before the operator touched anything.
        const QSignalBlocker blocker(m_pTable);
        // Old items must go first, since a kind without an icon sets no item in column 1 and would
        // otherwise show the icon of the previous list.
        m_pTable->clearContents();
        m_pTable->setRowCount(count);
        for (int row = 0; row < count; ++row) {
            const ByteRecord r = ByteRecord::fromBytes(
                m_records->mid(row * AlarmKitSensor::RecordSize, AlarmKitSensor::RecordSize));
            auto *enabled = new QTableWidgetItem;
            // Column 0 is the only one with a check box, and its state is the only table content
            // written back.
            enabled->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
            enabled->setCheckState(r.u8(AlarmKitSensor::EnabledOffset) ? Qt::Checked
                                                                       : Qt::Unchecked);
            m_pTable->setItem(row, 0, enabled);
            const QString icon = AlarmKitSensor::iconName(r.u8(AlarmKitSensor::KindOffset));
            if (!icon.isEmpty()) {
                auto *item = new QTableWidgetItem(iconNamed(icon), QString());
                // The name is kept beside the icon, since the icon itself cannot tell which one
                // was loaded.
                item->setData(Qt::UserRole, icon);
                m_pTable->setItem(row, 1, item);
            }
            auto *name = new QTableWidgetItem(
                r.text(AlarmKitSensor::NameOffset, AlarmKitSensor::NameWidth));
            name->setTextAlignment(Qt::AlignCenter);
            name->setFlags(Qt::ItemIsEnabled);
            m_pTable->setItem(row, 2, name);
            auto *code = new QTableWidgetItem(QString::number(r.u32(AlarmKitSensor::CodeOffset)));
            code->setTextAlignment(Qt::AlignCenter);
            code->setFlags(Qt::ItemIsEnabled);
            m_pTable->setItem(row, 3, code);
            auto *setting = new QTableWidgetItem(getText(1991));
            setting->setTextAlignment(Qt::AlignCenter);
            setting->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            m_pTable->setItem(row, 4, setting);
        }
    }
    const QSignalBlocker stateBlock(m_pState);
    const QSignalBlocker optionBlock(m_pOption);
    // With no record there is no last one to read, so both selectors fall back to their first
    // item.
    if (count == 0) {
        m_pState->setCurrentIndex(0);
        m_pOption->setCurrentIndex(0);
        return;
    }
    // The last record starts at (count - 1) * 424, for instance byte 848 when there are 3.
    const char *last = m_records->constData() + (count - 1) * AlarmKitSensor::RecordSize;
    // The cast keeps bytes from 128 up from turning negative where char is signed. A byte beyond
    // the last item leaves the combo without a selection, at index -1, which
    // OnKitSelectorActivated does not write back.
    m_pState->setCurrentIndex(quint8(last[AlarmKitSensor::KitStateOffset]));
    m_pOption->setCurrentIndex(quint8(last[AlarmKitSensor::KitOptionOffset]));
}

// Both values are written whichever selector was used, so records that differed before come to
// agree with what the selectors show.
void AlarmKitMain::OnKitSelectorActivated()
{
    // Kit-wide values: every sensor's record carries them.
    const int count = recordCount();
    for (int n = 0; n < count; ++n) {
        char *r = m_records->data() + n * AlarmKitSensor::RecordSize;
        // Index -1 means no selection; stored as a char it would read back as 255, so the old byte
        // stays instead.
        if (m_pState->currentIndex() >= 0)
            r[AlarmKitSensor::KitStateOffset] = char(m_pState->currentIndex());
        if (m_pOption->currentIndex() >= 0)
            r[AlarmKitSensor::KitOptionOffset] = char(m_pOption->currentIndex());
    }
    if (parentWidget())
        PageChannels::postModified(parentWidget());
}

void AlarmKitMain::OnItemChanged(int row, int column)
{
    // Filters out columns without a check box. The row test also covers the case without records,
    // as the count is then 0.
    if (column != 0 || row < 0 || row >= recordCount())
        return;
    QTableWidgetItem *item = m_pTable->item(row, 0);
    // Any nonzero enabled byte shows as ticked, but a changed tick stores exactly 1 or 0. For row
    // 2 the byte written is 2 * 424 + 31 = 879.
    m_records->data()[row * AlarmKitSensor::RecordSize + AlarmKitSensor::EnabledOffset] =
        char(item && item->checkState() == Qt::Checked ? 1 : 0);
    if (parentWidget())
        PageChannels::postModified(parentWidget());
}
