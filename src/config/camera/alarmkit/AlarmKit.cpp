/*
 * Manages a device's alarm sensors as a list and three editors, with one of these four views
 * visible at a time. queryParam collects the sensors as fixed-size records in m_records; a click
 * in the list opens the editor that suits the sensor's kind. m_view and m_row name the open editor
 * and its sensor, and view 0 is the list. Leaving an editor writes its changes into m_records, and
 * setParam marks the fields that differ from what was read and sends the records.
 */
#include "AlarmKit.h"

#include "AlarmKitMain.h"
#include "AlarmKitSensor.h"
#include "AlarmKitSub1.h"
#include "AlarmKitSub2.h"
#include "AlarmKitSub3.h"
#include "ByteRecord.h"
#include "LanguageTable.h"
#include "PageChannels.h"
#include "PageProtocol.h"
#include "QKVAdapter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtEndian>

#include <cstring>

AlarmKit::AlarmKit(QWidget *parent)
    : ParamDlg(parent)
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pInfo->setText(getText(1989));
    m_pMain = new AlarmKitMain(this);
    m_pSub1 = new AlarmKitSub1(this);
    m_pSub2 = new AlarmKitSub2(this);
    m_pSub3 = new AlarmKitSub3(this);
    m_pExit = new QPushButton(getText(68), this);
    m_pExit->setFixedSize(90, 23);
    connect(m_pExit, &QPushButton::clicked, this, &AlarmKit::OnBtnExitClicked);
    connect(m_pMain->table(), &QTableWidget::cellClicked, this, &AlarmKit::OnCellClicked);
}

int AlarmKit::recordCount() const
{
    return int(m_records.size()) / AlarmKitSensor::RecordSize;
}

// The two views get the login, channel count and device info before their own initControls, which
// may need them. Meant to run once, since Qt does not install a second layout on a widget that has
// one.
void AlarmKit::initControls()
{
    for (ParamDlg *view : {static_cast<ParamDlg *>(m_pMain), static_cast<ParamDlg *>(m_pSub3)}) {
        view->setLoginHandle(m_loginHandle);
        view->setChannelCount(m_channelCount);
        view->setDeviceInfo(m_pDeviceInfo);
        view->initControls();
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addSpacing(20);
    layout->addWidget(m_pInfo);
    layout->addSpacing(20);
    layout->addWidget(m_pMain);
    layout->addWidget(m_pSub1);
    layout->addWidget(m_pSub2);
    layout->addWidget(m_pSub3);
    auto *exitRow = new QHBoxLayout;
    exitRow->addSpacing(450);
    exitRow->addWidget(m_pExit);
    exitRow->addStretch();
    layout->addLayout(exitRow);
    m_pMain->show();
    m_pSub1->hide();
    m_pSub2->hide();
    m_pSub3->hide();
    m_pExit->hide();
}

// Runs once per delivered sensor and appends its bytes, so a sensor's place in m_records is the
// order of delivery. `data` must hold a full record.
void AlarmKit::appendSensor(const void *data, void *user)
{
    if (data && user)
        static_cast<AlarmKit *>(user)->m_records.append(static_cast<const char *>(data),
                                                        AlarmKitSensor::RecordSize);
}

int AlarmKit::queryParam()
{
    m_records.clear();
    ParamQueryRequest request;
    request.paramId = ParamId;
    request.itemSize = AlarmKitSensor::RecordSize;
    request.itemCallback = &AlarmKit::appendSensor;
    request.user = this;
    const int result = QKVAdapterQueryParam(m_loginHandle, &request);
    if (result != 0) {
        // The callback may have added some sensors before the request failed; a partial list is
        // dropped.
        m_records.clear();
        m_queryOk = false;
        m_pMain->setRecords(&m_records);
        setEnabled(false);
        return result;
    }
    m_pMain->setRecords(&m_records);
    if (m_view != 0) {
        // The open editor's sensor may be gone: then the list is shown again.
        if (m_row >= recordCount()) {
            // Zeroing m_view makes the storeEditor inside switchView return at once. With just
            // m_row reset, the values of the vanished sensor's editor could be written into sensor
            // 0.
            m_view = 0;
            m_row = 0;
            switchView(0, 0);
        } else {
            loadEditor();
        }
    }
    edits().setReadItems(ParamId, m_records, AlarmKitSensor::RecordSize);
    m_queryOk = true;
    RemoteConfig::setPageReady(true);
    setEnabled(true);
    return 0;
}

int AlarmKit::setParam()
{
    // An empty list after a failed query would wipe the device's sensors.
    if (!m_loginHandle || !m_queryOk)
        return 1;
    // Changes in an open editor are not yet in m_records, so they have to be stored before the
    // comparison below can see them.
    storeEditor();
    const int count = recordCount();
    for (int n = 0; n < count; ++n)
        markChangedFields(n);
    return sendEdits(ParamId, nullptr, m_records.data(), AlarmKitSensor::RecordSize, count);
}

namespace {

// The fields of a sensor's kind block an editor writes: the detector's settings one by one,
// or the siren's schedule whole.
QList<RecordEdits::Field> blockFields(int kind)
{
    using namespace AlarmKitSensor;
    if (viewFor(kind) == 2)
        return {{BlockOffset, ScheduleSize}};
    // Offsets are relative to the block. The nine fields cover its first 16 bytes without a gap: 2
    // + 1 + 1 + 4 + 1 + 1 + 1 + 1 + 4.
    QList<RecordEdits::Field> fields;
    for (const RecordEdits::Field f : {RecordEdits::Field{0, 2}, {2, 1}, {3, 1}, {4, 4}, {8, 1},
                                       {9, 1}, {10, 1}, {11, 1}, {12, 4}})
        fields.append({BlockOffset + f.offset, f.width});
    return fields;
}

} // namespace

// Compares sensor n with its bytes as last read and marks the fields that differ, so an unchanged
// sensor gets no marks. A sensor without a complete record from the last read is skipped.
void AlarmKit::markChangedFields(int n)
{
    using namespace AlarmKitSensor;
    const QByteArray read = edits().readBytes(ParamId, n);
    if (read.size() != RecordSize)
        return;
    const ByteRecord was = ByteRecord::fromBytes(read);
    const ByteRecord now = ByteRecord::fromBytes(m_records.mid(n * RecordSize, RecordSize));
    if (was.text(NameOffset, NameWidth) != now.text(NameOffset, NameWidth))
        edits().markEdited(ParamId, n, {NameOffset, NameWidth});
    // The enabled box: ticked is any value but 0.
    if ((was.u8(EnabledOffset) != 0) != (now.u8(EnabledOffset) != 0))
        edits().markEdited(ParamId, n, {EnabledOffset, 1});
    QList<RecordEdits::Field> fields = {{KitStateOffset, 1}, {KitOptionOffset, 1}};
    fields += blockFields(now.u8(KindOffset));
    for (const RecordEdits::Field &f : std::as_const(fields)) {
        if (was.raw(f.offset, f.width) != now.raw(f.offset, f.width))
            edits().markEdited(ParamId, n, f);
    }
}

void AlarmKit::OnCellClicked(int row, int column)
{
    if (row < 0 || column != 4 || row >= recordCount())
        return;
    // The table row doubles as the index into m_records. The cast keeps kinds above 127 from
    // turning negative where char is signed.
    switchView(AlarmKitSensor::viewFor(quint8(record(row)[AlarmKitSensor::KindOffset])), row);
    PageChannels::postModified(this);
}

// Leaving keeps the changes: switchView stores them in m_records, and they are sent with the next
// setParam.
void AlarmKit::OnBtnExitClicked()
{
    switchView(0, 0);
}

// Compares what the editor would write now with what it would have written right after loading,
// and copies just the fields that differ. If an editor turned a loaded 7 into 5, both sides would
// say 5 and the record would keep its 7.
void AlarmKit::storeEditor()
{
    if (m_view == 0 || m_row < 0 || m_row >= recordCount())
        return;
    const QByteArray now = editorWritten(
        m_records.mid(m_row * AlarmKitSensor::RecordSize, AlarmKitSensor::RecordSize));
    // Only the fields the operator changed in the editor since it showed the record, whole.
    char *at = record(m_row);
    QList<RecordEdits::Field> fields = {{AlarmKitSensor::NameOffset, AlarmKitSensor::NameWidth}};
    fields += blockFields(quint8(at[AlarmKitSensor::KindOffset]));
    for (const RecordEdits::Field &f : std::as_const(fields)) {
        if (f.offset + f.width > now.size() || f.offset + f.width > m_editorShown.size())
            continue;
        if (now.mid(f.offset, f.width) != m_editorShown.mid(f.offset, f.width))
            std::memcpy(at + f.offset, now.constData() + f.offset, size_t(f.width));
    }
}

// Returns the given record with the editor's values laid over it and leaves m_records alone. The
// record's kind picks the editor; bytes that editor doesn't handle pass through unchanged.
QByteArray AlarmKit::editorWritten(QByteArray record) const
{
    ByteRecord r = ByteRecord::fromBytes(record);
    const int kind = r.u8(AlarmKitSensor::KindOffset);
    switch (AlarmKitSensor::viewFor(kind)) {
    case 3: {
        r.setText(AlarmKitSensor::NameOffset, AlarmKitSensor::NameWidth, m_pSub3->name());
        quint32 words[AlarmKitSensor::SettingsWords];
        m_pSub3->settings(words);
        for (int k = 0; k < AlarmKitSensor::SettingsWords; ++k)
            r.setU32(AlarmKitSensor::BlockOffset + 4 * k, words[k]);
        break;
    }
    case 1:
        r.setText(AlarmKitSensor::NameOffset, AlarmKitSensor::NameWidth, m_pSub1->name());
        break;
    case 2:
        // schedule() has to supply at least ScheduleSize bytes, since the copy doesn't check.
        std::memcpy(r.data() + AlarmKitSensor::BlockOffset, m_pSub2->schedule().constData(),
                    AlarmKitSensor::ScheduleSize);
        break;
    default:
        break;
    }
    return r.bytes();
}

void AlarmKit::loadEditor()
{
    if (m_row < 0 || m_row >= recordCount())
        return;
    const ByteRecord r = ByteRecord::fromBytes(
        m_records.mid(m_row * AlarmKitSensor::RecordSize, AlarmKitSensor::RecordSize));
    switch (m_view) {
    case 1:
        m_pSub1->setName(r.text(AlarmKitSensor::NameOffset, AlarmKitSensor::NameWidth));
        break;
    case 2:
        m_pSub2->setSchedule(r.raw(AlarmKitSensor::BlockOffset, AlarmKitSensor::ScheduleSize));
        break;
    case 3: {
        m_pSub3->setName(r.text(AlarmKitSensor::NameOffset, AlarmKitSensor::NameWidth));
        quint32 words[AlarmKitSensor::SettingsWords];
        for (int k = 0; k < AlarmKitSensor::SettingsWords; ++k)
            words[k] = r.u32(AlarmKitSensor::BlockOffset + 4 * k);
        m_pSub3->setSettings(words);
        m_pSub3->setSirenList(&m_records);
        break;
    }
    default:
        break;
    }
    // Taken after the setters have run. Taken earlier it would describe the previous sensor, and
    // storeEditor would mistake the difference for the operator's changes.
    m_editorShown = editorWritten(r.bytes());
}

// storeEditor runs first, while m_view and m_row still name the old editor and sensor. Both are
// then set before loadEditor, which reads them to fill the new view.
void AlarmKit::switchView(int view, int row)
{
    storeEditor();
    m_pMain->setVisible(view == 0);
    m_pSub1->setVisible(view == 1);
    m_pSub2->setVisible(view == 2);
    m_pSub3->setVisible(view == 3);
    m_pExit->setVisible(view != 0);
    m_view = view;
    m_row = row;
    loadEditor();
}
