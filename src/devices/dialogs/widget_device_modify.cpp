#include "widget_device_modify.h"

#include "FoundDeviceInfo.h"
#include "KVNetworkChange.h"
#include "LanguageTable.h"
#include "RefusalLine.h"
#include "TypedText.h"
#include "ValueInput.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

widget_device_modify::widget_device_modify(QWidget *parent, FoundDeviceInfo *info)
    : Widget_DialogBase(parent), m_pInfo(info)
{
    setObjectName(QStringLiteral("widget_device_modify"));
    // Wide enough that a refusal's hint goes beside its field, leaving every row in sight.
    resize(480, 380);
    setMinimumSize(480, 380);
    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_4"));
    auto *form = new QFormLayout;
    form->setObjectName(QStringLiteral("formLayout"));
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    form->setVerticalSpacing(20);
    form->setContentsMargins(0, 5, 0, 0);
    auto field = [this, form](int textId, QLineEdit **edit, const QString &value) {
        *edit = new QLineEdit(value, this);
        (*edit)->setObjectName(QStringLiteral("lineedit"));
        (*edit)->setFixedWidth(170);
        TypedText::take(*edit);
        form->addRow(new QLabel(getText(textId), this), *edit);
    };
    field(948, &m_EditIP, info ? info->ip : QString());
    field(357, &m_EditGateWay, info ? info->gateway : QString());
    field(356, &m_EditNetMask, info ? info->netMask : QString());
    field(354, &m_EditWebPort, info ? info->webPort : QString());
    field(353, &m_EditMediaPort, info ? QString::number(info->port) : QString());
    field(950, &m_EditName, QString());
    field(951, &m_EditPwd, QString());
    m_EditPwd->setEchoMode(QLineEdit::Password);
    // The request's fields hold that many bytes: a longer text stops at them, said at the field.
    TypedText::setByteLimit(m_EditName, KVNetworkChange::UserBytes);
    TypedText::setByteLimit(m_EditPwd, KVNetworkChange::PasswordBytes);
    m_EditGateWay->setEnabled(false);
    m_EditNetMask->setEnabled(false);
    m_EditIP->setEnabled(info && info->addressMode == 2);
    outer->addLayout(form);
    m_pRefusal = new RefusalLine(this);
    outer->addWidget(m_pRefusal);
    auto *row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout_2"));
    row->addStretch();
    m_btnModify = new QPushButton(getText(1628), this);
    m_btnCancel = new QPushButton(getText(1496), this);
    for (QPushButton *b : {m_btnModify, m_btnCancel}) {
        b->setMinimumSize(80, 20);
        b->setObjectName(QStringLiteral("pushbutton"));
        row->addWidget(b);
    }
    outer->addLayout(row);
    ValueInput::mark(m_EditIP, ValueRules::Kind::DeviceAddress);
    ValueInput::mark(m_EditGateWay, ValueRules::Kind::Gateway);
    ValueInput::mark(m_EditNetMask, ValueRules::Kind::Mask);
    ValueInput::mark(m_EditWebPort, ValueRules::Kind::Port);
    for (QLineEdit *port : {m_EditWebPort, m_EditMediaPort})
        port->setProperty("shownAsFound", port->text());
    ValueInput::mark(m_EditMediaPort, ValueRules::Kind::Port);
    connect(m_btnModify, &QPushButton::clicked, this, &widget_device_modify::Modify);
    connect(m_btnCancel, &QPushButton::clicked, this, &widget_device_modify::cancel);
}

void widget_device_modify::Modify()
{
    if (!m_pInfo)
        return;
    m_pRefusal->clearRefusal();
    // The address, gateway, mask and ports by the rules of their kinds (the gateway and mask
    // come from the device: only their form is asked of them, so that a device holding an
    // odd mask can still be given another address).
    for (QLineEdit *edit : {m_EditIP, m_EditGateWay, m_EditNetMask, m_EditWebPort,
                            m_EditMediaPort}) {
        if (edit == m_EditNetMask && !edit->isEnabled()) {
            if (!ValueRules::isAddress(edit->text().trimmed())) {
                m_pRefusal->refuse(edit, getText(ValueRules::MaskText));
                return;
            }
        } else if ((edit == m_EditIP || edit == m_EditGateWay) && !edit->isEnabled()) {
            // The device keeps the address its mode gives it: not the operator's to judge.
            continue;
        } else if ((edit == m_EditWebPort || edit == m_EditMediaPort)
                   && edit->text() == edit->property("shownAsFound").toString()) {
            // A port the device reported goes back as it came (a web port of 0: none).
            continue;
        } else if (!ValueInput::accept(m_pRefusal, edit)) {
            return;
        }
    }
    // The device's new address beside its mask, and the gateway beside both, by the rules
    // every page follows: whichever of the three changed, all are judged together.
    using ValueRules::Kind;
    if (m_EditIP->isEnabled()) {
        const int address =
            ValueRules::deviceAddressRefusal(m_EditIP->text(), m_EditNetMask->text());
        if (address != 0) {
            m_pRefusal->refuse(m_EditIP, ValueInput::reasonText(address));
            return;
        }
    }
    // The gateway is the device's to keep here (its field is greyed): only a new address can
    // make it wrong, and that address is refused, at the field the operator can change. Beside
    // the address the device holds, the gateway goes back as it came, as its ports do.
    const bool newAddress = m_EditIP->isEnabled()
        && ValueRules::storedText(Kind::DeviceAddress, m_EditIP->text())
            != ValueRules::storedText(Kind::DeviceAddress, m_pInfo->ip);
    if (newAddress || m_EditGateWay->isEnabled()) {
        const int gateway = ValueRules::gatewayRefusal(m_EditGateWay->text(), m_EditIP->text(),
                                                       m_EditNetMask->text());
        if (gateway != 0) {
            m_pRefusal->refuse(m_EditGateWay->isEnabled() ? m_EditGateWay : m_EditIP,
                               ValueInput::reasonText(gateway));
            return;
        }
    }
    if (!ValueInput::acceptTexts(m_pRefusal, {m_EditName, m_EditPwd}))
        return;
    // Sent as judged: each address in its canonical form.
    m_pInfo->ip = ValueRules::storedText(Kind::DeviceAddress, m_EditIP->text());
    m_pInfo->gateway = ValueRules::storedText(Kind::Gateway, m_EditGateWay->text());
    m_pInfo->netMask = ValueRules::storedText(Kind::Mask, m_EditNetMask->text());
    m_pInfo->webPort = m_EditWebPort->text();
    m_pInfo->port = quint16(m_EditMediaPort->text().toInt());
    m_pInfo->user = m_EditName->text();
    m_pInfo->password = m_EditPwd->text();
    emit ModifyClicked(m_pInfo);
}

void widget_device_modify::cancel()
{
    emit doneRequest(ResultType(-1), nullptr);
}
