/*
 * Keeps the 88-byte upgrade settings record on screen and runs the on-demand check for new
 * firmware. A query fills m_record, the two controls show its bytes 4 and 5, and setParam writes
 * both onto a copy of it, so a query has to come first for the other bytes to be the device's own.
 * The check runs apart from the record: the click names this page to the device and sends a
 * command, and the answer comes back through onUpgradeCheckResult to showAnswer.
 */
#include "AutoUpgrade.h"

#include "CheckBox.h"
#include "ComboBox.h"
#include "DevMsgDistributor.h"
#include "FormKit.h"
#include "KVDevice.h"
#include "PageProtocol.h"
#include "PageQuestion.h"
#include "QKVAdapter.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

AutoUpgrade::AutoUpgrade(QWidget *parent, KVDevice *device)
    : ParamDlg(parent)
    , m_device(device)
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pInfo->setText(QStringLiteral("auto Upgrade"));
    auto *modeLabel = new QLabel(QStringLiteral("AutoUpgrade"), this);
    modeLabel->setFixedSize(115, 23);
    m_pMode = new ComboBox(this);
    m_pMode->setFixedSize(135, 23);
    m_pCheck = new CheckBox(this);
    m_pCheck->setText(QStringLiteral("check for update"));
    m_pDetect = new QPushButton(QStringLiteral("Detect"), this);
    m_pDetect->setFixedSize(120, 23);

    auto *modeRow = new QHBoxLayout;
    modeRow->addSpacing(8);
    modeRow->addWidget(modeLabel);
    modeRow->addSpacing(20);
    modeRow->addWidget(m_pMode);
    modeRow->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(0);
    layout->addSpacing(6);
    layout->addWidget(m_pInfo);
    layout->addSpacing(20);
    layout->addLayout(modeRow);
    layout->addSpacing(20);
    layout->addWidget(m_pCheck);
    layout->addSpacing(20);
    layout->addWidget(m_pDetect);
    layout->addStretch();
    connect(m_pDetect, &QPushButton::clicked, this, &AutoUpgrade::OnDetectBtnClicked);
    // These ranges must match the offsets query reads and setParam writes: byte 4 is the mode,
    // byte 5 the tick.
    bindField(m_pMode, ParamId, RecordEdits::Header, {4, 1}, RecordEdits::Kind::List);
    bindField(m_pCheck, ParamId, RecordEdits::Header, {5, 1}, RecordEdits::Kind::Flag);
}

void AutoUpgrade::initControls()
{
    // Clearing and refilling the combo moves its index; the blocker keeps that from being
    // signalled as an operator's change.
    const QSignalBlocker blocker(m_pMode);
    m_pMode->clear();
    m_pMode->addItem(QStringLiteral("Disable"));
    m_pMode->addItem(QStringLiteral("Enable"));
    m_pCheck->setChecked(false);
}

int AutoUpgrade::query(bool defaults)
{
    // The answer goes into a fresh record, so a failed query leaves m_record and the controls as
    // they were.
    ByteRecord fresh(RecordSize);
    fresh.setU32(0, RecordSize);
    ParamQueryExRequest request;
    request.paramId = ParamId;
    request.header = fresh.data();
    request.headerSize = RecordSize;
    const int result = defaults ? QKVAdapterQueryDefaultParamEx(m_loginHandle, &request)
                                : QKVAdapterQueryParamEx(m_loginHandle, &request);
    if (result != 0)
        return result;
    m_record = fresh;
    {
        const QSignalBlocker blocker(m_pMode);
        // A mode this client does not name (from a newer device) is shown and kept as it is.
        FormKit::showValue(m_pMode, m_record.u8(4));
    }
    // A byte other than 0 and 1 shows ticked, and goes back as it came unless clicked.
    m_pCheck->setChecked(m_record.u8(5) != 0);
    // The record as received becomes the state that later edits are compared with, so it is set
    // after m_record is replaced.
    edits().setRead(ParamId, RecordEdits::Header, m_record.bytes());
    RemoteConfig::setPageReady(true);
    return 0;
}

int AutoUpgrade::queryParam()
{
    return query(false);
}

int AutoUpgrade::queryDefaultParam()
{
    const int result = query(true);
    if (result == 0) {
        // Defaults on screen are not yet stored on the device, so the page reports itself
        // modified. Posting lets this call return before the event is handled.
        QCoreApplication::postEvent(this,
                                    new QEvent(QEvent::Type(RemoteConfig::PageModifiedEventType)));
    }
    return result;
}

int AutoUpgrade::setParam()
{
    // Edits go onto a copy; m_record keeps the last known device state if the checks below end the
    // save.
    ByteRecord working = m_record;
    writeSizeWord(ParamId, RecordEdits::Header, working.data(), RecordSize);
    working.setU8(4, quint8(FormKit::valueOf(m_pMode)));
    working.setU8(5, m_pCheck->isChecked() ? 1 : 0);
    if (!m_loginHandle || !m_pDeviceInfo)
        return 1;
    return sendHeaderEdits(ParamId, working, &m_record);
}

void AutoUpgrade::OnDetectBtnClicked()
{
    // The page is named before the command goes out, so the device object already knows where an
    // answer belongs. m_device is a QPointer and reads null once the device is deleted.
    if (m_device)
        m_device->setUpgradePage(this);
    QKVAdapterSimpleCmd(m_loginHandle, 610, 890, nullptr, 0);
}

QString AutoUpgrade::answerText(quint8 status)
{
    // Status 1 is the one showAnswer acts on; a status other than 1 and 2, such as 0 or 7, reads
    // as up to date.
    if (status == 1)
        return QStringLiteral("New firmware update is available ! Do you want to upgrade?");
    if (status == 2)
        return QStringLiteral("Remote upgrading...");
    return QStringLiteral("The current version is the latest.");
}

void AutoUpgrade::onUpgradeCheckResult(quint8 status)
{
    // The session calls this from its event handler: the question runs afterwards, and only
    // while the page still exists.
    QMetaObject::invokeMethod(this, [this, status] { showAnswer(status); },
                              Qt::QueuedConnection);
}

void AutoUpgrade::showAnswer(quint8 status)
{
    const int answer = PageQuestion::askTitled(QStringLiteral("Inform"), answerText(status), this);
    // Going on takes status 1 and answer 0. The device is tested after the question because it may
    // have been deleted while the question was open.
    if (status != 1 || answer != 0 || !m_device)
        return;
    if (DevMsgDistributor *distributor = DevMsgDistributor::current())
        distributor->forwardUpgradeStatus(m_device);
}
