/*
 * Edits the device's cloud storage record and starts its activation and upgrade. initControls sets
 * m_kind first, because two record layouts exist and at(), paramId() and channelWordAt() choose
 * between them by it. queryParam shows the record and registers its bytes as the base for edits;
 * setParam lays the widgets over a copy and sends that. Activation and upgrade share m_test, and
 * customEvent tells their results apart by test number. An upgrade runs in two steps, the second
 * started from the answer to the first.
 */
#include "CloudStoragePage.h"

#include "ComboBox.h"
#include "Confirm_Widget.h"
#include "FormKit.h"
#include "KVConfig.h"
#include "KVSdkEvent.h"
#include "LanguageTable.h"
#include "LineEdit.h"
#include "Model_ServiceLocator.h"
#include "PageProtocol.h"
#include "ParamIo.h"
#include "QKVAdapter.h"
#include "RecScheduleBox.h"
#include "RemoteConfigPages.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// These values index m_pLabels, the control and text arrays in the constructor and the control
// array in setRowVisible, so a new or moved row must change in all of them.
enum Row { EnableRow, TypeRow, ChannelRow, Option28Row, Option29Row, Text30Row, ReceiverRow };
// Record 563 (cloud kind 3).
enum { ExEnable = 388, ExType = 389, ExOption28 = 390, ExOption29 = 391, ExText30 = 392,
       // The channel words are not contiguous: the first is at 424, the other seven start at 464.
       ExChannels = 424, ExChannelsHigh = 464 };
// Record 551.
enum { Channels = 4, Text30 = 8, Option28 = 24, Enable = 25, Option29 = 26, Receiver = 32 };

} // namespace

CloudStoragePage::CloudStoragePage(QWidget *parent)
    : ParamDlg(parent)
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pInfo->setText(getText(26));
    m_pEnable = new ComboBox(this);
    m_pType = new ComboBox(this);
    m_pOption28 = new ComboBox(this);
    m_pOption29 = new ComboBox(this);
    m_pText30 = new LineEdit(this, 16);
    m_pReceiver = new LineEdit(this, 36);
    m_pChannels = new RecScheduleBox(this, 0, true);
    m_pChannels->setCheckAllText(getText(38));
    m_pChannels->setCheckAllWidth(28);
    m_pChannels->setFirstNumber(1);
    m_pChannels->setButtonSize(24, 23);
    m_pChannels->setButtonsStyleSheet(QStringLiteral(":checked {background-color: green;}"));
    QWidget *controls[7] = {m_pEnable, m_pType, m_pChannels, m_pOption28, m_pOption29,
                            m_pText30, m_pReceiver};
    const int texts[7] = {27, 34, 1489, 28, 29, 30, 35};
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    for (int row = 0; row < 7; ++row) {
        m_pLabels[row] = new QLabel(getText(texts[row]), this);
        m_pLabels[row]->setFixedSize(150, 23);
        // The channel strip gets no fixed size, as its number of 24 by 23 buttons follows the
        // device's channel count.
        if (row != ChannelRow)
            controls[row]->setFixedSize(180, 23);
        grid->addWidget(m_pLabels[row], row, 0, Qt::AlignTop);
        grid->addWidget(controls[row], row, 1);
    }
    m_pActivate = new QPushButton(getText(36), this);
    m_pEmail = new QPushButton(getText(37), this);
    m_pUpgrade = new QPushButton(getText(2140), this);
    m_pUpgrade->setFixedSize(200, 23);
    auto *gridRow = new QHBoxLayout;
    gridRow->addSpacing(40);
    gridRow->addLayout(grid);
    gridRow->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addSpacing(40);
    buttons->addWidget(m_pActivate);
    buttons->addSpacing(20);
    buttons->addWidget(m_pEmail);
    buttons->addStretch();
    auto *upgrade = new QHBoxLayout;
    upgrade->addSpacing(40);
    upgrade->addWidget(m_pUpgrade);
    upgrade->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(m_pInfo);
    layout->addLayout(gridRow);
    layout->addLayout(buttons);
    layout->addLayout(upgrade);
    layout->addStretch();
    // Connected before initControls fills the combo, so clearing and refilling it there already
    // runs the slot.
    connect(m_pEnable, &QComboBox::currentIndexChanged, this,
            &CloudStoragePage::OnCurrentIndexChanged);
}

void CloudStoragePage::setRowVisible(int row, bool visible)
{
    m_pLabels[row]->setVisible(visible);
    QWidget *controls[7] = {m_pEnable, m_pType, m_pChannels, m_pOption28, m_pOption29,
                            m_pText30, m_pReceiver};
    controls[row]->setVisible(visible);
}

void CloudStoragePage::initControls()
{
    const DeviceFacts facts = m_pDeviceInfo ? m_pDeviceInfo->facts() : DeviceFacts();
    // Bit 0 is dropped and the next four bits kept, so both 0x06 and 0x07 give kind 3. Everything
    // below that picks an offset or a parameter number relies on this value.
    m_kind = (facts.byte230 >> 1) & 15;
    for (ComboBox *combo : {m_pEnable, m_pOption29}) {
        combo->clear();
        combo->addItem(getText(1493));
        combo->addItem(getText(1494));
        combo->setCurrentIndex(0);
    }
    m_pOption28->clear();
    for (int id : {1512, 1514, 1515, 1516, 1517, 1518, 1519})
        m_pOption28->addItem(getText(id));
    m_pOption28->setCurrentIndex(0);
    if (m_kind == 3) {
        // The low four bits of byte 231 tell which storage types to offer; without device
        // information the value is 0, which offers both.
        const quint8 types = m_pDeviceInfo
            ? reinterpret_cast<const quint8 *>(&m_pDeviceInfo->info)[231] & 0x0F : 0;
        m_pType->clear();
        // Each entry carries its own code, because index and code can differ: when types is 2,
        // only the second entry is added, at index 0 but with code 1.
        if (types == 0 || types == 1)
            m_pType->addItem(getText(32), 0);
        if (types == 0 || types == 2)
            m_pType->addItem(getText(33), 1);
        m_pType->setCurrentIndex(0);
        // The receiver belongs to record 551 only; in kind 3 the mail page has its own receiver
        // field.
        setRowVisible(ReceiverRow, false);
    } else {
        setRowVisible(TypeRow, false);
    }
    m_pChannels->setButtonCount(m_channelCount);

    using Kind = RecordEdits::Kind;
    const quint32 id = paramId();
    const int header = RecordEdits::Header;
    const bool ex = m_kind == 3;
    // at() picks the offset for the record in use: the enable byte is at 25 in record 551 and at
    // 388 in record 563. The channel strip is not bound here; setParam stores its bits with
    // storeBoardWord.
    bindField(m_pEnable, id, header, {at(Enable, ExEnable), 1}, Kind::List);
    bindField(m_pOption28, id, header, {at(Option28, ExOption28), 1}, Kind::List);
    bindField(m_pOption29, id, header, {at(Option29, ExOption29), 1}, Kind::List);
    bindField(m_pText30, id, header, {at(Text30, ExText30), 16}, Kind::Text);
    if (ex)
        bindField(m_pType, id, header, {ExType, 1}, Kind::List);
    else
        bindValue(m_pReceiver, id, header, {Receiver, 36}, ValueRules::Kind::Email);
}

int CloudStoragePage::channelWordAt(int word) const
{
    // Record 551 has one channel word, so word 1 ends the caller's loop with -1.
    if (m_kind != 3)
        return word == 0 ? Channels : -1;
    // Word 1 lies at 464, word 2 at 468 and word 7 at 488. No word gives -1 in this kind, so the
    // caller must limit the count itself.
    return word == 0 ? ExChannels : ExChannelsHigh + 4 * (word - 1);
}

void CloudStoragePage::OnCurrentIndexChanged(int index)
{
    // Clearing the combo reports -1, which is not a choice and changes nothing.
    if (index == -1)
        return;
    const bool on = index != 0;
    // The enable combo is left out of this list; otherwise switching the service off would also
    // lock the control that switches it on again.
    for (QWidget *w : std::initializer_list<QWidget *>{
             m_pType, m_pOption28, m_pOption29, m_pText30, m_pReceiver, m_pChannels,
             m_pActivate, m_pEmail, m_pUpgrade})
        w->setEnabled(on);
}

int CloudStoragePage::queryParam()
{
    // A pending test result ends the query before it reads the device or unlocks the page.
    if (m_test.resultPending)
        return 1;
    int result = 0;
    if (m_kind == 3) {
        result = ParamIo::query(m_loginHandle, KindExParam, &m_recordEx);
        if (result == 0) {
            FormKit::showValue(m_pEnable, m_recordEx.u8(ExEnable));
            // Up to 32 channels fit into the first word. For more, the other seven words are read
            // from 464 to 488 as well.
            if (m_channelCount <= 32) {
                m_pChannels->setCheckedMask32(m_recordEx.u32(ExChannels));
            } else {
                // The initializer fills the first word and sets the rest to zero before the loop.
                quint32 words[RecScheduleBox::MaskWords] = {m_recordEx.u32(ExChannels)};
                for (int k = 1; k < 8; ++k)
                    words[k] = m_recordEx.u32(ExChannelsHigh + 4 * (k - 1));
                m_pChannels->setCheckedMask(words);
            }
            FormKit::showValue(m_pOption28, m_recordEx.u8(ExOption28));
            FormKit::showValue(m_pOption29, m_recordEx.u8(ExOption29));
            m_pText30->setText(m_recordEx.text(ExText30, 16));
            // The type is selected by its code, not by its position, since the list may hold only
            // one of the two types.
            FormKit::showCode(m_pType, m_recordEx.u8(ExType));
            edits().setRead(KindExParam, RecordEdits::Header, m_recordEx.bytes());
        }
    } else {
        result = ParamIo::query(m_loginHandle, PlainParam, &m_record);
        if (result == 0) {
            // At most four channels here.
            m_pChannels->limitChecked(0);
            m_pChannels->setCheckedMask32(m_record.u32(Channels));
            m_pChannels->setCheckAllDisabled(true);
            m_pChannels->applyCheckAllDisabled();
            m_pChannels->limitChecked(1);
            FormKit::showValue(m_pEnable, m_record.u8(Enable));
            FormKit::showValue(m_pOption28, m_record.u8(Option28));
            FormKit::showValue(m_pOption29, m_record.u8(Option29));
            m_pText30->setText(m_record.text(Text30, 16));
            m_pReceiver->setText(m_record.text(Receiver, 36));
            edits().setRead(PlainParam, RecordEdits::Header, m_record.bytes());
        }
    }
    if (result == 0) {
        // Called directly, because a read that leaves the index unchanged sends no signal and the
        // widgets would keep their old state.
        OnCurrentIndexChanged(m_pEnable->currentIndex());
        RemoteConfig::setPageReady(true);
        setEnabled(true);
        RemoteConfig::setPageModified(ContainerIndex, false);
        // Unlike the mail page, this asks after each successful read without first checking
        // m_test.underWay. An answer of 1 locks the page again until the result is in.
        if (QKVAdapterGetRemoteTestNotify(m_loginHandle, this, this, 321) == 1) {
            setEnabled(false);
            m_test.awaitResult();
        }
    } else {
        setEnabled(false);
    }
    // This runs after a failed read too, and locks only the enable combo; the other widgets still
    // follow its value.
    KVConfig *config = Model_ServiceLocator::getConfig();
    if (config && config->isHavisk())
        m_pEnable->setEnabled(false);
    return result;
}

int CloudStoragePage::setParam()
{
    const quint32 *mask = m_pChannels->checkedMask();
    if (m_kind == 3) {
        const int hybrid = m_pDeviceInfo ? m_pDeviceInfo->facts().hybridKind : 0;
        // A rule between two fields, asked only when the operator changed one of them.
        const quint32 shown = boardBits(m_pChannels->buttonCount(), 0);
        const quint32 held = m_recordEx.u32(channelWordAt(0));
        // Only bits that have a button count as a change. If shown is 0xFF, a held word of 0x10F
        // and a strip mask of 0x0F are equal, since both give 0x0F.
        const bool edited = (held & shown) != (mask[0] & shown) || inputChanged(m_pOption28);
        // With option 28 at its first entry and hybrid kind 0, four channels pass and a fifth is
        // refused. A record that already broke the rule can still be saved if neither field was
        // changed.
        if (edited && qPopulationCount(mask[0]) > 4 && m_pOption28->currentIndex() == 0
            && hybrid == 0) {
            RemoteConfigPages::toast(1770);
            return 1;
        }
    }
    if (!checkEdits())
        return SaveRefused;
    const bool ex = m_kind == 3;
    // The copy carries over bytes that no widget shows, and the record read last stays untouched
    // while the fields are filled in.
    ByteRecord working = ex ? m_recordEx : m_record;
    // The channel strip shows the bits of its buttons; the words' other bits stay.
    for (int word = 0; channelWordAt(word) >= 0 && word < RecScheduleBox::MaskWords; ++word) {
        // Record 551 is done after word 0, where channelWordAt gives -1; record 563 goes on until
        // MaskWords ends the loop.
        storeBoardWord(paramId(), RecordEdits::Header, working.data(), channelWordAt(word),
                       boardBits(m_pChannels->buttonCount(), word), mask[word]);
    }
    working.setU8(at(Enable, ExEnable), quint8(FormKit::valueOf(m_pEnable)));
    working.setU8(at(Option28, ExOption28), quint8(FormKit::valueOf(m_pOption28)));
    working.setU8(at(Option29, ExOption29), quint8(FormKit::valueOf(m_pOption29)));
    working.setText(at(Text30, ExText30), 16, m_pText30->text());
    // The last field differs by kind: record 563 takes the type's code, record 551 the receiver's
    // text.
    if (ex)
        working.setU8(ExType, quint8(FormKit::codeOf(m_pType)));
    else
        working.setText(Receiver, 36, m_pReceiver->text());
    // The record in use is passed along with the copy, so it must be the same one that paramId()
    // names.
    const int result = sendHeaderEdits(paramId(), working, ex ? &m_recordEx : &m_record);
    if (result == 0)
        RemoteConfig::setPageModified(ContainerIndex, false);
    return result;
}

int CloudStoragePage::OnBtnCloudStorageTest()
{
    // Activation sends no data block, unlike the upgrade below.
    return m_test.start(this, m_loginHandle, 321, 30000);
}

int CloudStoragePage::sendUpgrade(quint8 step)
{
    // Byte 1 carries the step, 1 or 2. customEvent reads the phase from the same place in the
    // result.
    ByteRecord block(32);
    block.setU8(0, 1);
    block.setU8(1, step);
    return m_test.start(this, m_loginHandle, 337, 30000, block.constData(), 32);
}

int CloudStoragePage::OnBtnUpgradeCloudStorage()
{
    // Declining returns 0 without starting anything.
    if (!Confirm_Widget::confirm(getText(2139), this))
        return 0;
    return sendUpgrade(1);
}

void CloudStoragePage::customEvent(QEvent *event)
{
    if (event->type() == QEvent::Type(RemoteConfig::PageModifiedEventType)) {
        RemoteConfig::setPageModified(ContainerIndex, true);
        RemoteConfig::notifyFrame(this);
        return;
    }
    if (event->type() != QEvent::Type(KVSdkEvent::RemoteTestResult)) {
        ParamDlg::customEvent(event);
        return;
    }
    const auto *result = static_cast<KVSdkEvent *>(event);
    const ByteRecord block = ByteRecord::fromBytes(result->payload);
    // The low 16 bits of the code hold the test number: 0x00010141 gives 0x0141, which is 321.
    const int testId = result->code & 0xFFFF;
    if (testId == 321) {
        m_test.takeResult(*result);
        // The activation's error code is the result's second byte, signed.
        m_test.code = qint8(block.u8(1));
    } else if (testId == 337) {
        // Set before the dialog below, because a confirmed upgrade starts step 2 on the same
        // m_test; setting arrived afterwards would mark that new step as already answered.
        m_test.testId = 337;
        m_test.arrived = true;
        const int phase = block.u8(1);
        const quint32 status = block.u32(4);
        // Phase and status together choose the reaction. Only phase 1 with status 2 leads on to
        // step 2, and only if the operator agrees; pairs not listed here show no message.
        if (phase == 1 && status == 2) {
            if (Confirm_Widget::confirm(getText(2134), this))
                sendUpgrade(2);
        } else if (phase == 1 && status == 3) {
            RemoteConfigPages::toast(2135);
        } else if ((phase == 1 || phase == 2) && status == 4) {
            RemoteConfigPages::toast(2136);
        } else if (phase == 2 && status == 6) {
            RemoteConfigPages::toast(2137);
        } else if (phase == 2 && status == 7) {
            RemoteConfigPages::toast(2138);
        }
    }
    // Reached for each test result, including an upgrade result that showed no message.
    RemoteConfig::notifyFrame(this);
}
