/*
 * Edits the device's network settings: addressing mode, addresses, ports and the accounts that
 * some modes use. Labels, controls, text ids and record fields are parallel arrays indexed by the
 * rows of NetworkRules, and the mode list stands apart from them. initControls must run before a
 * query, as it builds the mode list and the m_setup tables by which doChannelComboBoxMode shows,
 * hides and enables rows. A query decodes the record into NetworkSettings for the inputs; setParam
 * checks the inputs, puts them into the same structure and encodes it over a copy of the record.
 */
#include "NetworkPage.h"

#include "VexaLog.h"

#include "ComboBox.h"
#include "FieldLabel.h"
#include "FormKit.h"
#include "KVConfig.h"
#include "LanguageTable.h"
#include "LineEdit.h"
#include "Model_ServiceLocator.h"
#include "PageProtocol.h"
#include "PageQuestion.h"
#include "QKVAdapter.h"
#include "TypedText.h"
#include "ValueInput.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Indexed by row, so the order must follow the NetworkRules rows. Ids 358 and 359 appear twice,
// because two pairs of rows carry the same captions.
const int kRowLabelIds[NetworkRules::RowCount] = {353, 354, 366, 358, 359, 364, 365, 358,
                                                  359, 355, 356, 357, 360, 361, 362, 363};

// Relies on the address rows being consecutive, from Ip to Dns2; the loops in initControls and
// doChannelComboBoxMode rely on it too.
bool isAddressRow(int row)
{
    return row >= NetworkRules::Ip && row <= NetworkRules::Dns2;
}

// The field of the record each row edits, by row.
const RecordEdits::Field kRowFields[NetworkRules::RowCount] = {
    {16, 4}, {20, 4}, {26, 2}, {36, 36}, {72, 36}, {108, 36}, {144, 36}, {180, 36},
    {216, 36}, {4, 4}, {8, 4}, {12, 4}, {28, 4}, {32, 4}, {25, 1}, {252, 1}};
// The mode is not a row, so its byte stands apart from the table. It fills the gap after the web
// port (20 to 23) and before the first switch at 25. The six 36-byte texts run from 36 to 251,
// directly up to the second switch at 252.
const RecordEdits::Field kModeField = {24, 1};

} // namespace

NetworkPage::NetworkPage(QWidget *parent)
    : ParamDlg(parent)
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pInfo->setText(getText(351));
    KVConfig *config = Model_ServiceLocator::getConfig();
    const bool stellwick = config && config->isStellwick();

    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(8);
    m_pModeLabel = new QLabel(getText(352), this);
    m_pModeLabel->setFixedSize(120, 23);
    m_pMode = new ComboBox(this);
    m_pMode->setFixedSize(180, 23);
    grid->addWidget(m_pModeLabel, 0, 0);
    grid->addWidget(m_pMode, 0, 1);
    for (int row = 0; row < NetworkRules::RowCount; ++row) {
        QString text = getText(kRowLabelIds[row]);
        // On stellwick the two port captions are fixed English texts instead of entries from the
        // language table.
        if (stellwick && row == NetworkRules::MediaPort)
            text = QStringLiteral("Media Port");
        else if (stellwick && row == NetworkRules::WebPort)
            text = QStringLiteral("Web port");
        auto *label = new QLabel(text, this);
        label->setFixedSize(120, 23);
        QWidget *control = nullptr;
        // The two switch rows are lists and the others are line edits. rowEdit and switchCombo
        // depend on this split when they cast the stored control.
        if (row == NetworkRules::Switch1 || row == NetworkRules::Switch2) {
            control = new ComboBox(this);
        } else {
            const bool textRow =
                row >= NetworkRules::PppoeUser && row <= NetworkRules::Mode3Password;
            auto *edit = new LineEdit(this, textRow ? 32 : 1000);
            if (row == NetworkRules::PppoePassword || row == NetworkRules::Mode3Password)
                edit->setEchoMode(QLineEdit::Password);
            // Starting texts only; showSettings replaces them with the device's ports after a
            // successful read.
            if (row == NetworkRules::MediaPort || row == NetworkRules::WebPort) {
                edit->setText(row == NetworkRules::MediaPort ? QStringLiteral("9000")
                                                             : QStringLiteral("80"));
            }
            control = edit;
        }
        control->setFixedSize(180, 23);
        m_pLabels[row] = label;
        m_pControls[row] = control;
        grid->addWidget(label, row + 1, 0);
        grid->addWidget(control, row + 1, 1);
    }
    // Hidden until initControls knows the device type and byte 223, which decide whether this row
    // applies.
    setRowVisible(NetworkRules::Extra, false);

    bindField(m_pMode, ParamId, RecordEdits::Header, kModeField, RecordEdits::Kind::List);
    for (int row = 0; row < NetworkRules::RowCount; ++row) {
        // Each binding takes its place from kRowFields and its rule from the kind of row. Text is
        // the fallback, so a new row that holds a number or an address needs its own branch. The
        // limit 65535 for Extra is the largest value its two-byte field can hold.
        const RecordEdits::Field field = kRowFields[row];
        if (row == NetworkRules::Switch1 || row == NetworkRules::Switch2)
            bindField(m_pControls[row], ParamId, RecordEdits::Header, field,
                      RecordEdits::Kind::List);
        else if (isAddressRow(row))
            bindValue(m_pControls[row], ParamId, RecordEdits::Header, field,
                      row == NetworkRules::Mask        ? ValueRules::Kind::Mask
                          : row == NetworkRules::Gateway ? ValueRules::Kind::Gateway
                          : row == NetworkRules::Ip    ? ValueRules::Kind::DeviceAddress
                                                         : ValueRules::Kind::ServerAddress);
        else if (row == NetworkRules::Extra)
            bindNumber(m_pControls[row], ParamId, RecordEdits::Header, field, 0, 65535);
        else if (row == NetworkRules::MediaPort || row == NetworkRules::WebPort)
            bindValue(m_pControls[row], ParamId, RecordEdits::Header, field,
                      ValueRules::Kind::Port);
        else
            bindField(m_pControls[row], ParamId, RecordEdits::Header, field,
                      RecordEdits::Kind::Text);
    }

    auto *rows = new QHBoxLayout;
    rows->addSpacing(40);
    rows->addLayout(grid);
    rows->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(0);
    layout->addSpacing(6);
    layout->addWidget(m_pInfo);
    layout->addSpacing(30);
    layout->addLayout(rows);
    layout->addStretch();
}

// Gives null for a row out of range and for the two switch rows, whose control is a list. Loops
// over all rows, such as the one in setParam, must allow for that.
LineEdit *NetworkPage::rowEdit(int row) const
{
    return row >= 0 && row < NetworkRules::RowCount ? qobject_cast<LineEdit *>(m_pControls[row])
                                                    : nullptr;
}

// Gives null for any row other than the two switches.
ComboBox *NetworkPage::switchCombo(int row) const
{
    return row == NetworkRules::Switch1 || row == NetworkRules::Switch2
               ? qobject_cast<ComboBox *>(m_pControls[row])
               : nullptr;
}

// Reads the flags afresh at each call; without a configuration they keep their defaults.
NetworkRules::Editions NetworkPage::editions() const
{
    NetworkRules::Editions e;
    if (KVConfig *c = Model_ServiceLocator::getConfig()) {
        e.castrow = c->isCastrow();
        e.brenlow = c->isBrenlow();
        e.mordane = c->isMordane();
        e.stellwick = c->isStellwick();
        e.havisk = c->isHavisk();
    }
    return e;
}

// The row is not checked and must lie below RowCount. Label and control change together, so no
// caption is left standing alone.
void NetworkPage::setRowVisible(int row, bool visible)
{
    m_pLabels[row]->setVisible(visible);
    m_pControls[row]->setVisible(visible);
}

void NetworkPage::setRowEnabled(int row, bool enabled)
{
    m_pLabels[row]->setEnabled(enabled);
    m_pControls[row]->setEnabled(enabled);
}

// Returns the mode stored with the entry, not its position: in a list of modes 0 and 2, the second
// entry gives 2. An empty list, or an entry without a stored mode, gives -1.
int NetworkPage::currentMode() const
{
    const QVariant data = m_pMode->currentData();
    return data.isValid() ? data.toInt() : -1;
}

void NetworkPage::initControls()
{
    const NetworkRules::Editions e = editions();
    const DeviceFacts facts = m_pDeviceInfo ? m_pDeviceInfo->facts() : DeviceFacts();
    rowEdit(NetworkRules::Extra)->setText(QStringLiteral("0"));
    // The type and the byte 223 flag are kept because doChannelComboBoxMode needs them again at
    // each change of mode.
    m_type = m_deviceType;
    m_byte223 = facts.byte223 != 0;
    if (e.castrow) {
        // This edition's ports are fixed: shown, not editable.
        setRowEnabled(NetworkRules::MediaPort, false);
        setRowEnabled(NetworkRules::WebPort, false);
    }
    // Must come before the mode list is filled and before doChannelComboBoxMode runs, as both work
    // from m_setup.
    m_setup = NetworkRules::setup(facts, m_type, e);
    for (int row = NetworkRules::Ip; row <= NetworkRules::Dns2; ++row)
        rowEdit(row)->setText(QStringLiteral("0.0.0.0"));

    // Indexed by mode, not by list position: mode 0 takes text 368 and mode 3 takes 367. The modes
    // in m_setup must therefore lie within 0 to 3.
    static const int modeTexts[] = {368, 369, 370, 367};
    m_pMode->clear();
    for (int mode : std::as_const(m_setup.modes))
        m_pMode->addItem(getText(modeTexts[mode]), mode);
    m_mode3Offered = m_setup.mode3Offered;
    m_pMode->setCurrentIndex(0);
    // Called directly because on the first run the list's signal is not connected until further
    // down. The visibility it sets is replaced by the loop over table A below, but the enabled
    // states remain.
    doChannelComboBoxMode();

    for (int row : {int(NetworkRules::Switch1), int(NetworkRules::Switch2)}) {
        ComboBox *combo = switchCombo(row);
        combo->clear();
        combo->addItem(getText(1493));
        combo->addItem(getText(1494));
        combo->setCurrentIndex(0);
    }
    // The set-up shows the rows of table A (the list starts on DHCP).
    NetworkRules::RowTable a = m_setup.a;
    // Type 4 shows the extra row whatever table A says, and the condition below exempts it from
    // the byte 223 test as well. With byte 223 set, a device of type 0 hides the row and one of
    // type 4 keeps it.
    if (m_type == 4)
        a[NetworkRules::Extra] = true;
    for (int row = 0; row < NetworkRules::RowCount; ++row)
        setRowVisible(row, a[size_t(row)]
                               && (row != NetworkRules::Extra || !m_byte223 || m_type == 4));
    // The unique connection lets initControls run again without the slot being called twice for
    // one change.
    connect(m_pMode, &QComboBox::currentIndexChanged, this,
            &NetworkPage::doChannelComboBoxMode, Qt::UniqueConnection);
    connect(rowEdit(NetworkRules::MediaPort), &QLineEdit::textEdited, this,
            &NetworkPage::OnEnChangeEditPort, Qt::UniqueConnection);
}

void NetworkPage::doChannelComboBoxMode()
{
    const int mode = currentMode();
    NetworkRules::RowTable visible = {};
    // If the rules have no table for this mode, the rows keep their present visibility; the
    // enabling below still runs.
    if (NetworkRules::rowsForMode(m_setup, mode, &visible)) {
        // Stops at Dns2, so the switch rows are not hidden by a mode's table. The loop after it
        // shows those that table A lists, whatever the mode.
        for (int row = 0; row <= NetworkRules::Dns2; ++row) {
            bool shown = visible[size_t(row)];
            // The extra-value row stays hidden on devices that report byte 223 (cameras
            // excepted).
            if (row == NetworkRules::Extra && m_byte223 && m_type != 4)
                shown = false;
            setRowVisible(row, shown);
        }
        for (int row : {int(NetworkRules::Switch1), int(NetworkRules::Switch2)}) {
            if (m_setup.a[size_t(row)])
                setRowVisible(row, true);
        }
    }
    // Keep leaves a row as it is. The port rows lie outside this range, so the ports that
    // initControls disabled for castrow stay disabled when the mode changes.
    for (int row = NetworkRules::Ip; row <= NetworkRules::Dns1; ++row) {
        const NetworkRules::Enable e = NetworkRules::enableForMode(mode, row);
        if (e != NetworkRules::Enable::Keep)
            setRowEnabled(row, e == NetworkRules::Enable::On);
    }
}

void NetworkPage::OnEnChangeEditPort()
{
    // Ports are checked when the page is saved, not while typing.
}

int NetworkPage::query(bool defaults)
{
    m_record.clear();
    // The first word carries the record's size and has to be written after the clear, which would
    // otherwise wipe it.
    m_record.setU32(0, NetworkSettings::RecordSize);
    ParamQueryExRequest request;
    request.paramId = ParamId;
    // The request points straight into m_record, so the adapter's answer lands there without a
    // further copy.
    request.header = m_record.data();
    request.headerSize = NetworkSettings::RecordSize;
    const int result = defaults ? QKVAdapterQueryDefaultParamEx(m_loginHandle, &request)
                                : QKVAdapterQueryParamEx(m_loginHandle, &request);
    // The clear above has already removed the earlier read, so the page is disabled until a query
    // succeeds.
    if (result != 0) {
        setEnabled(false);
        return result;
    }
    // The same flag must go to decode here and to encode in setParam, so that both read the record
    // the same way.
    const bool havisk = editions().havisk;
    showSettings(NetworkSettings::decode(m_record, havisk));
    // Needed because showSettings blocks the mode list's signals: without this call the rows would
    // still follow the previous mode.
    doChannelComboBoxMode();
    edits().setRead(ParamId, RecordEdits::Header, m_record.bytes());
    RemoteConfig::setPageReady(true);
    setEnabled(true);
    return 0;
}

void NetworkPage::showSettings(const NetworkSettings &s)
{
    rowEdit(NetworkRules::Ip)->setText(NetworkRules::addressText(s.ip));
    rowEdit(NetworkRules::Mask)->setText(NetworkRules::addressText(s.mask));
    rowEdit(NetworkRules::Gateway)->setText(NetworkRules::addressText(s.gateway));
    rowEdit(NetworkRules::Dns1)->setText(NetworkRules::addressText(s.dns1));
    rowEdit(NetworkRules::Dns2)->setText(NetworkRules::addressText(s.dns2));
    rowEdit(NetworkRules::MediaPort)->setText(QString::number(s.mediaPort));
    rowEdit(NetworkRules::WebPort)->setText(QString::number(s.webPort));
    rowEdit(NetworkRules::Extra)->setText(QString::number(s.extraValue));
    {
        // Selecting the mode here is the program's doing; the rows follow below.
        // A mode this list lacks (another edition's, a newer device's) is shown as such.
        const QSignalBlocker blocker(m_pMode);
        FormKit::showCode(m_pMode, s.ipMode);
    }
    // Switch 1 is shown for every edition, switch 2 only on havisk; setParam makes the same
    // distinction when it takes the values back.
    FormKit::showValue(switchCombo(NetworkRules::Switch1), s.switch1);
    rowEdit(NetworkRules::PppoeUser)->setText(s.pppoeUser);
    rowEdit(NetworkRules::PppoePassword)->setText(s.pppoePassword);
    rowEdit(NetworkRules::Mode3Text1)->setText(s.mode3Text1);
    rowEdit(NetworkRules::Mode3Text2)->setText(s.mode3Text2);
    rowEdit(NetworkRules::Mode3User)->setText(s.mode3User);
    rowEdit(NetworkRules::Mode3Password)->setText(s.mode3Password);
    if (editions().havisk)
        FormKit::showValue(switchCombo(NetworkRules::Switch2), s.switch2);
}

int NetworkPage::queryParam()
{
    return query(false);
}

int NetworkPage::queryDefaultParam()
{
    // A failed read posts nothing. On success the event is queued rather than handled here, so it
    // arrives after this method has returned, and Qt deletes it after delivery.
    const int result = query(true);
    if (result == 0) {
        // Defaults are saved like an edit, even when they equal the current values.
        QCoreApplication::postEvent(this,
                                    new QEvent(QEvent::Type(RemoteConfig::PageModifiedEventType)));
    }
    return result;
}

int NetworkPage::setParam()
{
    // Holds one entry per row, empty for the switch rows, so that texts.at(row) lines up with the
    // row numbers throughout the save.
    QStringList texts;
    NetworkRules::RowTable checked = {};
    for (int row = 0; row < NetworkRules::RowCount; ++row) {
        LineEdit *edit = rowEdit(row);
        texts << (edit ? edit->text() : QString());
        // Only what the operator changed is his to correct: a value the device holds (an
        // address of 0.0.0.0, a web port of 0 for none) goes back as it came. An address he
        // typed is checked even where the chosen mode greys its row out: it is still written.
        checked[size_t(row)] = edit && inputChanged(edit);
    }
    // A number out of its range is refused as on every page: in the status line, naming the
    // field and the range.
    if (!checkEdits())
        return SaveRefused;
    // A mode chosen anew makes the address the device's own: it must be one, by the rule of
    // a device's address, said at the field as every refused value is.
    if (inputChanged(m_pMode) && rowEdit(NetworkRules::Ip)) {
        // Marks the address for checking even if its text was not edited, because the new mode
        // changes what the address means.
        checked[NetworkRules::Ip] = true;
        // Only mode 2 has the address tested together with the mask, and the refusal is shown at
        // the address input. For other modes the forced check is left to checkSave below.
        if (currentMode() == 2) {
            if (const int refusal = ValueRules::deviceAddressRefusal(
                    texts.at(NetworkRules::Ip), texts.at(NetworkRules::Mask))) {
                refuseInput(rowEdit(NetworkRules::Ip),
                            ValueInput::labelledReason(FieldLabel::of(rowEdit(NetworkRules::Ip)),
                                                       refusal));
                return SaveRefused;
            }
        }
    }
    const NetworkRules::Refusal refusal = NetworkRules::checkSave(currentMode(), texts, checked);
    // Message 371 is shown on its own, without a row's caption. Any other refusal names its row,
    // and the caption of that row is put before the message.
    if (refusal.messageId == 371) {
        PageQuestion::ask(1632, getText(371), this);
        return 1;
    }
    if (refusal.messageId != 0) {
        PageQuestion::ask(1632,
                          m_pLabels[refusal.row]->text() + QLatin1Char(' ')
                              + getText(refusal.messageId),
                          this);
        return 1;
    }

    const NetworkRules::Editions e = editions();
    // Starts from the decoded record rather than an empty structure, so a value not taken from the
    // inputs, such as switch 2 outside havisk, keeps what the device sent.
    NetworkSettings s = NetworkSettings::decode(m_record, e.havisk);
    // Each group is cut to eight bits, so a group of 300 would be stored as 44. The checks on
    // edited addresses therefore have to come before this step.
    auto address = [&texts](int row) {
        const std::array<int, 4> g = NetworkRules::addressGroups(texts.at(row));
        return NetworkSettings::Address{quint8(g[0]), quint8(g[1]), quint8(g[2]),
                                        quint8(g[3])};
    };
    s.ip = address(NetworkRules::Ip);
    s.mask = address(NetworkRules::Mask);
    s.gateway = address(NetworkRules::Gateway);
    s.dns1 = address(NetworkRules::Dns1);
    s.dns2 = address(NetworkRules::Dns2);
    // toUInt gives 0 for text that is not a number, so an empty port would become 0. Edited ports
    // have passed checkEdits by now.
    s.mediaPort = texts.at(NetworkRules::MediaPort).trimmed().toUInt();
    s.webPort = texts.at(NetworkRules::WebPort).trimmed().toUInt();
    s.extraValue = quint16(texts.at(NetworkRules::Extra).trimmed().toUInt());
    // Takes the mode back through codeOf, the counterpart of the showCode call in showSettings,
    // and not through currentMode, whose -1 would turn into 255 in a single byte.
    s.ipMode = quint8(FormKit::codeOf(m_pMode));
    s.switch1 = quint8(FormKit::valueOf(switchCombo(NetworkRules::Switch1)));
    if (e.havisk)
        s.switch2 = quint8(FormKit::valueOf(switchCombo(NetworkRules::Switch2)));
    s.pppoeUser = texts.at(NetworkRules::PppoeUser);
    s.pppoePassword = texts.at(NetworkRules::PppoePassword);
    s.mode3Text1 = texts.at(NetworkRules::Mode3Text1);
    s.mode3Text2 = texts.at(NetworkRules::Mode3Text2);
    s.mode3User = texts.at(NetworkRules::Mode3User);
    s.mode3Password = texts.at(NetworkRules::Mode3Password);
    // Encoding over a copy keeps the bytes that NetworkSettings does not cover, and leaves
    // m_record as the device sent it for sendHeaderEdits to work with.
    ByteRecord working = m_record;
    s.encode(working, e.havisk);
    // Only the fields the operator changed leave the page's inputs.
    return sendHeaderEdits(ParamId, working, &m_record);
}
