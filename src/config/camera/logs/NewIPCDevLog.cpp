/*
 * Searches a device's log and shows the answer as a table. initControls fills the main types, and
 * selecting one drives OnMainTypeChanged, which rebuilds the sub types. A search turns the combo
 * indexes and the two times into m_query and hands it to the adapter with this page as receiver.
 * The answer arrives later in customEvent, which passes the block to showLogResult and on to the
 * table model. initControls has to run before a result is shown, because it gathers the log-type
 * texts the model is given.
 */
#include "NewIPCDevLog.h"

#include "FormKit.h"
#include "VexaLog.h"

#include "ComboBox.h"
#include "CentredIconDelegate.h"
#include "DateEdit.h"
#include "DeviceLogModel.h"
#include "DeviceLogRows.h"
#include "FrameAccess.h"
#include "FrameTexts.h"
#include "KVSdkEvent.h"
#include "LanguageTable.h"
#include "PageProtocol.h"
#include "QKVAdapter.h"
#include "TimeEdit.h"

#include <QDateTime>
#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Puts 10 pixels before each widget, except before the third, where gapAfterSecond applies. The
// closing stretch is the last item, so a caller that adds more must insert at count() - 1 to stay
// left of it.
QHBoxLayout *widgetRow(std::initializer_list<QWidget *> widgets, int gapAfterSecond = 10)
{
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addSpacing(10);
    int k = 0;
    for (QWidget *w : widgets) {
        if (k > 0)
            layout->addSpacing(k == 2 ? gapAfterSecond : 10);
        layout->addWidget(w);
        ++k;
    }
    layout->addStretch();
    return layout;
}

} // namespace

NewIPCDevLog::NewIPCDevLog(QWidget *parent)
    : ParamDlg(parent)
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pInfo->setText(getText(1971));
    m_pMainTypeLabel = FormKit::fixedLabel(1981, 100, this);
    m_pSubTypeLabel = FormKit::fixedLabel(1982, 100, this);
    m_pStartLabel = FormKit::fixedLabel(1973, 100, this);
    m_pEndLabel = FormKit::fixedLabel(1974, 100, this);
    m_pSearch = new QPushButton(getText(1174), this);
    m_pSearch->setFixedSize(100, 23);
    m_pMainType = new ComboBox(this);
    m_pSubType = new ComboBox(this);
    m_pMainType->setFixedSize(150, 23);
    m_pSubType->setFixedSize(150, 23);
    m_pStartDate = new DateEdit(this);
    m_pEndDate = new DateEdit(this);
    for (DateEdit *edit : {m_pStartDate, m_pEndDate}) {
        const QSignalBlocker blocker(edit);
        edit->setFixedSize(120, 23);
        edit->setCalendarPopup(true);
        edit->setDateTime(QDateTime::currentDateTime());
    }
    m_pStartTime = new TimeEdit(this);
    m_pEndTime = new TimeEdit(this);
    // The search's span and kinds: an order to the device, not a record it holds.
    edits().addOrderInput(m_pMainType);
    edits().addOrderInput(m_pSubType);
    edits().addOrderInput(m_pStartDate);
    edits().addOrderInput(m_pEndDate);
    edits().addOrderInput(m_pStartTime);
    edits().addOrderInput(m_pEndTime);
    for (TimeEdit *edit : {m_pStartTime, m_pEndTime}) {
        const QSignalBlocker blocker(edit);
        edit->setFixedSize(120, 23);
        edit->setDisplayFormat(QStringLiteral("hh:mm:ss"));
    }
    {
        const QSignalBlocker blocker(m_pEndTime);
        m_pStartTime->setTime(QTime(0, 0, 0));
        m_pEndTime->setTime(QTime(23, 59, 59));
    }
    m_pTable = new QTableView(this);
    m_rows = new DeviceLogModel(m_pTable);
    m_pTable->setModel(m_rows);
    m_pTable->setItemDelegateForColumn(DeviceLogModel::DetailColumn,
                                       new CentredIconDelegate(m_pTable));
    m_pTable->setFixedHeight(350);
    m_pTable->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_pTable->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(0);
    layout->addSpacing(10);
    layout->addWidget(m_pInfo);
    QHBoxLayout *first = widgetRow({m_pMainTypeLabel, m_pMainType});
    // The row holds five items here: margin, label, gap, combo and stretch. The wide gap goes in
    // at index 4, which moves the stretch to 5, and the button then goes in at 5.
    first->insertSpacing(first->count() - 1, 100);
    first->insertWidget(first->count() - 1, m_pSearch);
    for (QHBoxLayout *r : {first, widgetRow({m_pSubTypeLabel, m_pSubType}),
                           widgetRow({m_pStartLabel, m_pStartDate, m_pStartTime}),
                           widgetRow({m_pEndLabel, m_pEndDate, m_pEndTime})}) {
        layout->addSpacing(10);
        layout->addLayout(r);
    }
    layout->addSpacing(10);
    layout->addWidget(m_pTable);
    layout->addStretch();
    connect(m_pMainType, &QComboBox::currentIndexChanged, this,
            &NewIPCDevLog::OnMainTypeChanged);
}

// Without device information the page behaves as for a device that is no camera.
bool NewIPCDevLog::ipCamera() const
{
    return m_pDeviceInfo && m_pDeviceInfo->facts().rawType == 4;
}

void NewIPCDevLog::initControls()
{
    const bool camera = ipCamera();
    m_pSubTypeLabel->setVisible(camera);
    m_pSubType->setVisible(camera);
    {
        const QSignalBlocker blocker(m_pMainType);
        m_pMainType->clear();
        for (int id : DeviceLogRows::mainTypeTexts(camera))
            m_pMainType->addItem(getText(id));
        m_pMainType->addItem(getText(1085));
    }
    // Filling the combo under the blocker has already selected its first entry unseen. Going to -1
    // first makes the step to the last entry a real change even in a one-entry list, so
    // OnMainTypeChanged runs and sets up the sub types; it ignores the -1 itself.
    m_pMainType->setCurrentIndex(-1);
    m_pMainType->setCurrentIndex(m_pMainType->count() - 1);
    m_rows->setHeaderTexts({getText(164), getText(1979), getText(1980), getText(1978)});
    m_pTable->horizontalHeader()->show();
    m_pTable->verticalHeader()->hide();
    m_pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTable->setSelectionMode(QAbstractItemView::NoSelection);
    m_pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Emptied first so that a second call does not append the texts again. Index k holds text 2006
    // + k, up to 2079.
    m_logTypes.clear();
    for (int k = 0; k < DeviceLogRows::LogTypeCount; ++k)
        m_logTypes << getText(DeviceLogRows::FirstLogTypeText + k);
}

// The last entry means all types, whatever the list's length: index 6 is that entry on a DVR,
// which has six main types, but a real main type on a camera, which has seven. On a DVR the sub
// types are filled too but stay hidden at their last entry, so the query asks for all of them.
void NewIPCDevLog::OnMainTypeChanged(int index)
{
    if (index == -1)
        return;
    const bool all = index == m_pMainType->count() - 1;
    if (!all && m_pSubType->isHidden() && ipCamera()) {
        m_pSubTypeLabel->show();
        m_pSubType->show();
    }
    const QSignalBlocker blocker(m_pSubType);
    m_pSubType->clear();
    if (all) {
        m_pSubTypeLabel->hide();
        m_pSubType->hide();
    } else {
        for (int id : DeviceLogRows::subTypeTexts(index))
            m_pSubType->addItem(getText(id));
    }
    m_pSubType->addItem(getText(1085));
    m_pSubType->setCurrentIndex(m_pSubType->count() - 1);
}

int NewIPCDevLog::OnBtnSearchClicked()
{
    qCDebug(lcConfig) << "NewIPCDevLog::OnBtnSearchClicked()";
    m_query = DeviceLogQuery();
    const int main = m_pMainType->currentIndex();
    const int sub = m_pSubType->currentIndex();
    // A combo index is sent as the type's code, so the order of the entries matters. The last
    // entry, or no selection, becomes 255.
    m_query.mainType = main == m_pMainType->count() - 1 || main < 0 ? DeviceLogRows::AllTypes
                                                                     : main;
    m_query.subType = quint16(sub == m_pSubType->count() - 1 || sub < 0
                                  ? int(DeviceLogRows::AllTypes)
                                  : sub);
    m_query.start = DeviceLogRows::logTime(m_pStartDate->date(), m_pStartTime->time());
    m_query.end = DeviceLogRows::logTime(m_pEndDate->date(), m_pEndTime->time());
    // Equal times pass; a start later than the end is refused before the device is contacted.
    if (DeviceLogRows::timeKey(m_query.start) > DeviceLogRows::timeKey(m_query.end)) {
        FrameAccess::toast(QStringLiteral("The end time must be greater than the start time."));
        return -1;
    }
    DeviceLogQueryRequest request;
    // The request is local, but the query it points to is a member and outlives this call.
    request.query = &m_query;
    request.receiver = this;
    const int answer = QKVAdapterQueryLog(m_loginHandle, &request);
    // Only the low byte decides: an answer of 256 counts as a failure, while 257 is accepted and
    // returned whole.
    if ((answer & 0xFF) == 0) {
        // The page stays usable so that the operator can search again.
        FrameAccess::showStatus(this, FrameTexts::saveFailed());
        return 0;
    }
    return answer;
}

void NewIPCDevLog::showLogResult(const void *block, int size)
{
    if (!block) {
        FrameAccess::showStatus(this, FrameTexts::saveFailed());
        return;
    }
    const char *bytes = static_cast<const char *>(block);
    // QByteArray copies the bytes, so the table does not depend on the event's block afterwards. A
    // negative size would make it look for a terminating zero instead, hence the clamp to 0.
    m_rows->setBlock(QByteArray(bytes, qMax(size, 0)), ipCamera(), m_logTypes);
    // The count is the block's first 32-bit word, read only when four bytes are there. A count of
    // exactly 4000 already gives the limit message.
    const qint32 reported = size >= 4 ? *reinterpret_cast<const qint32 *>(bytes) : 0;
    FrameAccess::showStatus(this, reported >= DeviceLogRows::MaxRows
                                      ? QStringLiteral("Log'count > 4000,only show front of "
                                                       "4000 records.")
                                      : QStringLiteral("Query Log Success"));
}

QString NewIPCDevLog::detailOf(int row) const
{
    return m_rows->detailOf(row);
}

QAbstractButton *NewIPCDevLog::testButton(RemoteTestKind kind) const
{
    return kind == RemoteTestKind::DevLogSearch ? m_pSearch : nullptr;
}

int NewIPCDevLog::startRemoteTest(RemoteTestKind kind)
{
    return kind == RemoteTestKind::DevLogSearch ? OnBtnSearchClicked() : 0;
}

RemoteTestState *NewIPCDevLog::remoteTestState(RemoteTestKind kind)
{
    return kind == RemoteTestKind::DevLogSearch ? &m_testState : nullptr;
}

void NewIPCDevLog::customEvent(QEvent *event)
{
    // The type number is what tells that the event is a KVSdkEvent, so it is checked before the
    // cast.
    if (event->type() == QEvent::Type(ResultEventType)) {
        const auto *result = static_cast<KVSdkEvent *>(event);
        showLogResult(result->data, result->length);
        return;
    }
    ParamDlg::customEvent(event);
}
