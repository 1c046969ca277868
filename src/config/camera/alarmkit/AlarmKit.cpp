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
            m_view = 0;
            m_row = 0;
            switchView(0, 0);
        } else {
            loadEditor();
        }
    }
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
    storeEditor();
    ParamSetRequest request;
    request.paramId = ParamId;
    request.items = m_records.constData();
    request.itemCount = quint32(recordCount());
    return QKVAdapterSetParam(m_loginHandle, &request);
}

void AlarmKit::OnCellClicked(int row, int column)
{
    if (row < 0 || column != 4 || row >= recordCount())
        return;
    switchView(AlarmKitSensor::viewFor(quint8(record(row)[AlarmKitSensor::KindOffset])), row);
    PageChannels::postModified(this);
}

void AlarmKit::OnBtnExitClicked()
{
    switchView(0, 0);
}

void AlarmKit::storeEditor()
{
    if (m_view == 0 || m_row < 0 || m_row >= recordCount())
        return;
    ByteRecord r = ByteRecord::fromBytes(
        m_records.mid(m_row * AlarmKitSensor::RecordSize, AlarmKitSensor::RecordSize));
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
        std::memcpy(r.data() + AlarmKitSensor::BlockOffset, m_pSub2->schedule().constData(),
                    AlarmKitSensor::ScheduleSize);
        break;
    default:
        return;
    }
    std::memcpy(record(m_row), r.constData(), AlarmKitSensor::RecordSize);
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
}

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
