/*
 * Edits one maintenance schedule record and runs the instant reboot test. initControls fills the
 * lists and connects the slots, query reads the record and sets the controls from it, and
 * fromControls writes their values over a copy of that record for setParam. The chosen period
 * decides what the day list holds, and the enable choice decides whether the schedule controls can
 * be used. The day list has to be refilled for the period before a stored day can be selected in
 * it. m_reboot follows the test from its start to the result event, and a pending result holds
 * back new queries.
 */
#include "MaintainPage.h"

#include "ComboBox.h"
#include "Dialog_Base.h"
#include "FormKit.h"
#include "KVConfig.h"
#include "KVSdkEvent.h"
#include "LanguageTable.h"
#include "MaintainRules.h"
#include "Model_ServiceLocator.h"
#include "PageProtocol.h"
#include "PageQuestion.h"
#include "QKVAdapter.h"
#include "TimeEdit.h"
#include "VexaLog.h"
#include "Widget_Check_Password.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Returns a layout without a parent; the caller must add it to another layout, which then owns it.
QHBoxLayout *row()
{
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(0);
    layout->addSpacing(9);
    return layout;
}

} // namespace

MaintainPage::MaintainPage(QWidget *parent)
    : ParamDlg(parent)
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pInfo->setText(getText(295));

    auto *group = new QGroupBox(this);
    group->setFixedHeight(160);
    auto *enableLabel = new QLabel(getText(296), group);
    enableLabel->setFixedSize(150, 23);
    m_pEnable = new ComboBox(group);
    m_pEnable->setFixedSize(150, 23);
    auto *periodLabel = new QLabel(getText(298), group);
    periodLabel->setFixedSize(150, 23);
    m_pPeriod = new ComboBox(group);
    m_pPeriod->setFixedSize(150, 23);
    // The fixed-size box keeps its place in the row while the day list inside it is hidden, so the
    // time field does not move.
    m_pDayBox = new QWidget(group);
    m_pDayBox->setFixedSize(130, 23);
    m_pDay = new ComboBox(m_pDayBox);
    m_pDay->setFixedSize(130, 23);
    m_pDay->hide();
    m_pTime = new TimeEdit(group);
    m_pTime->setFixedSize(100, 23);
    m_pTime->setDisplayFormat(QStringLiteral("hh:mm"));
    m_pTime->setTime(QTime(23, 59));
    m_pMeridiem = new ComboBox(group);
    m_pMeridiem->setFixedSize(50, 23);
    m_pMeridiem->hide();
    m_pEntryLabel = new QLabel(getText(299), group);
    m_pEntryLabel->setFixedSize(150, 23);
    m_pEntryLabel->hide();
    m_pEntry = new ComboBox(group);
    m_pEntry->setFixedSize(150, 23);
    m_pEntry->hide();

    auto *enableRow = row();
    enableRow->addWidget(enableLabel);
    enableRow->addWidget(m_pEnable);
    enableRow->addStretch();
    auto *scheduleRow = row();
    scheduleRow->addWidget(periodLabel);
    scheduleRow->addSpacing(2);
    scheduleRow->addWidget(m_pPeriod);
    scheduleRow->addSpacing(5);
    scheduleRow->addWidget(m_pDayBox);
    scheduleRow->addSpacing(5);
    scheduleRow->addWidget(m_pTime);
    scheduleRow->addWidget(m_pMeridiem);
    scheduleRow->addStretch();
    auto *entryRow = row();
    entryRow->addWidget(m_pEntryLabel);
    entryRow->addWidget(m_pEntry);
    entryRow->addStretch();
    auto *rows = new QVBoxLayout(group);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    rows->addLayout(enableRow);
    rows->addLayout(scheduleRow);
    rows->addLayout(entryRow);

    m_pReboot = new QPushButton(getText(297), this);
    m_pReboot->setFixedSize(150, 23);
    KVConfig *c = Model_ServiceLocator::getConfig();
    // Other editions get the button only if initControls finds device type 4.
    m_pReboot->setVisible(c && (c->isDunmar() || c->isRuvex() || c->isDrisk()));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(0);
    layout->addSpacing(6);
    layout->addWidget(m_pInfo);
    layout->addSpacing(50);
    layout->addWidget(group);
    layout->addSpacing(25);
    layout->addWidget(m_pReboot);
    layout->addStretch();

    using Kind = RecordEdits::Kind;
    bindField(m_pEnable, ParamId, RecordEdits::Header, {EnableAt, 1}, Kind::List);
    bindField(m_pPeriod, ParamId, RecordEdits::Header, {PeriodAt, 1}, Kind::List);
    bindField(m_pDay, ParamId, RecordEdits::Header, {DayAt, 1}, Kind::List);
    bindField(m_pEntry, ParamId, RecordEdits::Header, {EntryAt, 1}, Kind::List);
    // The time shows hours and minutes: one value over the two bytes (seconds and the byte
    // after them go back as they came).
    bindField(m_pTime, ParamId, RecordEdits::Header, {{HourAt, 1}, {MinuteAt, 1}}, Kind::Time);
    // The meridiem list shares the hour byte with the time field, because switching it changes the
    // stored hour: 3 o'clock goes from 3 to 15.
    bindField(m_pMeridiem, ParamId, RecordEdits::Header, {HourAt, 1}, Kind::List);
}

void MaintainPage::initControls()
{
    // Refilling a list changes its index. The blockers keep those changes from the slots that an
    // earlier run may already have connected.
    const QSignalBlocker a(m_pEnable);
    const QSignalBlocker b(m_pMeridiem);
    const QSignalBlocker c(m_pPeriod);
    m_pEnable->clear();
    m_pEnable->addItems({getText(1493), getText(1494)});
    m_pEnable->setCurrentIndex(0);
    m_pMeridiem->clear();
    m_pMeridiem->addItems({getText(1485), getText(1486)});
    m_pMeridiem->setCurrentIndex(0);
    m_pMeridiem->hide();
    m_pPeriod->clear();
    m_pPeriod->addItems({getText(300), getText(301), getText(302)});
    m_pPeriod->setCurrentIndex(0);
    if (m_deviceType == 4)
        m_pReboot->show();
    m_pDay->hide();
    // Unique connections let initControls run again without a slot being called twice for one
    // change.
    connect(m_pEnable, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &MaintainPage::disableChose, Qt::UniqueConnection);
    connect(m_pPeriod, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &MaintainPage::timeChose, Qt::UniqueConnection);
    // activated comes from the user's pick and not from setCurrentIndex, so filling the page from
    // a query does not mark the day byte as edited.
    connect(m_pPeriod, &QComboBox::activated, this, &MaintainPage::periodPicked,
            Qt::UniqueConnection);
}

void MaintainPage::periodPicked(int position)
{
    // The day list was refilled for the new period and shows its first day: the day byte
    // takes it (period 0 keeps the day byte).
    if (position == 1 || position == 2)
        edits().markEdited(ParamId, RecordEdits::Header, {DayAt, 1});
}

// Both query and fromControls ask here, so a day is encoded the same way it was decoded. The
// hybrid kind is the low four bits of byte 244, or 0 without device info.
bool MaintainPage::plainDay() const
{
    const int hybrid = m_pDeviceInfo ? (m_pDeviceInfo->byte(244) & 0x0F) : 0;
    return MaintainRules::storesPlainDay(m_deviceType, hybrid, isMakerCamera());
}

// Acts on positions 0 and 1; any other position, such as -1 for no selection, leaves the controls
// as they are.
void MaintainPage::disableChose(int position)
{
    if (position == 0) {
        if (m_pPeriod->currentIndex() == 0 && m_pDay->isVisible())
            m_pDay->hide();
        m_pPeriod->setEnabled(false);
        m_pDay->setEnabled(false);
        m_pTime->setEnabled(false);
    } else if (position == 1) {
        m_pPeriod->setEnabled(true);
        m_pDay->setEnabled(true);
        m_pTime->setEnabled(true);
    }
}

// Refills the day list for the period and selects its first entry. Callers that have a stored day
// must set it afterwards, or it is lost from view.
void MaintainPage::timeChose(int position)
{
    if (position == 0) {
        m_pDay->hide();
        return;
    }
    if (position != 1 && position != 2) {
        // A period this client does not know: what its day byte means is not known either.
        m_pDay->hide();
        return;
    }
    m_pDay->show();
    const QSignalBlocker blocker(m_pDay);
    m_pDay->clear();
    if (position == 1) {
        // The list fixes the weekday order, not the ids: 1532 has the lowest id and comes last.
        for (int id : {1533, 1534, 1535, 1536, 1537, 1538, 1532})
            m_pDay->addItem(getText(id));
    } else {
        // The day is also kept as item data, since the position is one less: day 1 sits at
        // position 0.
        for (int day = 1; day <= 31; ++day)
            m_pDay->addItem(QString::number(day), day);
    }
    m_pDay->setCurrentIndex(0);
}

void MaintainPage::fillEntries()
{
    // Byte 13 tells whether the record has an entry choice at all. At 0 nothing is filled, and
    // fromControls leaves the entry byte alone by the same test.
    if (m_record.u8(13) == 0)
        return;
    m_pEntryLabel->show();
    m_pEntry->show();
    const QSignalBlocker blocker(m_pEntry);
    m_pEntry->clear();
    m_pEntry->addItem(getText(1492), 0);
    KVConfig *c = Model_ServiceLocator::getConfig();
    // These editions offer just codes 0 and 1; the mask and the names in the record are not
    // consulted.
    if (c && (c->isJorn() || c->isHavisk() || c->isMordane())) {
        m_pEntry->addItem(getText(1500), 1);
        FormKit::showCode(m_pEntry, m_record.u8(EntryAt));
        return;
    }
    // Bit i of the mask lists entry i, whose code is i + 1 because 0 is taken by the fixed first
    // item. A mask of 0x05 gives codes 1 and 3, with names at offsets 16 and 80. The eighth name
    // ends at 272, exactly the record size.
    const quint8 mask = m_record.u8(12);
    for (int i = 0; i < 8; ++i) {
        if (!(mask & (1u << i)))
            continue;
        QString name = m_record.text(16 + 32 * i, 32);
        // Entries without a name get a generated one: entry 0 uses text 1500 alone, and entry 2
        // uses text 1501 followed by 2.
        if (name.isEmpty())
            name = i == 0 ? getText(1500) : getText(1501) + QString::number(i);
        m_pEntry->addItem(name, i + 1);
    }
    // An entry the mask does not list shows as such.
    FormKit::showCode(m_pEntry, m_record.u8(EntryAt));
}

// Being static, it gets the page through user. It copies RecordSize bytes, so data must hold at
// least that many.
void MaintainPage::headerCallback(const void *data, void *user)
{
    auto *page = static_cast<MaintainPage *>(user);
    page->m_record.assign(QByteArray(static_cast<const char *>(data), RecordSize));
}

int MaintainPage::query(bool defaults)
{
    // While a reboot result is awaited the query is refused before m_record is cleared, so the
    // last read record stays intact.
    if (m_reboot.resultPending)
        return 1;
    m_record.clear();
    m_record.setU32(0, RecordSize);
    ParamQueryRequest request;
    request.paramId = ParamId;
    request.selector = m_record.data();
    request.headerSize = RecordSize;
    request.headerCallback = &MaintainPage::headerCallback;
    request.user = this;
    // Defaults and current values use the same request and land in the same record, so everything
    // below serves both.
    const int result = defaults ? QKVAdapterQueryDefaultParam(m_loginHandle, &request)
                                : QKVAdapterQueryParam(m_loginHandle, &request);
    if (result != 0) {
        setEnabled(false);
        return result;
    }
    fillEntries();
    const int period = m_record.u8(PeriodAt);
    {
        // A period past the list shows as such; its day byte stays out of view.
        const QSignalBlocker blocker(m_pPeriod);
        FormKit::showValue(m_pPeriod, period);
    }
    // Called by hand because the blocker above kept the signal from it. It has to run before the
    // day is set below, as it resets the list to its first entry.
    timeChose(m_pPeriod->currentIndex());
    {
        const QSignalBlocker blocker(m_pEnable);
        // Only bit 0 is the switch; masking keeps the other bits from selecting a position outside
        // the two-item list.
        m_pEnable->setCurrentIndex(m_record.u8(EnableAt) & 0x01);
    }
    if (period == 1) {
        FormKit::showValue(m_pDay, m_record.u8(DayAt));
    } else if (period == 2) {
        // On a device that stores the day plus 6, a stored 21 selects day 15.
        FormKit::showCode(m_pDay, MaintainRules::decodeDay(m_record.u8(DayAt), plainDay()));
    }
    int hour = m_record.u8(HourAt);
    // Byte 14 equal to 1 means a 12-hour display: a stored 15 shows as 3 with the second meridiem
    // choice.
    if (m_record.u8(14) == 1) {
        const MaintainRules::ClockHour h = MaintainRules::toTwelveHour(hour);
        hour = h.hour;
        m_pMeridiem->show();
        m_pMeridiem->setCurrentIndex(h.meridiem);
    }
    {
        const QSignalBlocker blocker(m_pTime);
        // The remainders keep QTime valid, since an hour of 25 would otherwise give an invalid
        // time; it shows as 1 while m_record keeps the raw byte.
        m_pTime->setTime(QTime(hour % 24, m_record.u8(MinuteAt) % 60, m_record.u8(6) % 60,
                               m_record.u8(7) % 1000));
    }
    KVConfig *c = Model_ServiceLocator::getConfig();
    // Only the list goes out of view; its index stays set and still counts in fromControls.
    if (c && c->isStellwick())
        m_pMeridiem->hide();
    // The enable list was set with its signals blocked, so the enabled state is brought in line
    // here.
    disableChose(m_pEnable->currentIndex());
    edits().setRead(ParamId, RecordEdits::Header, m_record.bytes());
    // A return of 1 is handled as a reboot test whose result is still to come: the page stays
    // disabled and m_reboot waits for it.
    if (QKVAdapterGetRemoteTestNotify(m_loginHandle, this, this, RebootTest) == 1) {
        setEnabled(false);
        m_reboot.awaitResult();
    } else {
        setEnabled(true);
    }
    RemoteConfig::setPageReady(true);
    return 0;
}

int MaintainPage::queryParam()
{
    return query(false);
}

// Shows the defaults without writing them to the device and reports the page as modified. The
// event is posted, not sent, so it is handled after this call has returned.
int MaintainPage::queryDefaultParam()
{
    const int result = query(true);
    if (result == 0) {
        QCoreApplication::postEvent(this,
                                    new QEvent(QEvent::Type(RemoteConfig::PageModifiedEventType)));
    }
    return result;
}

ByteRecord MaintainPage::fromControls() const
{
    // Starting from the record as read preserves the bytes that have no control, such as the mask,
    // the names and the seconds.
    ByteRecord r = m_record;
    // The switch is bit 0 of its byte: the byte's other bits stay.
    r.setU8(EnableAt, quint8((r.u8(EnableAt) & ~0x01) | (m_pEnable->currentIndex() == 1)));
    const int period = FormKit::valueOf(m_pPeriod);
    r.setU8(PeriodAt, quint8(period));
    // The day byte is written for periods 1 and 2 alone, each in its own encoding; with another
    // period it keeps the value that was read.
    if (period == 1)
        r.setU8(DayAt, quint8(FormKit::valueOf(m_pDay)));
    else if (period == 2)
        r.setU8(DayAt, MaintainRules::encodeDay(FormKit::codeOf(m_pDay), plainDay()));
    if (r.u8(13) != 0)
        r.setU8(EntryAt, quint8(FormKit::codeOf(m_pEntry)));
    // Undoes the conversion made in query: 12 with the first meridiem choice goes back as 0, with
    // the second as 12.
    int hour = m_pTime->time().hour();
    if (r.u8(14) == 1)
        hour = MaintainRules::fromTwelveHour(hour, m_pMeridiem->currentIndex());
    r.setU8(HourAt, quint8(hour));
    r.setU8(MinuteAt, quint8(m_pTime->time().minute()));
    return r;
}

int MaintainPage::setParam()
{
    // Only the fields the operator changed leave the controls, each whole: a period, day or
    // entry past the lists, the switch byte's other bits, an hour and minute the clock cannot
    // show go back as they came.
    if (!m_pDeviceInfo)
        return 1;
    ByteRecord working = fromControls();
    writeSizeWord(ParamId, RecordEdits::Header, working.data(), RecordSize);
    return sendHeaderEdits(ParamId, working, &m_record);
}

// ---- instant reboot

QList<RemoteTestKind> MaintainPage::remoteTests() const
{
    return {RemoteTestKind::InstantReboot};
}

QAbstractButton *MaintainPage::testButton(RemoteTestKind kind) const
{
    return kind == RemoteTestKind::InstantReboot ? m_pReboot : nullptr;
}

// A kind this page does not offer gives 1 here, and null from testButton and remoteTestState.
int MaintainPage::startRemoteTest(RemoteTestKind kind)
{
    return kind == RemoteTestKind::InstantReboot ? OnBtnInstantReboot() : 1;
}

RemoteTestState *MaintainPage::remoteTestState(RemoteTestKind kind)
{
    return kind == RemoteTestKind::InstantReboot ? &m_reboot : nullptr;
}

// Asks for the password, then for confirmation, and only then starts the test. Backing out of
// either step returns 2; with an empty password the first step is skipped.
int MaintainPage::OnBtnInstantReboot()
{
    const QString password = m_pDeviceInfo ? m_pDeviceInfo->password : QString();
    if (!password.isEmpty()) {
        auto *check = new Widget_Check_Password(password);
        Dialog_Base dialog(check, QString(), this);
        dialog.raise();
        dialog.activateWindow();
        check->passwordEdit()->setFocus();
        dialog.setStaysOnTop(true);
        // 1 is the result Widget_Check_Password reports for a match.
        if (dialog.exec() != 1)
            return 2;
    }
    if (PageQuestion::askTitled(QString(), getText(304), this) != 0)
        return 2;
    return m_reboot.start(this, m_loginHandle, RebootTest, 0);
}

// Does nothing unless a test is running, so it can be called at any time.
void MaintainPage::stopRebootTest()
{
    if (m_reboot.running)
        QKVAdapterRemoteTestStop(m_loginHandle, RebootTest);
}

void MaintainPage::customEvent(QEvent *event)
{
    if (event->type() == QEvent::Type(KVSdkEvent::RemoteTestResult)) {
        const auto *result = static_cast<KVSdkEvent *>(event);
        if (!result->data)
            return;
        // The result must be stored before the frame is notified, because the frame gets at the
        // outcome through m_reboot.
        m_reboot.takeResult(*result);
        qCDebug(lcConfig) << "Reboot Return Status" << m_reboot.text << m_reboot.value
                          << m_reboot.testId;
        RemoteConfig::notifyFrame(this);
        return;
    }
    ParamDlg::customEvent(event);
}
