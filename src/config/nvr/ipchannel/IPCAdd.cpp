/*
 * Builds the dialog in which a camera is entered by hand and turns its fields into an IP-channel
 * record. OK checks address, port and texts in that order and stops at the first refusal, leaving
 * the dialog open with the typed values. Only when all checks pass is a record made and handed out
 * through doneRequest; Cancel sends the same signal with no result.
 */
#include "IPCAdd.h"

#include "VexaLog.h"
#include "IpChannelResult.h"
#include "IpChannelRules.h"
#include "LanguageTable.h"
#include "NumberText.h"
#include "RefusalLine.h"
#include "TypedText.h"
#include "ValueInput.h"

#include <QComboBox>
#include <QDebug>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
using IpChannel::Address;
using IpChannel::AddressWidth;
using IpChannel::Password;
using IpChannel::Port;
using IpChannel::Protocol;
using IpChannel::RecordSize;
using IpChannel::TextWidth;
using IpChannel::User;
using IpChannel::isIpv4;
using IpChannel::storedAddress;

// Bounds for both the parse and the message in OnClickOk, so the range named to the user is the
// range tested.
constexpr qint64 LowestPort = 1;
constexpr qint64 HighestPort = 65535;
// A new row's texts end in a terminator within their field.
constexpr int TextBytes = TextWidth - 1;
} // namespace

IPCAdd::IPCAdd(QWidget *parent)
    : Widget_DialogBase(parent)
{
    setFixedSize(364, 257);
    auto *form = new QFormLayout;
    form->setVerticalSpacing(10);
    // Adds one labelled line to the form; the label's object name is set here because no member
    // keeps the label.
    auto row = [this, form](const char *name, int textId, QWidget *field) {
        auto *label = new QLabel(getText(textId), this);
        label->setObjectName(QString::fromLatin1(name));
        label->setMinimumWidth(150);
        field->setMinimumSize(180, 23);
        form->addRow(label, field);
    };
    m_pEditIP = new QLineEdit(this);
    m_pEditIP->setObjectName(QStringLiteral("m_pEditIP"));
    TypedText::take(m_pEditIP);
    m_pEditPort = new QLineEdit(this);
    m_pEditPort->setObjectName(QStringLiteral("m_pEditPort"));
    // Taken whole or refused by the number rule, never cut by a length.
    TypedText::take(m_pEditPort);
    m_pComProtocol = new QComboBox(this);
    m_pComProtocol->setObjectName(QStringLiteral("m_pComProtocol"));
    // The order of the entries matters: OnClickOk stores the list index as the protocol byte, so
    // the first entry must remain 0 and the second 1.
    m_pComProtocol->addItem(getText(1706), 0);
    m_pComProtocol->addItem(getText(1707), 1);
    m_pEditName = new QLineEdit(this);
    m_pEditName->setObjectName(QStringLiteral("m_pEditName"));
    // Both limits are needed: a character may take more than one byte, so 35 characters alone
    // could still overrun the field.
    TypedText::setCharLimit(m_pEditName, 35);
    TypedText::setByteLimit(m_pEditName, TextBytes);
    m_pEditPwd = new QLineEdit(this);
    m_pEditPwd->setObjectName(QStringLiteral("m_pEditPwd"));
    TypedText::setCharLimit(m_pEditPwd, 35);
    TypedText::setByteLimit(m_pEditPwd, TextBytes);
    m_pEditPwd->setEchoMode(QLineEdit::Password);
    row("m_pLabIP", 175, m_pEditIP);
    row("m_pLabPort", 176, m_pEditPort);
    row("m_pLabProtocol", 184, m_pComProtocol);
    row("m_pLabName", 45, m_pEditName);
    row("m_pLabPwd", 46, m_pEditPwd);
    m_pBtnOK = new QPushButton(getText(1495), this);
    m_pBtnOK->setObjectName(QStringLiteral("m_pBtnOK"));
    m_pBtnCancel = new QPushButton(getText(1496), this);
    m_pBtnCancel->setObjectName(QStringLiteral("m_pBtnCancel"));
    m_pRefusal = new RefusalLine(this);
    // The kinds are set here once; OnClickOk later passes only the edit to ValueInput::accept.
    ValueInput::mark(m_pEditIP, ValueRules::Kind::HostOrAddress);
    ValueInput::mark(m_pEditPort, ValueRules::Kind::Port);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_pRefusal, 1);
    buttons->addWidget(m_pBtnOK);
    buttons->addWidget(m_pBtnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(m_pBtnOK, &QPushButton::clicked, this, &IPCAdd::OnClickOk);
    connect(m_pBtnCancel, &QPushButton::clicked, this, &IPCAdd::OnClickCancel);
}

void IPCAdd::OnClickOk()
{
    // A message from the last attempt must not remain beside a field that has since been
    // corrected.
    m_pRefusal->clearRefusal();
    // Trimmed here, so blanks around a pasted address do not matter. storedAddress returns the
    // form that goes into the record, and an empty result means the text is unusable.
    const QString typed = m_pEditIP->text().trimmed();
    const QString address = storedAddress(typed);
    if (address.isEmpty()) {
        // Neither an IPv4 address nor a name the recorder could resolve.
        m_pRefusal->refuse(m_pEditIP, getText(4591));
        return;
    }
    // Refused in the words every input of the kind uses (0.0.0.0 reaches no camera).
    if (!ValueInput::accept(m_pRefusal, m_pEditIP))
        return;
    // The || stops at the port, so the texts are checked only once the port has passed and one
    // refusal is shown at a time.
    if (!ValueInput::accept(m_pRefusal, m_pEditPort)
        || !ValueInput::acceptTexts(m_pRefusal, {m_pEditName, m_pEditPwd}))
        return;
    qCDebug(lcConfig) << (isIpv4(typed) ? "This is IP" : "This is a host name");
    // The port as typed, whole: what is no port is refused at the field, nothing is handed back.
    qint64 port = 0;
    // Also yields the number itself. As port is within 1 to 65535 after this, the cast to quint32
    // below loses nothing.
    if (!NumberText::parse(m_pEditPort->text(), LowestPort, HighestPort, &port)) {
        m_pRefusal->refuse(m_pEditPort,
                           NumberText::rangeMessage(getText(176), LowestPort, HighestPort));
        return;
    }
    // Starts from a new record and fills just the five values of the form; other fields are for
    // the receiver to complete.
    ByteRecord record(RecordSize);
    record.setText(Address, AddressWidth, address);
    record.setU32(Port, quint32(port));
    // With nothing selected the index is -1, which would become 255 in a byte; qMax turns it into
    // 0, the first protocol.
    record.setU8(Protocol, quint8(qMax(0, m_pComProtocol->currentIndex())));
    record.setText(User, TextWidth, m_pEditName->text());
    record.setText(Password, TextWidth, m_pEditPwd->text());
    // The result is allocated here and no pointer to it is kept, so the receiver of the signal has
    // to take ownership.
    emit doneRequest(ResultAccepted, new IpChannelResult(record));
}

void IPCAdd::OnClickCancel()
{
    emit doneRequest(ResultCancelled, nullptr);
}
