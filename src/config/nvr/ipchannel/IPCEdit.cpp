#include "IPCEdit.h"

#include "IpChannelResult.h"
#include "IpChannelRules.h"
#include "LanguageTable.h"
#include "RefusalLine.h"
#include "TypedText.h"
#include "ValueInput.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
using IpChannel::Address;
using IpChannel::AddressWidth;
using IpChannel::Alias;
using IpChannel::AliasPosition;
using IpChannel::Mask;
using IpChannel::ParamId;
using IpChannel::Password;
using IpChannel::Port;
using IpChannel::Protocol;
using IpChannel::Selector;
using IpChannel::TextWidth;
using IpChannel::User;
using IpChannel::channelOfSelector;
using IpChannel::isIpv4;
using IpChannel::maskText;
using IpChannel::normalizeIpv4;
using IpChannel::parseMask;
using IpChannel::storedAddress;

} // namespace

IPCEdit::IPCEdit(const ByteRecord &record, QWidget *parent)
    : Widget_DialogBase(parent)
    , m_record(record)
{
    // Wide enough that a refusal's hint goes beside its field, leaving every row in sight.
    setFixedSize(560, 355);
    auto *form = new QFormLayout;
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    form->setVerticalSpacing(10);
    auto row = [this, form](const char *name, int textId, QWidget *field, bool shown) {
        auto *label = new QLabel(getText(textId), this);
        label->setObjectName(QString::fromLatin1(name));
        label->setMinimumWidth(150);
        field->setMinimumSize(180, 23);
        if (shown) {
            form->addRow(label, field);
        } else {
            label->hide();
            field->hide();
        }
    };
    auto edit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    m_pEditChannel = edit("m_pEditChannel");
    m_pEditChannel->setReadOnly(true);
    m_pEditChAlias = edit("m_pEditChAlias");
    TypedText::setCharLimit(m_pEditChAlias, 35);
    m_pComAliasPos = new QComboBox(this);
    m_pComAliasPos->setObjectName(QStringLiteral("m_pComAliasPos"));
    for (int id : {197, 198, 199, 200, 201})
        m_pComAliasPos->addItem(getText(id));
    m_pEditIP = edit("m_pEditIP");
    TypedText::take(m_pEditIP);
    m_pEditNetmask = edit("m_pEditNetmask");
    TypedText::take(m_pEditNetmask);
    m_pEditPort = edit("m_pEditPort");
    m_pComProtocol = new QComboBox(this);
    m_pComProtocol->setObjectName(QStringLiteral("m_pComProtocol"));
    const int protocolIds[9] = {191, 1822, 1823, 1824, 195, 1825, 1826, 1827, 1830};
    for (int value = 0; value < 9; ++value)
        m_pComProtocol->addItem(getText(protocolIds[value]), value);
    m_pEditUser = edit("m_pEditUser");
    TypedText::setCharLimit(m_pEditUser, 35);
    m_pEditPwd = edit("m_pEditPwd");
    TypedText::setCharLimit(m_pEditPwd, 35);
    m_pEditPwd->setEchoMode(QLineEdit::Password);
    row("m_pLabChannel", 1489, m_pEditChannel, true);
    row("m_pLabChAlias", 189, m_pEditChAlias, false);
    row("m_pLabAliasPos", 190, m_pComAliasPos, false);
    row("m_pLabIP", 175, m_pEditIP, true);
    row("m_pLabNetmask", 181, m_pEditNetmask, true);
    row("m_pLabPort", 176, m_pEditPort, true);
    row("m_pLabProtocol", 184, m_pComProtocol, true);
    row("m_pLabName", 45, m_pEditUser, true);
    row("m_pLabPwd", 46, m_pEditPwd, true);

    m_pEditChannel->setText(getText(1487)
                            + QString::number(1 + channelOfSelector(m_record.u32(Selector))));
    m_pEditChAlias->setText(m_record.text(Alias, TextWidth));
    m_pComAliasPos->setCurrentIndex(m_record.u8(AliasPosition) < 5 ? m_record.u8(AliasPosition)
                                                                    : 0);
    m_pEditIP->setText(m_record.text(Address, AddressWidth));
    m_pEditNetmask->setText(maskText(m_record));
    m_pEditPort->setText(QString::number(m_record.u32(Port)));
    const int protocol = m_pComProtocol->findData(int(m_record.u8(Protocol)));
    m_pComProtocol->setCurrentIndex(protocol < 0 ? 0 : protocol);
    m_pEditUser->setText(m_record.text(User, TextWidth));
    m_pEditPwd->setText(m_record.text(Password, TextWidth));

    // Only what the operator changes is written back: the hidden alias rows, a protocol the
    // list lacks and every field left alone go back as they came.
    using Kind = RecordEdits::Kind;
    const int item = 0;
    const struct
    {
        QWidget *input;
        RecordEdits::Field field;
        Kind kind;
    } fields[] = {{m_pEditChAlias, {Alias, TextWidth}, Kind::Text},
                  {m_pComAliasPos, {AliasPosition, 1}, Kind::List},
                  {m_pEditIP, {Address, AddressWidth}, Kind::Address},
                  {m_pEditNetmask, {Mask, 4}, Kind::Address},
                  {m_pEditPort, {Port, 4}, Kind::Number},
                  {m_pComProtocol, {Protocol, 1}, Kind::List},
                  {m_pEditUser, {User, TextWidth}, Kind::Text},
                  {m_pEditPwd, {Password, TextWidth}, Kind::Text}};
    for (const auto &f : fields) {
        m_edits.bind(f.input, ParamId, item, f.field, f.kind);
        QWidget *input = f.input;
        if (auto *line = qobject_cast<QLineEdit *>(input))
            connect(line, &QLineEdit::textEdited, this, [this, input] {
                m_edits.inputEdited(input);
            });
        else if (auto *combo = qobject_cast<QComboBox *>(input))
            connect(combo, &QComboBox::activated, this, [this, input] {
                m_edits.inputEdited(input);
            });
    }
    // The address, mask and port follow the rules of their kinds on every page and dialog.
    m_edits.setValueKind(m_pEditIP, ValueRules::Kind::HostOrAddress);
    m_edits.setValueKind(m_pEditNetmask, ValueRules::Kind::Mask);
    m_edits.setValueKind(m_pEditPort, ValueRules::Kind::Port);
    // Read once the inputs are bound, as a page reads: a text that fills its field to the end
    // shows whole. What the inputs show now is the row as read, so a field changed and set back
    // goes out as it came, also where its input cannot show the row's value (an alias position
    // or a protocol the lists lack, a text without its terminator).
    m_edits.setRead(ParamId, item, m_record.bytes());
    m_edits.noteShown();

    m_pBtnOK = new QPushButton(getText(1495), this);
    m_pBtnOK->setObjectName(QStringLiteral("m_pBtnOK"));
    m_pBtnCancel = new QPushButton(getText(1496), this);
    m_pBtnCancel->setObjectName(QStringLiteral("m_pBtnCancel"));
    m_pRefusal = new RefusalLine(this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_pRefusal, 1);
    buttons->addWidget(m_pBtnOK);
    buttons->addWidget(m_pBtnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(m_pBtnOK, &QPushButton::clicked, this, &IPCEdit::OnClickOk);
    connect(m_pBtnCancel, &QPushButton::clicked, this, &IPCEdit::OnClickCancel);
}

void IPCEdit::OnClickOk()
{
    m_pRefusal->clearRefusal();
    const int item = 0;
    const auto edited = [this](QWidget *input) {
        const RecordEdits::Binding *b = m_edits.bindingOf(input);
        return b && m_edits.isEdited(ParamId, item, b->fields.value(0))
            && !m_edits.showsAsRead(input);
    };
    ByteRecord record = m_record;
    record.setText(Alias, TextWidth, m_pEditChAlias->text());
    record.setU8(AliasPosition, quint8(qMax(0, m_pComAliasPos->currentIndex())));

    // A text changed holds nothing the camera's field cannot keep; one as read goes back.
    QList<QLineEdit *> texts;
    for (QLineEdit *text : {m_pEditChAlias, m_pEditUser, m_pEditPwd}) {
        if (edited(text))
            texts << text;
    }
    if (!ValueInput::acceptTexts(m_pRefusal, texts))
        return;
    // A camera row needs its address, whether the operator changed it or found it missing.
    const QString typed = m_pEditIP->text().trimmed();
    const QString address = storedAddress(typed);
    if (address.isEmpty()) {
        m_pRefusal->refuse(m_pEditIP, getText(4591));
        return;
    }
    // The camera's address by the rule of a device's address, beside its mask: judged
    // again when either changed.
    if (edited(m_pEditIP) || edited(m_pEditNetmask)) {
        int refusal = ValueInput::refusalOf(m_pEditIP);
        if (refusal == 0 && isIpv4(address))
            refusal = ValueRules::deviceAddressRefusal(address, m_pEditNetmask->text());
        if (refusal != 0) {
            m_pRefusal->refuse(m_pEditIP, ValueInput::reasonText(refusal));
            return;
        }
    }
    if (edited(m_pEditIP) && isIpv4(address)) {
        const quint32 own = m_record.u32(Selector);
        for (const ByteRecord &other : std::as_const(m_records)) {
            if (other.u32(Selector) == own)
                continue;
            const QString text = other.text(Address, AddressWidth);
            if (isIpv4(text) && normalizeIpv4(text) == address) {
                m_pRefusal->refuse(m_pEditIP, getText(1766));
                return;
            }
        }
    }
    quint8 mask[4] = {};
    if (edited(m_pEditNetmask)
        && (ValueInput::refusalOf(m_pEditNetmask) != 0
            || !parseMask(m_pEditNetmask->text(), mask))) {
        // In the words every page refuses a mask with.
        m_pRefusal->refuse(m_pEditNetmask, ValueInput::reasonText(ValueRules::MaskText));
        return;
    }
    QString message;
    // A number set back to what the row holds goes out as it came, in range or not; a port
    // changed is one by the port's rule.
    QWidget *invalid = edited(m_pEditPort) ? m_edits.firstRefusedValue(&message) : nullptr;
    if (invalid != m_pEditPort)
        invalid = m_edits.firstInvalidNumber(&message);
    if (invalid && !m_edits.showsAsRead(invalid)) {
        m_pRefusal->refuse(invalid, message);
        return;
    }
    record.setText(Address, AddressWidth, address);
    for (int k = 0; k < 4; ++k)
        record.setU8(Mask + k, mask[k]);
    record.setU32(Port, m_pEditPort->text().trimmed().toUInt());
    record.setU8(Protocol, quint8(m_pComProtocol->currentData().toInt()));
    record.setText(User, TextWidth, m_pEditUser->text());
    record.setText(Password, TextWidth, m_pEditPwd->text());
    const QByteArray sent = m_edits.compose(ParamId, item, record.bytes());
    emit doneRequest(ResultAccepted, new IpChannelResult(ByteRecord::fromBytes(sent)));
}

void IPCEdit::OnClickCancel()
{
    emit doneRequest(ResultCancelled, nullptr);
}
