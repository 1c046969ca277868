/*
 * Shows, saves and test-sends the mail settings held in one device record. initControls must run
 * first: it works out m_kind, which selects the record, the parameter number and whether the
 * receiver row is in use. queryParam then fills the widgets and hands the bytes it read to
 * edits(), and setParam lays the widget values over a copy of that record before sending it. The
 * chosen mode decides which fields are open, both when the operator picks one and after a read.
 * The test mail is built from the widgets, so it uses unsaved values, and its result comes back
 * through customEvent.
 */
#include "CloudEmailPage.h"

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

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CloudEmailPage::CloudEmailPage(QWidget *parent)
    : ParamDlg(parent)
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pInfo->setText(getText(13));
    m_pMode = new ComboBox(this);
    m_pSsl = new ComboBox(this);
    m_pControls[Mode] = m_pMode;
    m_pControls[Ssl] = m_pSsl;
    m_pControls[Port] = new LineEdit(this, 1000);
    // Server, Sender, Password and Receiver are the text rows; 36 equals TextWidth, the room each
    // one has in the record.
    for (int row = Server; row < RowCount; ++row)
        m_pControls[row] = new LineEdit(this, 36);
    edit(Password)->setEchoMode(QLineEdit::Password);
    auto *grid = new QGridLayout;
    grid->setSpacing(0);
    grid->setVerticalSpacing(8);
    for (int row = 0; row < RowCount; ++row) {
        m_pLabels[row] = new QLabel(getText(14 + row), this);
        m_pLabels[row]->setFixedSize(120, 23);
        m_pControls[row]->setFixedSize(180, 23);
        grid->addWidget(m_pLabels[row], row, 0);
        grid->addWidget(m_pControls[row], row, 1);
    }
    // The loop gave this row text 14 + 6 = 20, which is the test button's text, so it is replaced
    // here.
    m_pLabels[Receiver]->setText(getText(35));
    m_pTest = new QPushButton(getText(20), this);
    m_pBack = new QPushButton(getText(21), this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_pTest);
    buttons->addWidget(m_pBack);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(m_pInfo);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->addStretch();
}

LineEdit *CloudEmailPage::edit(Row row) const
{
    // Mode and Ssl hold combo boxes, so the cast is valid only from Port on; other rows yield
    // null.
    return row >= Port && row < RowCount ? static_cast<LineEdit *>(m_pControls[row]) : nullptr;
}

void CloudEmailPage::initControls()
{
    const DeviceFacts facts = m_pDeviceInfo ? m_pDeviceInfo->facts() : DeviceFacts();
    // Takes bits 1 to 4 of the byte: 0x06 gives 3, which selects record 564. This has to precede
    // the paramId() call below, which depends on m_kind.
    m_kind = (facts.byte230 >> 1) & 15;
    KVConfig *config = Model_ServiceLocator::getConfig();
    for (ComboBox *combo : {m_pMode, m_pSsl}) {
        combo->clear();
        combo->addItem(getText(1493));
        combo->addItem(getText(1494));
        combo->setCurrentIndex(0);
    }
    if (config && config->isCastrow()) {
        // Only this branch adds an entry at index 2, the relay mode that the other methods test
        // for.
        m_pMode->addItem(getText(22));
        m_pTest->hide();
    } else if (config && config->isBrenlow()) {
        m_pTest->hide();
    } else if (m_modelByte == 2 && facts.frameType() != 3) {
        m_pTest->hide();
    }
    if (m_kind != 3) {
        m_pLabels[Receiver]->hide();
        m_pControls[Receiver]->hide();
    }
    // currentIndexChanged also fires when code sets the index. UniqueConnection keeps a repeated
    // initControls from connecting the slot twice.
    connect(m_pMode, &QComboBox::currentIndexChanged, this,
            &CloudEmailPage::OnComboxChangedEmailEnable, Qt::UniqueConnection);
    // activated fires only on the operator's own pick, so filling the combo in queryParam does not
    // mark the relay fields as edited.
    connect(m_pMode, &QComboBox::activated, this, &CloudEmailPage::modePicked,
            Qt::UniqueConnection);
    // On the first run the index was set before the signal was connected, so the slot is called by
    // hand to close the fields for mode 0.
    OnComboxChangedEmailEnable(0);

    using Kind = RecordEdits::Kind;
    const quint32 id = paramId();
    const int header = RecordEdits::Header;
    // Each binding ties a widget to its offset and width in the record, such as 4 bytes at 220 for
    // the port. They must match the offsets that queryParam reads and setParam writes.
    bindField(m_pMode, id, header, {ModeAt, 1}, Kind::List);
    bindField(m_pSsl, id, header, {SslAt, 1}, Kind::List);
    bindValue(edit(Port), id, header, {PortAt, 4}, ValueRules::Kind::Port);
    bindValue(edit(Server), id, header, {ServerAt, TextWidth}, ValueRules::Kind::HostOrAddress);
    bindValue(edit(Sender), id, header, {SenderAt, TextWidth}, ValueRules::Kind::Email);
    bindField(edit(Password), id, header, {PasswordAt, TextWidth}, Kind::Text);
    bindValue(edit(Receiver), id, header, {ReceiverAt, TextWidth}, ValueRules::Kind::Email);
}

void CloudEmailPage::modePicked(int index)
{
    // The relay fills the server side: those fields change with the operator's choice.
    if (index != 2 || FormKit::showsOtherValue(m_pMode))
        return;
    for (Row row : {Ssl, Port, Server})
        edits().inputEdited(m_pControls[row]);
}

void CloudEmailPage::OnComboxChangedEmailEnable(int nIndex)
{
    // A mode this edition does not offer keeps the settings open, as mode 1 does.
    if (FormKit::showsOtherValue(m_pMode))
        nIndex = 1;
    // Outside the relay mode the password row is visible, and the six rows below the mode are open
    // unless the mode is 0.
    if (nIndex != 2) {
        m_pLabels[Password]->show();
        m_pControls[Password]->show();
        for (Row row : {Ssl, Port, Server, Sender, Password, Receiver})
            m_pControls[row]->setEnabled(nIndex != 0);
        return;
    }
    // The relay's values replace whatever these three widgets held, including what queryParam has
    // just read, and are then locked. Sender keeps the enabled state it had.
    m_pSsl->setCurrentIndex(0);
    edit(Port)->setText(QStringLiteral("2525"));
    edit(Server)->setText(InstallationValues::emailRelayHost());
    for (Row row : {Ssl, Port, Server})
        m_pControls[row]->setEnabled(false);
    m_pLabels[Password]->hide();
    m_pControls[Password]->hide();
}

int CloudEmailPage::queryParam()
{
    // While a test result is pending the query ends here, before it changes a widget or enables
    // the page again.
    if (m_test.resultPending)
        return 1;
    ByteRecord &r = record();
    const int result = ParamIo::query(m_loginHandle, paramId(), &r);
    if (result != 0) {
        setEnabled(false);
        return result;
    }
    FormKit::showValue(m_pMode, r.u8(ModeAt));
    FormKit::showValue(m_pSsl, r.u8(SslAt));
    edit(Port)->setText(QString::number(r.u32(PortAt)));
    edit(Server)->setText(r.text(ServerAt, TextWidth));
    edit(Sender)->setText(r.text(SenderAt, TextWidth));
    edit(Password)->setText(r.text(PasswordAt, TextWidth));
    if (m_kind == 3)
        edit(Receiver)->setText(r.text(ReceiverAt, TextWidth));
    // Called directly because no signal comes when the index is unchanged. It must follow the
    // filling above, since in relay mode it overwrites the SSL, port and server widgets.
    OnComboxChangedEmailEnable(m_pMode->currentIndex());
    // The base for later edits is the bytes as read, not the widget contents, which the relay mode
    // may just have changed.
    edits().setRead(paramId(), RecordEdits::Header, r.bytes());
    RemoteConfig::setPageReady(true);
    setEnabled(true);
    RemoteConfig::setPageModified(ContainerIndex, false);
    // Test 301 is shared with the e-mail page: only a test this page started is taken over.
    if (m_test.underWay && QKVAdapterGetRemoteTestNotify(m_loginHandle, this, this, 301) == 1) {
        // Undoes the setEnabled(true) above, so the form stays locked while the result is awaited.
        setEnabled(false);
        m_test.awaitResult();
    }
    return 0;
}

int CloudEmailPage::setParam()
{
    if (!checkEdits())
        return SaveRefused;
    // Working on a copy keeps the bytes that have no widget here and leaves the record as read
    // while the new values are put together.
    ByteRecord r = record();
    r.setU8(ModeAt, quint8(FormKit::valueOf(m_pMode)));
    r.setU8(SslAt, quint8(FormKit::valueOf(m_pSsl)));
    quint32 port = 0;
    ParamIo::number(edit(Port)->text(), &port);
    r.setU32(PortAt, port);
    r.setText(ServerAt, TextWidth, edit(Server)->text());
    r.setText(SenderAt, TextWidth, edit(Sender)->text());
    r.setText(PasswordAt, TextWidth, edit(Password)->text());
    // In other kinds the receiver row is hidden, so the record's bytes at that place are left as
    // they were read.
    if (m_kind == 3)
        r.setText(ReceiverAt, TextWidth, edit(Receiver)->text());
    const int result = sendHeaderEdits(paramId(), r, &record());
    if (result == 0)
        RemoteConfig::setPageModified(ContainerIndex, false);
    return result;
}

int CloudEmailPage::OnBtnCloudEmailTest()
{
    // Index 2 counts as the relay only if the combo is not showing a value outside its own list.
    const bool relay = m_pMode->currentIndex() == 2 && !FormKit::showsOtherValue(m_pMode);
    if (!relay) {
        if (edit(Port)->text().isEmpty()) {
            RemoteConfigPages::toast(23);
            return 1;
        }
        if (edit(Server)->text().isEmpty()) {
            RemoteConfigPages::toast(24);
            return 1;
        }
    }
    if (edit(Sender)->text().isEmpty()) {
        RemoteConfigPages::toast(25);
        return 1;
    }
    // The test block has its own layout: SSL at 0, port at 2, then 36-byte texts at 4, 40, 76 and
    // 112. Receiver and password are swapped against the record, which has the password at 76 and
    // the receiver at 112.
    ByteRecord block(164);
    if (relay) {
        block.setU16(2, 2525);
        block.setText(4, TextWidth, InstallationValues::emailRelayHost());
    } else {
        // With nothing selected the index is -1, which qMax turns into 0.
        block.setU16(0, quint16(qMax(0, m_pSsl->currentIndex())));
        quint32 port = 0;
        ParamIo::number(edit(Port)->text(), &port);
        block.setU16(2, quint16(port));
        block.setText(4, TextWidth, edit(Server)->text());
    }
    block.setText(40, TextWidth, edit(Sender)->text());
    // Outside kind 3 the receiver comes from the storage page's field; if none was set, the text
    // is empty.
    const LineEdit *receiver = m_kind == 3 ? edit(Receiver) : m_pStorageReceiver;
    block.setText(76, TextWidth, receiver ? receiver->text() : QString());
    block.setText(112, TextWidth, edit(Password)->text());
    return m_test.start(this, m_loginHandle, 301, 60000, block.constData(), 164);
}

void CloudEmailPage::stopCloudEmailTest()
{
    // Test 301 is shared, so a stop is sent only while this page's own test is running.
    if (m_test.running)
        QKVAdapterRemoteTestStop(m_loginHandle, 301);
}

void CloudEmailPage::customEvent(QEvent *event)
{
    if (event->type() == QEvent::Type(RemoteConfig::PageModifiedEventType)) {
        RemoteConfig::setPageModified(ContainerIndex, true);
        RemoteConfig::notifyFrame(this);
        return;
    }
    if (event->type() == QEvent::Type(KVSdkEvent::RemoteTestResult)) {
        // The result is stored in m_test before the frame is notified, so the state is up to date
        // by then.
        m_test.takeResult(*static_cast<KVSdkEvent *>(event));
        RemoteConfig::notifyFrame(this);
        return;
    }
    ParamDlg::customEvent(event);
}
