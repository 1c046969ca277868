/*
 * Edits one mail settings record through a form and sends a test mail from the values on screen.
 * initControls() fills the lists and fits rows and buttons to the edition and the device; query()
 * loads the record into them, and disableChose() then opens, locks or hides inputs to suit the
 * mode. Mode 2 is a relay preset that overwrites the server side, and modePicked() marks those
 * fields as edited when the operator chose it. setParam() writes the form into a copy of the
 * record, and the test's result comes back through customEvent().
 */
#include "EmailPage.h"

#include "ComboBox.h"
#include "FormKit.h"
#include "InstallationValues.h"
#include "KVConfig.h"
#include "KVSdkEvent.h"
#include "LanguageTable.h"
#include "LineEdit.h"
#include "Model_ServiceLocator.h"
#include "PageProtocol.h"
#include "ParamIo.h"
#include "QKVAdapter.h"
#include "RemoteConfigPages.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Indexed by EmailPage::Field, so the order must follow that enum. The offsets lie 36 bytes apart.
const int kFieldAt[EmailPage::FieldCount] = {4, 40, 76, 112, 148, 184};

QLabel *makeLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFixedSize(135, 23);
    return label;
}

// The device class words of recorders that have an e-mail schedule without reporting it.
bool scheduleByClass(quint32 high, quint32 low)
{
    // For this high word only the two listed low words qualify; the pair is matched exactly.
    if (high == 0x4B560000u && (low == 0x60300u || low == 0x70500u))
        return true;
    if (high == 0x4B560001u && low == 0x80200u)
        return true;
    // These three high words qualify with any low word.
    if (high == 0x4B560002u || high == 0x4B560003u || high == 0x4B560005u)
        return true;
    // This low word is enough by itself, whatever the high word.
    return low == 0x90100u;
}

} // namespace

EmailPage::EmailPage(QWidget *parent)
    : ParamDlg(parent)
{
    m_pInfo->setText(getText(49));
    m_pMode = new ComboBox(this);
    m_pMode->setFixedSize(200, 23);
    m_pSchedule = new QPushButton(getText(51), this);
    m_pSchedule->setFixedSize(100, 23);
    m_pGroup = new QGroupBox(this);
    // The settings stay closed until disableChose() opens them for a mode that sends mail.
    m_pGroup->setEnabled(false);
    m_pSsl = new ComboBox(m_pGroup);
    m_pSsl->setFixedSize(200, 23);
    m_pPort = new LineEdit(m_pGroup, 1000);
    m_pPort->setFixedSize(200, 23);
    m_pPortLabel = makeLabel(getText(53), m_pGroup);
    const QString labels[FieldCount] = {getText(54), getText(55), getText(56), getText(57),
                                        getText(57) + QStringLiteral("2"),
                                        getText(57) + QStringLiteral("3")};
    for (int f = 0; f < FieldCount; ++f) {
        m_pFieldLabels[f] = makeLabel(labels[f], m_pGroup);
        m_pFields[f] = new LineEdit(m_pGroup, 32);
        m_pFields[f]->setFixedSize(200, 23);
    }
    m_pFields[Password]->setEchoMode(QLineEdit::Password);
    m_pOption = new ComboBox(m_pGroup);
    m_pOption->setFixedSize(200, 23);
    m_pTest = new QPushButton(getText(59), this);
    m_pTest->setFixedSize(100, 23);

    auto *form = new QFormLayout;
    form->setSpacing(0);
    form->setVerticalSpacing(10);
    form->addRow(makeLabel(getText(52), m_pGroup), m_pSsl);
    form->addRow(m_pPortLabel, m_pPort);
    for (int f = 0; f < FieldCount; ++f)
        form->addRow(m_pFieldLabels[f], m_pFields[f]);
    form->addRow(makeLabel(getText(58), m_pGroup), m_pOption);
    auto *groupLayout = new QHBoxLayout(m_pGroup);
    groupLayout->addSpacing(20);
    groupLayout->addLayout(form);
    groupLayout->addStretch();

    auto *modeRow = new QHBoxLayout;
    modeRow->addWidget(makeLabel(getText(50), this));
    modeRow->addWidget(m_pMode);
    modeRow->addSpacing(100);
    modeRow->addWidget(m_pSchedule);
    modeRow->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(0);
    layout->addWidget(m_pInfo);
    layout->addSpacing(40);
    layout->addLayout(modeRow);
    layout->addSpacing(15);
    layout->addWidget(m_pGroup);
    layout->addSpacing(20);
    layout->addWidget(m_pTest);
    layout->addStretch();

    using Kind = RecordEdits::Kind;
    bindField(m_pMode, ParamId, RecordEdits::Header, {ModeAt, 1}, Kind::List);
    bindField(m_pSsl, ParamId, RecordEdits::Header, {SslAt, 1}, Kind::List);
    bindField(m_pOption, ParamId, RecordEdits::Header, {OptionAt, 1}, Kind::List);
    bindValue(m_pPort, ParamId, RecordEdits::Header, {PortAt, 4}, ValueRules::Kind::Port);
    // The password is bound as plain text without a value rule. The server must be a host name or
    // an address, and the remaining fields must be mail addresses; setParam() has them checked
    // through checkEdits().
    for (int f = 0; f < FieldCount; ++f) {
        const ValueRules::Kind value = f == Server ? ValueRules::Kind::HostOrAddress
            : f == Password                        ? ValueRules::Kind::None
                                                   : ValueRules::Kind::Email;
        if (value == ValueRules::Kind::None)
            bindField(m_pFields[f], ParamId, RecordEdits::Header, {kFieldAt[f], TextWidth},
                      Kind::Text);
        else
            bindValue(m_pFields[f], ParamId, RecordEdits::Header, {kFieldAt[f], TextWidth},
                      value);
    }
}

// Without device info this gives 0, so the extra receivers are neither shown nor writable.
quint8 EmailPage::byte240() const
{
    return m_pDeviceInfo ? m_pDeviceInfo->facts().byte240 : 0;
}

// Bits 2 to 4 form a small number, and only the value 1 allows writing: 0x04 gives 1 and passes,
// 0x08 gives 2 and does not.
bool EmailPage::receiversWritable() const
{
    return ((byte240() & 0x1C) >> 2) == 1;
}

void EmailPage::initControls()
{
    KVConfig *config = Model_ServiceLocator::getConfig();
    const bool castrow = config && config->isCastrow();
    const bool brenlow = config && config->isBrenlow();
    m_pSsl->clear();
    m_pSsl->addItem(getText(1493));
    m_pSsl->addItem(getText(1494));
    m_pSsl->setCurrentIndex(0);
    m_pMode->clear();
    m_pMode->addItem(getText(1493));
    m_pMode->addItem(getText(1494));
    // The third entry is mode 2, the relay. It is offered in this edition only, and the brenlow
    // branch below takes it out again should both flags be set.
    if (castrow) {
        m_pMode->addItem(getText(60));
        m_pTest->hide();
    }
    bool receivers = false;
    if (brenlow) {
        if (m_pMode->count() > 2)
            m_pMode->removeItem(2);
        m_pTest->hide();
        // Showing asks for less than writing: a byte240 of 0x08 shows the two receiver rows, but
        // receiversWritable() keeps them read-only.
        receivers = (byte240() & 0x1C) != 0;
    }
    for (Field f : {Receiver2, Receiver3}) {
        m_pFieldLabels[f]->setVisible(receivers);
        m_pFields[f]->setVisible(receivers);
        // Other values of the receiver field may give these bytes another meaning on the
        // device: shown, but not offered for editing, so no edit is silently dropped.
        m_pFields[f]->setReadOnly(!receiversWritable());
    }
    m_pMode->setCurrentIndex(0);
    m_pOption->clear();
    for (int id : {1512, 1514, 1515, 1516})
        m_pOption->addItem(getText(id));
    m_pOption->setCurrentIndex(0);

    m_pSchedule->hide();
    if (m_pDeviceInfo) {
        const DeviceFacts facts = m_pDeviceInfo->facts();
        const bool reports = (facts.byte228 & 0x80) != 0;
        const bool classEdition = config
            && (config->isHavisk() || config->isMordane() || config->isGeneric());
        // A device that sets bit 7 of byte228 is believed: bit 0 of byte229 alone decides. The
        // class words count only for a device that does not report, and only in these editions.
        // With byte228 at 0x80 and byte229 at 0 the button stays hidden even for a listed class.
        if ((reports && (facts.byte229 & 0x01))
            || (!reports && classEdition && scheduleByClass(facts.modelHalf, facts.classLow))) {
            m_pSchedule->show();
            m_scheduleAvailable = true;
        }
    }
    // Comes after the checks above, because this device type hides the button whatever they found.
    if (m_deviceType == 4)
        m_pSchedule->hide();
    // currentIndexChanged also fires when code changes the selection, so the form follows a loaded
    // mode too. It is emitted before activated, so the fields are already rewritten when
    // modePicked() runs.
    connect(m_pMode, &QComboBox::currentIndexChanged, this, &EmailPage::disableChose,
            Qt::UniqueConnection);
    // activated is emitted only for a choice by the operator, which keeps a mode loaded by query()
    // from being marked as an edit.
    connect(m_pMode, &QComboBox::activated, this, &EmailPage::modePicked,
            Qt::UniqueConnection);
    connect(m_pSsl, &QComboBox::currentIndexChanged, this, &EmailPage::OnCbnSelchangeComboSsl,
            Qt::UniqueConnection);
}

void EmailPage::disableChose(int index)
{
    // A mode this edition does not offer keeps the settings open, as mode 1 does.
    if (FormKit::showsOtherValue(m_pMode))
        index = 1;
    // Undoes the locks and the hidden password row of mode 2. The values that mode wrote stay in
    // the fields.
    if (index == 0 || index == 1) {
        m_pGroup->setEnabled(index == 1);
        m_pTest->setEnabled(index == 1);
        m_pSchedule->setEnabled(index == 1);
        m_pFieldLabels[Password]->show();
        m_pFields[Password]->show();
        m_pSsl->setEnabled(true);
        m_pPort->setEnabled(true);
        return;
    }
    // Also catches -1, the index of an empty list.
    if (index != 2)
        return;
    // The relay takes the mail as the operator addresses it; until a sender is given there is
    // nothing to authenticate, so the password row goes.
    m_pSsl->setCurrentIndex(0);
    // The preset is applied on a load as well, so in mode 2 the form shows this port, the relay
    // host and the fixed list choices, not the stored ones.
    m_pPort->setText(QStringLiteral("2525"));
    m_pFields[Server]->setText(InstallationValues::emailRelayHost());
    // Only a change of mode empties the account. During the call at the end of query() the fields
    // hold the record's texts, which must stay.
    if (!m_loadingFromDevice) {
        for (Field f : {Sender, Password, Receiver1, Receiver2, Receiver3})
            m_pFields[f]->clear();
    }
    m_pOption->setCurrentIndex(1);
    m_pSsl->setEnabled(false);
    m_pPort->setEnabled(false);
    m_pFieldLabels[Password]->hide();
    m_pFields[Password]->hide();
    // Mode 2 sends mail like mode 1 does: the settings and buttons are the operator's.
    m_pGroup->setEnabled(true);
    m_pTest->setEnabled(true);
    m_pSchedule->setEnabled(true);
}

void EmailPage::modePicked(int index)
{
    // An item standing for a value this edition does not offer can also sit at index 2, and that
    // one is not the relay.
    if (index != 2 || FormKit::showsOtherValue(m_pMode))
        return;
    // The relay fills the server side and empties the account: those fields change with the
    // operator's choice of the mode.
    for (QWidget *input : std::initializer_list<QWidget *>{m_pSsl, m_pPort, m_pOption,
                                                          m_pFields[Server], m_pFields[Sender],
                                                          m_pFields[Password],
                                                          m_pFields[Receiver1]})
        edits().inputEdited(input);
    // setParam() leaves these two fields of the record alone unless they are writable, so they are
    // not marked as edited either.
    if (receiversWritable()) {
        edits().inputEdited(m_pFields[Receiver2]);
        edits().inputEdited(m_pFields[Receiver3]);
    }
}

int EmailPage::query(bool defaults)
{
    // A result still due must not meet a form that was refilled and enabled again.
    if (m_test.resultPending)
        return 1;
    const int result = ParamIo::query(m_loginHandle, ParamId, &m_record, defaults);
    if (result != 0) {
        setEnabled(false);
    } else {
        // The mode has to come first. Its change signal may run disableChose(), which in mode 2
        // clears the account fields and sets the port; the record's texts are written after that.
        FormKit::showValue(m_pMode, m_record.u8(ModeAt));
        for (int f = 0; f < FieldCount; ++f)
            m_pFields[f]->setText(m_record.text(kFieldAt[f], TextWidth));
        m_pPort->setText(QString::number(m_record.u32(PortAt)));
        FormKit::showValue(m_pSsl, m_record.u8(SslAt));
        FormKit::showValue(m_pOption, m_record.u8(OptionAt));
        edits().setRead(ParamId, RecordEdits::Header, m_record.bytes());
        setEnabled(true);
        KVConfig *config = Model_ServiceLocator::getConfig();
        if (!(config && config->isCastrow())
            && m_test.underWay
            && QKVAdapterGetRemoteTestNotify(m_loginHandle, this, this, TestId) == 1) {
            // A test this page started is still under way and reports to it now; the cloud
            // e-mail page shares the test id, so a test of its own is left to it.
            setEnabled(false);
            m_test.awaitResult();
        }
    }
    // The explicit call is needed because no signal fires when the mode index did not change. The
    // flag keeps this run from clearing the account texts just loaded.
    m_loadingFromDevice = true;
    disableChose(m_pMode->currentIndex());
    m_loadingFromDevice = false;
    return result;
}

// The defaults only fill the form; the page is reported as modified so that they can be saved.
int EmailPage::queryDefaultParam()
{
    const int result = query(true);
    if (result == 0)
        RemoteConfig::postPageModified(this);
    return result;
}

int EmailPage::setParam()
{
    // A port the field cannot hold (the validator lets 70000 be typed) is refused here,
    // before anything is sent.
    if (!checkEdits())
        return 1;
    // Starts from the record as read, so bytes that are not written below keep the device's
    // values.
    ByteRecord working = m_record;
    working.setU8(ModeAt, quint8(FormKit::valueOf(m_pMode)));
    for (Field f : {Server, Sender, Password, Receiver1})
        working.setText(kFieldAt[f], TextWidth, m_pFields[f]->text());
    // When not writable, both receivers go back as they were read, since their bytes may mean
    // something else on this device.
    if (receiversWritable()) {
        for (Field f : {Receiver2, Receiver3})
            working.setText(kFieldAt[f], TextWidth, m_pFields[f]->text());
    }
    quint32 port = 0;
    ParamIo::number(m_pPort->text(), &port);
    working.setU32(PortAt, port);
    working.setU8(SslAt, quint8(FormKit::valueOf(m_pSsl)));
    working.setU8(OptionAt, quint8(FormKit::valueOf(m_pOption)));
    return sendHeaderEdits(ParamId, working, &m_record);
}

// Sends the values on screen, saved or not. Each refusal shows a message and returns 1 before
// anything is started.
int EmailPage::OnBtnEMailTest()
{
    // In the relay mode disableChose() has filled in port and server, so only the other modes are
    // checked for them. The sender is required in each mode.
    if (m_pMode->currentIndex() != 2 || FormKit::showsOtherValue(m_pMode)) {
        if (m_pPort->text().isEmpty()) {
            RemoteConfigPages::toast(23);
            return 1;
        }
        if (m_pFields[Server]->text().isEmpty()) {
            RemoteConfigPages::toast(24);
            return 1;
        }
    }
    if (m_pFields[Sender]->text().isEmpty()) {
        RemoteConfigPages::toast(25);
        return 1;
    }
    // The block is not laid out like the record: SSL and port are 16-bit values at 0 and 2, and
    // the receiver at 76 comes before the password at 112. Only the first receiver is passed on.
    ByteRecord block(TestBlockSize);
    // With nothing selected the index is -1, which becomes 0 here.
    block.setU16(0, quint16(qMax(0, m_pSsl->currentIndex())));
    quint32 port = 0;
    ParamIo::number(m_pPort->text(), &port);
    block.setU16(2, quint16(port));
    block.setText(4, TextWidth, m_pFields[Server]->text());
    block.setText(40, TextWidth, m_pFields[Sender]->text());
    block.setText(76, TextWidth, m_pFields[Receiver1]->text());
    block.setText(112, TextWidth, m_pFields[Password]->text());
    return m_test.start(this, m_loginHandle, TestId, 60000, block.constData(), TestBlockSize);
}

void EmailPage::stopEmailTest()
{
    if (m_test.running)
        QKVAdapterRemoteTestStop(m_loginHandle, TestId);
}

void EmailPage::customEvent(QEvent *event)
{
    // The page runs a single test, so the event's test id is not looked at. The state is filled
    // before the frame is told, so that it finds the result in place.
    if (event->type() == QEvent::Type(KVSdkEvent::RemoteTestResult)) {
        m_test.takeResult(*static_cast<KVSdkEvent *>(event));
        RemoteConfig::notifyFrame(this);
        return;
    }
    ParamDlg::customEvent(event);
}
