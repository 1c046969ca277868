/*
 * Shows and saves the device's clock, date and time formats, daylight-saving rule, network time
 * and a few further choices, all held in one GeneralRecord. A query fills m_record, showRecord
 * copies it to the controls, and the result becomes the state that later edits are compared with.
 * Saving goes the other way: controlsInto writes the controls into a copy, which is encoded and
 * sent, and m_record changes only on success. The shown clock is computed from a base time plus
 * elapsed milliseconds, and a one-second timer redraws it. Controls are built and bound in the
 * constructor, but initControls must fill the lists before a record is shown.
 */
#include "GeneralPage.h"

#include "InstallationIni.h"
#include "VexaLog.h"

#include "CheckBox.h"
#include "ComboBox.h"
#include "DateEdit.h"
#include "FormKit.h"
#include "GeneralRules.h"
#include "GroupBox.h"
#include "KVConfig.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "PageProtocol.h"
#include "PageQuestion.h"
#include "QKVAdapter.h"
#include "TimeEdit.h"

#include <QCalendar>
#include <QCoreApplication>
#include <QDebug>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QVBoxLayout>

namespace {
using GeneralRules::PersianDate;
using GeneralRules::dateRuleRefused;
using GeneralRules::dateTimePlausible;
using GeneralRules::fromPersian;
using GeneralRules::regionTextId;
using GeneralRules::timeServerValue;
using GeneralRules::toPersian;
} // namespace
using R = GeneralRecord;

namespace {

// The values are grid rows and also indexes into m_pRowLabels, so kRowLabels and the fields array
// in buildControls must keep this same order.
enum Row { DateRow, TimeRow, DateFormatRow, TimeFormatRow, RegionRow, VideoRow, Choice135Row,
           Choice154Row, Choice1821Row };
const int kRowLabels[9] = {128, 129, 131, 132, 133, 134, 135, 154, 1821};
// Indexed by the position in the date format list, so the order must match the three entries that
// initControls puts there.
const char *const kDateFormats[3] = {"MM/dd/yyyy", "yyyy-MM-dd", "dd/MM/yyyy"};
const int kFieldWidth = 120;

QString timeServerHost(int value)
{
    // Installation constants: an edition ships its own hosts in "default.ini".
    static const char *const fallback[4] = {"time.windows.com", "time.nist.gov",
                                            "pool.ntp.org", ""};
    const auto ini = InstallationIni::open();
    // The value is part of the key, so value 2 reads "installation/ntp_host_2" and falls back to
    // "pool.ntp.org". It also indexes the fallback array, so it must lie in 0 to 3.
    const QString key = QStringLiteral("installation/ntp_host_%1").arg(value);
    return ini->value(key, QString::fromLatin1(fallback[value])).toString();
}

QString zoneName(int value)
{
    // The position in this table is the zone's position in the list, and so what is saved for it.
    // Inserting or reordering entries would change the meaning of values that devices already
    // hold.
    static const int minutes[34] = {-720, -660, -600, -540, -480, -420, -360, -300, -270,
                                    -240, -210, -180, -120, -60, 0, 60, 120, 180, 210, 240,
                                    270, 300, 330, 345, 360, 390, 420, 480, 540, 570, 600,
                                    660, 720, 780};
    const int m = minutes[value];
    if (m == 0)
        return QStringLiteral("GMT");
    // The sign is written apart and the digits come from the absolute value, because the remainder
    // of a negative number is negative. Value 8 is -270 minutes: 270 / 60 = 4 and 270 % 60 = 30
    // give "GMT-04:30". Value 23 is 345 minutes and gives "GMT+05:45".
    return QStringLiteral("GMT%1%2:%3")
        .arg(m < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(qAbs(m) / 60, 2, 10, QLatin1Char('0'))
        .arg(qAbs(m) % 60, 2, 10, QLatin1Char('0'));
}

void fill(ComboBox *combo, std::initializer_list<int> ids)
{
    // The list is emptied first, so a repeated initControls does not double the entries. Entries
    // get no data of their own; only their position tells them apart.
    combo->clear();
    for (int id : ids)
        combo->addItem(getText(id));
}

void fillRange(ComboBox *combo, int first, int count)
{
    // Takes consecutive text ids: first 1553 with count 12 adds the texts 1553 to 1564.
    combo->clear();
    for (int k = 0; k < count; ++k)
        combo->addItem(getText(first + k));
}

// Fields of the record as sent, by their offset in the time block or the network-time block.
RecordEdits::Field timeField(int blockOffset, int width = 1)
{
    // The R::T offsets count from the start of the time block, while edits are tracked by offsets
    // in the whole record, so the block's own offset is added here.
    return {GeneralRecord::TimeBlockOffset + blockOffset, width};
}

RecordEdits::Field networkField(int blockOffset)
{
    return {GeneralRecord::NetworkTimeOffset + blockOffset, 1};
}

// A clock's hour, minute and second at a block offset.
QList<RecordEdits::Field> timeFields(int blockOffset)
{
    return {timeField(blockOffset), timeField(blockOffset + 1), timeField(blockOffset + 2)};
}

// The calendar the Trosk edition's devices show their date in.
const QCalendar &persianCalendar()
{
    static const QCalendar calendar(QCalendar::System::Jalali);
    return calendar;
}

// Sets an edit without its change signal, so that the page's own updates are not taken for the
// operator's. Callers name QDateTimeEdit explicitly because the setters belong to that base class;
// deducing the type from a DateEdit pointer would conflict with it.
template <typename Edit, typename Value>
void setQuietly(Edit *edit, void (Edit::*setter)(Value), Value value)
{
    const QSignalBlocker blocker(edit);
    (edit->*setter)(value);
}

} // namespace

GeneralPage::GeneralPage(QWidget *parent)
    : ParamDlg(parent)
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pInfo->setText(getText(127));
    buildControls();
    const QDateTime now = QDateTime::currentDateTime();
    // Gives the edits a starting value before the first record arrives. One reading of the clock
    // serves them all, so date and time cannot fall on different sides of midnight.
    for (DateEdit *edit : {m_pDate, m_pStartDate, m_pEndDate})
        setQuietly<QDateTimeEdit, QDate>(edit, &QDateTimeEdit::setDate, now.date());
    for (TimeEdit *edit : {m_pTime, m_pWeekStartTime, m_pWeekEndTime, m_pDateStartTime,
                           m_pDateEndTime})
        setQuietly<QDateTimeEdit, QTime>(edit, &QDateTimeEdit::setTime, now.time());
    m_clock.start();
    // Elapsed time is read through a function so that setElapsedSource can replace it.
    m_elapsedMs = [this] { return m_clock.elapsed(); };
    // The base time and the elapsed reading belong together: shownClock adds the time passed since
    // the second to the first. Whoever changes one has to set the other.
    m_clockBase = now;
    m_baseElapsedMs = 0;
    m_pTick = new QTimer(this);
    m_pTick->setInterval(1000);
    connect(m_pTick, &QTimer::timeout, this, &GeneralPage::timeAdd);
    m_pTick->start();
    // Connected after the first values are in. Later updates of these two edits by the page go
    // through blocked signals, so clockEdited stands for an edit by the operator.
    connect(m_pDate, &QDateTimeEdit::dateChanged, this, &GeneralPage::clockEdited);
    connect(m_pTime, &QDateTimeEdit::timeChanged, this, &GeneralPage::clockEdited);
    bindFields();
}

// Ties each input to the bytes it stands for in the record as sent, which is how a save tells
// edited fields from those that go back as they were read.
void GeneralPage::bindFields()
{
    using Kind = RecordEdits::Kind;
    const int header = RecordEdits::Header;
    // The clock's year takes two bytes here, unlike the years of the daylight-saving rule below,
    // which have one byte each.
    bindField(m_pDate, R::ParamId, header,
              {timeField(R::TYear, 2), timeField(R::TMonth), timeField(R::TDay)}, Kind::Date);
    bindField(m_pTime, R::ParamId, header, timeFields(R::THour), Kind::Time);
    bindField(m_pDst, R::ParamId, header, timeField(R::TDst), Kind::Flag);
    bindField(m_pDstChoice, R::ParamId, header, timeField(R::TDstChoice), Kind::List);
    bindField(m_pRule, R::ParamId, header, timeField(R::TDstRule), Kind::List);
    for (int k = 0; k < 6; ++k)
        bindField(m_pWeekRule[k], R::ParamId, header, timeField(R::TWeekRule + k), Kind::List);
    for (bool end : {false, true}) {
        // The record has one start time and one end time, shared by both kinds of rule. The week
        // row's edit and the date row's edit are therefore bound to the same three bytes.
        const QList<RecordEdits::Field> time = timeFields(end ? R::TEndHour : R::TStartHour);
        bindField(ruleTimeEdit(false, end), R::ParamId, header, time, Kind::Time);
        bindField(ruleTimeEdit(true, end), R::ParamId, header, time, Kind::Time);
        const int date = end ? R::TEndYear : R::TStartYear;
        bindField(ruleDateEdit(end), R::ParamId, header,
                  {timeField(date), timeField(date + 1), timeField(date + 2)}, Kind::Date);
    }
    bindField(m_pNtp, R::ParamId, header, networkField(R::NEnabled), Kind::Flag);
    bindField(m_pServer, R::ParamId, header, networkField(R::NServer), Kind::List);
    bindField(m_pZone, R::ParamId, header, networkField(R::NZone), Kind::List);
    bindLayoutFields();
}

void GeneralPage::bindLayoutFields()
{
    // Where these live depends on the layout the device speaks and on the device's kind.
    using Kind = RecordEdits::Kind;
    const int header = RecordEdits::Header;
    // Called from the constructor and again after each successful query, because the layout is
    // known only from the device's answer. Without the second call, edits would be tracked at the
    // offsets of the wrong layout.
    const bool tail = m_record.formatsInTail(nvrOrHybrid());
    const bool old = m_record.oldLayout();
    bindField(m_pTimeFormat, R::ParamId, header,
              tail ? RecordEdits::Field{R::NewTimeFormat, 1} : timeField(R::TTimeFormat),
              Kind::List);
    bindField(m_pDateFormat, R::ParamId, header,
              tail ? RecordEdits::Field{R::NewDateFormat, 1} : timeField(R::TDateFormat),
              Kind::List);
    bindField(m_pChoice135, R::ParamId, header, {old ? R::OldChoice135 : R::NewChoice135, 1},
              Kind::List);
    bindField(m_pChoice154, R::ParamId, header, {old ? R::OldChoice154 : R::NewChoice154, 1},
              Kind::List);
    bindField(m_pChoice1821, R::ParamId, header, {R::NewChoice1821, 1}, Kind::List);
}

void GeneralPage::buildControls()
{
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(8);
    m_pDate = new DateEdit(this);
    m_pDate->setCalendarPopup(true);
    m_pTime = new TimeEdit(this);
    m_pDateFormat = new ComboBox(this);
    m_pTimeFormat = new ComboBox(this);
    m_pRegion = new QLineEdit(this);
    m_pRegion->setReadOnly(true);
    m_pVideo = new QLineEdit(this);
    m_pVideo->setReadOnly(true);
    m_pChoice135 = new ComboBox(this);
    m_pChoice154 = new ComboBox(this);
    m_pChoice1821 = new ComboBox(this);
    // Listed in the order of the Row values, since the loop below pairs each field with the label
    // of the same index.
    QWidget *fields[9] = {m_pDate, m_pTime, m_pDateFormat, m_pTimeFormat, m_pRegion,
                          m_pVideo, m_pChoice135, m_pChoice154, m_pChoice1821};
    for (int row = 0; row < 9; ++row) {
        m_pRowLabels[row] = new QLabel(getText(kRowLabels[row]), this);
        m_pRowLabels[row]->setFixedSize(kFieldWidth, 23);
        fields[row]->setFixedSize(kFieldWidth, 23);
        grid->addWidget(m_pRowLabels[row], row, 0);
        grid->addWidget(fields[row], row, 1);
    }
    m_pMeridiem = new QLineEdit(this);
    m_pMeridiem->setReadOnly(true);
    m_pMeridiem->setFixedSize(40, 23);
    m_pMeridiem->hide();
    m_pPcClock = new QPushButton(getText(130), this);
    m_pPcClock->setFixedHeight(23);
    grid->addWidget(m_pMeridiem, TimeRow, 2);
    grid->addWidget(m_pPcClock, TimeRow, 3);
    grid->setColumnStretch(4, 1);

    m_pDst = new GroupBox(this);
    m_pDst->setTitle(getText(136));
    auto *dst = new QGridLayout(m_pDst);
    m_pDstChoice = new ComboBox(m_pDst);
    m_pRule = new ComboBox(m_pDst);
    dst->addWidget(new QLabel(getText(137), m_pDst), 0, 0);
    dst->addWidget(m_pDstChoice, 0, 1);
    dst->addWidget(new QLabel(getText(138), m_pDst), 0, 2);
    dst->addWidget(m_pRule, 0, 3);
    m_pWeekGroup = new QGroupBox(getText(139), m_pDst);
    auto *week = new QGridLayout(m_pWeekGroup);
    for (int k = 0; k < 6; ++k) {
        m_pWeekRule[k] = new ComboBox(m_pWeekGroup);
        // The first three lists go in the start row and the last three in the end row, after the
        // row's label: k = 4 lands in row 1, column 2.
        week->addWidget(m_pWeekRule[k], k / 3, 1 + k % 3);
    }
    m_pWeekStartTime = new TimeEdit(m_pWeekGroup);
    m_pWeekEndTime = new TimeEdit(m_pWeekGroup);
    week->addWidget(new QLabel(getText(140), m_pWeekGroup), 0, 0);
    week->addWidget(m_pWeekStartTime, 0, 4);
    week->addWidget(new QLabel(getText(141), m_pWeekGroup), 1, 0);
    week->addWidget(m_pWeekEndTime, 1, 4);
    m_pDateGroup = new QGroupBox(getText(142), m_pDst);
    auto *byDate = new QGridLayout(m_pDateGroup);
    m_pStartDate = new DateEdit(m_pDateGroup);
    m_pEndDate = new DateEdit(m_pDateGroup);
    m_pDateStartTime = new TimeEdit(m_pDateGroup);
    m_pDateEndTime = new TimeEdit(m_pDateGroup);
    byDate->addWidget(new QLabel(getText(140), m_pDateGroup), 0, 0);
    byDate->addWidget(m_pStartDate, 0, 1);
    byDate->addWidget(m_pDateStartTime, 0, 2);
    byDate->addWidget(new QLabel(getText(141), m_pDateGroup), 1, 0);
    byDate->addWidget(m_pEndDate, 1, 1);
    byDate->addWidget(m_pDateEndTime, 1, 2);
    dst->addWidget(m_pWeekGroup, 1, 0, 1, 4);
    dst->addWidget(m_pDateGroup, 2, 0, 1, 4);

    m_pNtp = new GroupBox(this);
    m_pNtp->setTitle(getText(143));
    auto *ntp = new QGridLayout(m_pNtp);
    m_pServer = new ComboBox(m_pNtp);
    m_pServer->setFixedSize(180, 23);
    m_pZone = new ComboBox(m_pNtp);
    m_pZone->setFixedSize(180, 23);
    ntp->addWidget(new QLabel(getText(144), m_pNtp), 0, 0);
    ntp->addWidget(m_pServer, 0, 1);
    ntp->addWidget(new QLabel(getText(145), m_pNtp), 1, 0);
    ntp->addWidget(m_pZone, 1, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(m_pInfo);
    layout->addLayout(grid);
    layout->addWidget(m_pDst);
    layout->addWidget(m_pNtp);
    layout->addStretch();
}

TimeEdit *GeneralPage::ruleTimeEdit(bool byDate, bool end) const
{
    if (byDate)
        return end ? m_pDateEndTime : m_pDateStartTime;
    return end ? m_pWeekEndTime : m_pWeekStartTime;
}

void GeneralPage::setElapsedSource(std::function<qint64()> elapsedMs)
{
    // The new source's current reading becomes the zero point, so the shown clock restarts at
    // m_clockBase instead of jumping by the difference between the two sources.
    m_elapsedMs = std::move(elapsedMs);
    m_baseElapsedMs = m_elapsedMs();
}

bool GeneralPage::nvrOrHybrid() const
{
    // Without device information the hybrid kind counts as 0, so only device type 3 answers true.
    const int hybrid = m_pDeviceInfo ? m_pDeviceInfo->facts().hybridKind : 0;
    return m_deviceType == 3 || hybrid == 1;
}

bool GeneralPage::ownServerList() const
{
    const KVConfig *c = Model_ServiceLocator::getConfig();
    return c && c->isCastrow() && !c->isBrenlow();
}

bool GeneralPage::trosk() const
{
    // A missing configuration counts as not this edition, so callers need no null check of their
    // own.
    const KVConfig *c = Model_ServiceLocator::getConfig();
    return c && c->isTrosk();
}

void GeneralPage::setRowShown(QLabel *label, QWidget *field, bool shown)
{
    label->setVisible(shown);
    field->setVisible(shown);
}

void GeneralPage::initControls()
{
    const KVConfig *config = Model_ServiceLocator::getConfig();
    fill(m_pDateFormat, {146, 147, 148});
    fill(m_pTimeFormat, {1524, 1523});
    // The order of this list depends on the device type and the edition: text 1492 stands first
    // for type 3 and last for the others. An entry's position therefore has no fixed text.
    if (m_deviceType == 3)
        fill(m_pChoice135, {1492, 1509, 1512, 1513, 1515, 1516});
    else if (config && config->isMordane())
        fill(m_pChoice135, {1509, 1512, 1513, 1515, 1518, 1492});
    else
        fill(m_pChoice135, {1509, 1512, 1513, 1515, 1516, 1492});
    fill(m_pChoice154, {1493, 1494});
    fill(m_pChoice1821, {1493, 1494});
    fill(m_pDstChoice, {1520, 1521});
    fill(m_pRule, {139, 142});
    for (int k = 0; k < 6; ++k) {
        // k / 3 is the row (start or end) and k % 3 the kind of list, with 12, 5 or 7 entries. So
        // k = 3 gets the same 12 entries as k = 0, for the end of the period.
        switch (k % 3) {
        case 0: fillRange(m_pWeekRule[k], 1553, 12); break;
        case 1: fill(m_pWeekRule[k], {149, 150, 151, 1767, 152}); break;
        default: fillRange(m_pWeekRule[k], 1532, 7); break;
        }
    }
    m_pServer->clear();
    const bool own = ownServerList();
    for (int position = 0; position < 3; ++position) {
        const int value = timeServerValue(position, own);
        // Each entry carries its stored value as item data, because position and value can differ
        // with the edition's own list. That is why this list is read and shown with codeOf and
        // showCode, not by position.
        m_pServer->addItem(QCoreApplication::translate("GeneralPage",
                                                       qPrintable(timeServerHost(value))),
                           value);
    }
    m_pZone->clear();
    for (int value = 0; value < 34; ++value)
        m_pZone->addItem(zoneName(value));

    const QDate first = trosk() ? QDate(1000, 1, 1) : QDate(2000, 1, 1);
    for (DateEdit *edit : {m_pDate, m_pStartDate, m_pEndDate}) {
        // Narrowing the range can move the edit's date and emit a change, which clockEdited would
        // take for an edit of the clock.
        const QSignalBlocker blocker(edit);
        edit->setDateRange(first, QDate(2036, 12, 31));
    }
    if (trosk()) {
        // The device's date shows in the Persian calendar, every day of it (day 31 of the
        // second month included), with the years 1000 to 2036 of that calendar.
        const QCalendar &persian = persianCalendar();
        const QSignalBlocker blocker(m_pDate);
        m_pDate->setCalendar(persian);
        // The last month's length depends on the year in this calendar, so it is asked for rather
        // than written as a number. Both limits are built in the Persian calendar; without that
        // argument QDate would read them as Gregorian dates.
        m_pDate->setDateRange(QDate(1000, 1, 1, persian),
                              QDate(2036, 12, persian.daysInMonth(12, 2036), persian));
        // Redraws the date at once in the new calendar, without waiting for the next tick.
        timeAdd();
    }
    // A camera shows neither the region, the video nor the choice 135 row. Hidden choice lists
    // still take part in showRecord and controlsInto.
    const bool camera = m_deviceType == 4;
    setRowShown(m_pRowLabels[RegionRow], m_pRegion, !camera);
    setRowShown(m_pRowLabels[VideoRow], m_pVideo, !camera);
    setRowShown(m_pRowLabels[Choice135Row], m_pChoice135, !camera);
    setRowShown(m_pRowLabels[Choice154Row], m_pChoice154, m_modelByte == 2);
    setRowShown(m_pRowLabels[Choice1821Row], m_pChoice1821, false);
    m_pDst->setVisible(!trosk());
    m_pWeekGroup->setEnabled(true);
    m_pDateGroup->setEnabled(false);
    showRuleGroup();
    {
        // The signal is blocked and the slot called by hand below, so the display format is
        // applied exactly once, whether or not the index changes and whether or not the slot is
        // connected yet.
        const QSignalBlocker blocker(m_pDateFormat);
        m_pDateFormat->setCurrentIndex(0);
    }
    OnCbnSelchangeDateformat();

    // These connections come after the lists are filled, so the first filling runs no slots.
    // UniqueConnection keeps a second initControls from connecting a slot twice, which would make
    // one click on the PC clock button save twice.
    connect(m_pPcClock, &QPushButton::clicked, this, &GeneralPage::OnBnClickedButtonPc,
            Qt::UniqueConnection);
    connect(m_pRule, &QComboBox::currentIndexChanged, this,
            &GeneralPage::OnCbnSelchangeDstmode, Qt::UniqueConnection);
    // clicked comes from the user, not from setChecked, so showing a record does not run this
    // slot.
    connect(m_pDst, &QGroupBox::clicked, this, &GeneralPage::OnBnClickedCheckDst,
            Qt::UniqueConnection);
    connect(m_pTimeFormat, &QComboBox::currentIndexChanged, this,
            &GeneralPage::OnCbnSelchangeTimeformat, Qt::UniqueConnection);
    connect(m_pDateFormat, &QComboBox::currentIndexChanged, this,
            &GeneralPage::OnCbnSelchangeDateformat, Qt::UniqueConnection);
}

int GeneralPage::queryParam()
{
    return query(false);
}

int GeneralPage::queryDefaultParam()
{
    const int result = query(true);
    if (result == 0) {
        // Loaded defaults are saved like an edit.
        QCoreApplication::postEvent(this,
                                    new QEvent(QEvent::Type(RemoteConfig::PageModifiedEventType)));
    }
    return result;
}

int GeneralPage::query(bool defaults)
{
    // The old answer is cleared so that nothing of it can show through a shorter one. The size
    // word goes in before the request and names the new layout's size, the larger buffer offered
    // to the device.
    m_record.clear();
    m_record.answer().setU32(0, R::NewSize);
    ParamQueryExRequest request;
    request.paramId = R::ParamId;
    request.header = m_record.answer().data();
    request.headerSize = R::NewSize;
    const int result = defaults ? QKVAdapterQueryDefaultParamEx(m_loginHandle, &request)
                                : QKVAdapterQueryParamEx(m_loginHandle, &request);
    if (result != 0) {
        // After a failed query the page stays greyed until a later one succeeds, since m_record
        // then holds no values worth editing or saving.
        setEnabled(false);
        return result;
    }
    // Has to come before everything below: the time block, the network block and the layout tests
    // read what this call takes out of the answer.
    m_record.takeAnswer();
    qCDebug(lcConfig) << (m_record.oldLayout() ? "Old" : "New") << m_record.timeBlock().u32(0)
                      << m_record.networkTime().u32(0) << m_record.sizeWord();
    showRecord();
    bindLayoutFields();
    // The old layout is read with its block size words as that layout has them (44 and 12).
    edits().setRead(R::ParamId, RecordEdits::Header, m_record.encode().bytes());
    RemoteConfig::setPageReady(true);
    setEnabled(true);
    return 0;
}

void GeneralPage::showRecord()
{
    const ByteRecord &t = m_record.timeBlock();
    const ByteRecord &n = m_record.networkTime();
    m_pRegion->setText(getText(regionTextId(m_record.regionValue())));
    fitToText(m_pRegion);
    m_pVideo->setText(getText(m_record.videoValue() == 0 ? 1483 : 1484));
    // Values a list lacks (another edition's, a newer device's) show as such.
    FormKit::showValue(m_pChoice135, m_record.choice135());
    FormKit::showValue(m_pChoice154, m_record.choice154());
    FormKit::showValue(m_pChoice1821, m_record.choice1821());

    m_pNtp->setChecked(n.u8(R::NEnabled) != 0);
    FormKit::showCode(m_pServer, n.u8(R::NServer));
    FormKit::showValue(m_pZone, n.u8(R::NZone));

    // The combo box signals only a change of index. When the record has the format already shown,
    // the slot is called by hand so that the time display still matches it.
    const int shownFormat = m_pTimeFormat->currentIndex();
    FormKit::showValue(m_pTimeFormat, m_record.timeFormat(nvrOrHybrid()));
    if (m_pTimeFormat->currentIndex() == shownFormat)
        OnCbnSelchangeTimeformat();
    FormKit::showValue(m_pDateFormat, m_record.dateFormat(nvrOrHybrid()));

    m_pDst->setChecked(t.u8(R::TDst) != 0);
    FormKit::showValue(m_pDstChoice, t.u8(R::TDstChoice));
    FormKit::showValue(m_pRule, t.u8(R::TDstRule));
    showRuleGroup();
    for (int k = 0; k < 6; ++k)
        FormKit::showValue(m_pWeekRule[k], t.u8(R::TWeekRule + k));

    // The stored year is a signed 16-bit distance from 2000: 24 gives 2024, and 0xFFFF is -1 and
    // gives 1999.
    const int year = qint16(2000 + qint16(t.u16(R::TYear)));
    const int f[6] = {year, t.u8(R::TMonth), t.u8(R::TDay), t.u8(R::THour),
                      t.u8(R::TMinute), t.u8(R::TSecond)};
    // An implausible or invalid device time leaves the shown clock running as it was. In the
    // edition that trosk() reports, only QDateTime's own validity test applies.
    if (trosk() || dateTimePlausible(f[0], f[1], f[2], f[3], f[4], f[5])) {
        const QDateTime clock(QDate(f[0], f[1], f[2]), QTime(f[3], f[4], f[5]));
        if (clock.isValid())
            setClock(clock);
    }
    for (bool end : {false, true}) {
        // Rule years are a single unsigned byte counted from 2000, so 24 means 2024. The day is
        // read from the byte right after the month.
        const int y = 2000 + t.u8(end ? R::TEndYear : R::TStartYear);
        const int mo = t.u8(end ? R::TEndMonth : R::TStartMonth);
        const int d = t.u8((end ? R::TEndMonth : R::TStartMonth) + 1);
        const int base = end ? R::TEndHour : R::TStartHour;
        const int h = t.u8(base), mi = t.u8(base + 1), s = t.u8(base + 2);
        const QDate date(y, mo, d);
        QTime time(h, mi, s);
        if (!trosk() && !dateTimePlausible(y, mo, d, h, mi, s)) {
            // A rule time the page cannot show (an hour past 23) shows midnight, whatever the
            // inputs held before: left as they were, they showed the time of day the page was
            // built or the last record's, and a step of the operator's could change nothing.
            if (time.isValid())
                continue;
            time = QTime(0, 0);
            for (bool byDate : {true, false})
                setQuietly<QDateTimeEdit, QTime>(ruleTimeEdit(byDate, end),
                                                 &QDateTimeEdit::setTime, time);
            continue;
        }
        // Date and time are tested apart, so one that is invalid does not keep the other from
        // being shown.
        if (date.isValid())
            setQuietly<QDateTimeEdit, QDate>(ruleDateEdit(end), &QDateTimeEdit::setDate, date);
        if (time.isValid()) {
            // Both rules' time edits get the value, because they stand for the same bytes;
            // switching the rule then shows the same time.
            for (bool byDate : {true, false})
                setQuietly<QDateTimeEdit, QTime>(ruleTimeEdit(byDate, end),
                                                 &QDateTimeEdit::setTime, time);
        }
    }
}

void GeneralPage::setClock(const QDateTime &deviceClock)
{
    // Both halves of the base are set before timeAdd, which computes the time to show from them.
    m_clockBase = deviceClock;
    m_baseElapsedMs = m_elapsedMs();
    timeAdd();
}

QDateTime GeneralPage::shownClock() const
{
    // With a base of 10:00:00 taken at 5000 ms and a reading of 65000 ms now, the result is
    // 10:01:00. Late or missed timer ticks do not make the clock lag, since they only redraw it.
    return m_clockBase.addMSecs(m_elapsedMs() - m_baseElapsedMs);
}

void GeneralPage::timeAdd()
{
    // Both edits are set with signals blocked. Otherwise each tick would run clockEdited and move
    // the clock's base.
    const QDateTime now = shownClock();
    QDate date = now.date();
    if (trosk()) {
        // The devices' own Persian arithmetic decides the day shown; the edit's calendar
        // shows it as that day.
        const PersianDate p = toPersian(date.year(), date.month(), date.day());
        date = QDate(p.year, p.month, p.day, persianCalendar());
    }
    if (date.isValid())
        setQuietly<QDateTimeEdit, QDate>(m_pDate, &QDateTimeEdit::setDate, date);
    setQuietly<QDateTimeEdit, QTime>(m_pTime, &QDateTimeEdit::setTime, now.time());
}

QDate GeneralPage::shownDate() const
{
    const QDate date = m_pDate->date();
    if (!trosk())
        return date;
    // Undoes the conversion in timeAdd: the edit's day is split into Persian year, month and day,
    // and fromPersian turns these into the Gregorian date that the clock base needs.
    const QCalendar::YearMonthDay p = persianCalendar().partsFromDate(date);
    return fromPersian({p.year, p.month, p.day});
}

void GeneralPage::clockEdited()
{
    // The operator set the clock: it runs on from the value he entered.
    QDate date = shownDate();
    // If the entered day has no valid date, the running clock's date is kept and only the time of
    // day is taken over.
    if (!date.isValid())
        date = shownClock().date();
    // The base is kept in Gregorian form in every edition; only the date edit shows another
    // calendar.
    m_clockBase = QDateTime(date, m_pTime->time());
    m_baseElapsedMs = m_elapsedMs();
}

int GeneralPage::setParam()
{
    // Brings the edits up to the current second before the checks below.
    timeAdd();
    const int rule = m_pRule->currentIndex();
    if (rule == 1
        && dateRuleRefused(m_pStartDate->date(), m_pDateStartTime->time(), m_pEndDate->date(),
                           m_pDateEndTime->time())) {
        // Nothing is sent on this path, whatever the answer. An answer other than 0 moves the
        // rule's end to its start, and the operator has to save again.
        if (PageQuestion::ask(1631, getText(153), this) != 0) {
            setQuietly<QDateTimeEdit, QDate>(m_pEndDate, &QDateTimeEdit::setDate,
                                             m_pStartDate->date());
            m_pDateEndTime->setTime(m_pDateStartTime->time());
        }
        return 1;
    }
    if (!checkEdits())
        return 1;
    // The controls are written into a copy, so a failed send leaves m_record as it was last read
    // or saved.
    GeneralRecord working = m_record;
    controlsInto(working);
    // The clock runs on from what was read: every save sets it, whole. Every other field
    // goes back as it came unless the operator changed it.
    const RecordEdits::Field clock[] = {timeField(R::TYear, 2), timeField(R::TMonth),
                                        timeField(R::TDay), timeField(R::THour),
                                        timeField(R::TMinute), timeField(R::TSecond)};
    for (const RecordEdits::Field &f : clock)
        edits().markEdited(R::ParamId, RecordEdits::Header, f);
    const ByteRecord out = working.encode();
    qCDebug(lcConfig) << (m_record.oldLayout() ? "Old SetParam" : "new SetParam") << out.u32(0);
    ByteRecord sent(out.size());
    const int result = sendHeaderEdits(R::ParamId, out, &sent);
    if (result == 0) {
        // What was sent takes the same path as a query's answer, so the blocks in m_record match
        // the device without another query. This happens only on success.
        m_record.answer().clear();
        m_record.answer().assign(sent.bytes());
        m_record.takeAnswer();
    }
    return result;
}

void GeneralPage::controlsInto(GeneralRecord &record) const
{
    ByteRecord &t = record.timeBlock();
    ByteRecord &n = record.networkTime();
    n.setU8(R::NEnabled, m_pNtp->isChecked() ? 1 : 0);
    // The server is saved by its item data and the zone by its list value, matching showCode and
    // showValue in showRecord.
    n.setU8(R::NServer, quint8(FormKit::codeOf(m_pServer)));
    n.setU8(R::NZone, quint8(FormKit::valueOf(m_pZone)));
    const int rule = FormKit::valueOf(m_pRule);

    // Taken from the running clock and not from the date edit, so the record gets the Gregorian
    // date even where the edit shows the Persian one.
    const QDateTime clock = shownClock();
    // The reverse of the reading in showRecord: 2024 is stored as 24, and 1999 as -1, which is
    // 0xFFFF.
    t.setU16(R::TYear, quint16(qint16(clock.date().year() - 2000)));
    t.setU8(R::TMonth, quint8(clock.date().month()));
    t.setU8(R::TDay, quint8(clock.date().day()));
    t.setU8(R::THour, quint8(clock.time().hour()));
    t.setU8(R::TMinute, quint8(clock.time().minute()));
    t.setU8(R::TSecond, quint8(clock.time().second()));

    record.setTimeFormat(nvrOrHybrid(), quint8(FormKit::valueOf(m_pTimeFormat)));
    record.setDateFormat(nvrOrHybrid(), quint8(FormKit::valueOf(m_pDateFormat)));

    t.setU8(R::TDst, m_pDst->isChecked() ? 1 : 0);
    t.setU8(R::TDstChoice, quint8(FormKit::valueOf(m_pDstChoice)));
    t.setU8(R::TDstRule, quint8(rule));
    // The rows shown are the rule's: by week for rule 0, by date for any other (a rule the
    // list has no entry for shows them too, and what the operator changes there is sent).
    const bool byDate = rule != 0;
    // Only the chosen rule's own bytes are written. The other rule's weeks or dates keep the
    // values read from the device.
    if (!byDate) {
        for (int k = 0; k < 6; ++k)
            t.setU8(R::TWeekRule + k, quint8(FormKit::valueOf(m_pWeekRule[k])));
    } else {
        for (bool end : {false, true}) {
            const QDate d = ruleDateEdit(end)->date();
            const int at = end ? R::TEndYear : R::TStartYear;
            t.setU8(at, quint8(d.year() - 2000));
            t.setU8(at + 1, quint8(d.month()));
            t.setU8(at + 2, quint8(d.day()));
        }
    }
    for (bool end : {false, true}) {
        // Since both rules share these bytes, the time must come from the chosen rule's edit; the
        // hidden one may hold an older value.
        const QTime time = ruleTimeEdit(byDate, end)->time();
        const int at = end ? R::TEndHour : R::TStartHour;
        t.setU8(at, quint8(time.hour()));
        t.setU8(at + 1, quint8(time.minute()));
        t.setU8(at + 2, quint8(time.second()));
    }

    record.setChoice135(quint8(FormKit::valueOf(m_pChoice135)));
    record.setChoice154(quint8(FormKit::valueOf(m_pChoice154)));
    record.setChoice1821(quint8(FormKit::valueOf(m_pChoice1821)));
}

void GeneralPage::OnBnClickedButtonPc()
{
    // The computer's time becomes the clock base and is saved at once. setParam saves the whole
    // page, so other pending edits go with it, and its checks can still stop the save.
    setClock(QDateTime::currentDateTime());
    setParam();
}

void GeneralPage::OnCbnSelchangeDstmode()
{
    const bool byWeek = m_pRule->currentIndex() == 0;
    m_pWeekGroup->setEnabled(byWeek);
    m_pDateGroup->setEnabled(!byWeek);
    showRuleGroup();
}

// Only the chosen rule's rows are shown: the page has no room for both rules' start and end
// rows, which ran into each other when squeezed together.
void GeneralPage::showRuleGroup()
{
    const bool byWeek = m_pRule->currentIndex() <= 0;
    m_pWeekGroup->setVisible(byWeek);
    m_pDateGroup->setVisible(!byWeek);
}

// A read-only field as wide as its words (at least as wide as the other rows' fields): a long
// language name scrolled to its end and showed without its first letters.
void GeneralPage::fitToText(QLineEdit *edit)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    // The width 200 is only a trial size. The style tells how much of it is left for text, and the
    // difference is the frame and padding: 194 pixels left would mean 6.
    option.rect = QRect(0, 0, 200, edit->height());
    option.lineWidth =
        edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit)
                         : 0;
    const int chrome =
        200 - edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).width();
    const QMargins margins = edit->textMargins();
    // The field keeps two pixels on each side of its words.
    const int needed = edit->fontMetrics().horizontalAdvance(edit->text()) + chrome
                       + margins.left() + margins.right() + 4;
    // With 6 pixels of frame and no text margins, words 150 pixels wide need 150 + 6 + 4 = 160,
    // while words of 80 need 90 and get the minimum of 120.
    edit->setFixedWidth(qMax(kFieldWidth, needed));
}

void GeneralPage::OnBnClickedCheckDst()
{
    // Switching the group on applies the chosen rule again to the week and date rows. Switching it
    // off needs no such step.
    if (m_pDst->isChecked())
        OnCbnSelchangeDstmode();
}

void GeneralPage::OnCbnSelchangeTimeformat()
{
    update();
    if (m_pTimeFormat->currentIndex() == 1) {
        m_pMeridiem->setText(getText(m_pTime->time().hour() <= 12 ? 1485 : 1486));
        m_pMeridiem->show();
        // In Qt's format the "a" turns "hh" into a 12-hour field, so 15:04:05 shows as 03:04:05
        // with the afternoon mark. Only the display changes; the edit's value stays on 24 hours.
        m_pTime->setDisplayFormat(QStringLiteral("hh:mm:ss a"));
    } else {
        m_pMeridiem->hide();
        m_pTime->setDisplayFormat(QStringLiteral("hh:mm:ss"));
    }
}

void GeneralPage::OnCbnSelchangeDateformat()
{
    update();
    const int position = m_pDateFormat->currentIndex();
    // Without a selection, or with an entry beyond the three known formats, the edits keep the
    // format they have; indexing kDateFormats would run outside the array.
    if (position < 0 || position > 2)
        return;
    const QString format = QString::fromLatin1(kDateFormats[position]);
    // The rule's dates follow the same format as the clock's date, so the three edits on the page
    // read alike.
    for (DateEdit *edit : {m_pDate, m_pStartDate, m_pEndDate})
        edit->setDisplayFormat(format);
}

void GeneralPage::OnDtnDatetimechangeTime()
{
    OnCbnSelchangeTimeformat();
}
