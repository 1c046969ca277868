#include "NetworkPage.h"

#include "VexaLog.h"

#include "ComboBox.h"
#include "KVConfig.h"
#include "LanguageTable.h"
#include "LineEdit.h"
#include "Model_ServiceLocator.h"
#include "PageProtocol.h"
#include "PageQuestion.h"
#include "QKVAdapter.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace NetworkRules;

namespace {

const int kLabelIds[RowCount] = {353, 354, 366, 358, 359, 364, 365, 358,
                                 359, 355, 356, 357, 360, 361, 362, 363};

bool isAddressRow(int row)
{
    return row >= Ip && row <= Dns2;
}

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
    for (int row = 0; row < RowCount; ++row) {
        QString text = getText(kLabelIds[row]);
        if (stellwick && row == MediaPort)
            text = QStringLiteral("Media Port");
        else if (stellwick && row == WebPort)
            text = QStringLiteral("Web port");
        auto *label = new QLabel(text, this);
        label->setFixedSize(120, 23);
        QWidget *control = nullptr;
        if (row == Switch1 || row == Switch2) {
            control = new ComboBox(this);
        } else {
            const bool textRow = row >= PppoeUser && row <= Mode3Password;
            auto *edit = new LineEdit(this, textRow ? 32 : 1000);
            if (row == PppoePassword || row == Mode3Password)
                edit->setEchoMode(QLineEdit::Password);
            if (isAddressRow(row))
                edit->setInputMask(QStringLiteral("000.000.000.000"));
            if (row == MediaPort || row == WebPort) {
                edit->setMaxLength(5);
                edit->setText(row == MediaPort ? QStringLiteral("9000") : QStringLiteral("80"));
            }
            control = edit;
        }
        control->setFixedSize(180, 23);
        m_pLabels[row] = label;
        m_pControls[row] = control;
        grid->addWidget(label, row + 1, 0);
        grid->addWidget(control, row + 1, 1);
    }
    setRowVisible(Extra, false);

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

LineEdit *NetworkPage::rowEdit(int row) const
{
    return row >= 0 && row < RowCount ? qobject_cast<LineEdit *>(m_pControls[row]) : nullptr;
}

ComboBox *NetworkPage::switchCombo(int row) const
{
    return row == Switch1 || row == Switch2 ? qobject_cast<ComboBox *>(m_pControls[row])
                                            : nullptr;
}

NetworkRules::Editions NetworkPage::editions() const
{
    Editions e;
    if (KVConfig *c = Model_ServiceLocator::getConfig()) {
        e.castrow = c->isCastrow();
        e.brenlow = c->isBrenlow();
        e.mordane = c->isMordane();
        e.stellwick = c->isStellwick();
        e.havisk = c->isHavisk();
    }
    return e;
}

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

int NetworkPage::currentMode() const
{
    const QVariant data = m_pMode->currentData();
    return data.isValid() ? data.toInt() : -1;
}

void NetworkPage::initControls()
{
    const Editions e = editions();
    const DeviceFacts facts = m_pDeviceInfo ? m_pDeviceInfo->facts() : DeviceFacts();
    rowEdit(Extra)->setText(QStringLiteral("0"));
    m_type = m_deviceType;
    m_byte223 = facts.byte223 != 0;
    rowEdit(MediaPort)->setMaxLength(5);
    rowEdit(WebPort)->setMaxLength(5);
    if (e.castrow) {
        // This edition's ports are fixed: shown, not editable.
        setRowEnabled(MediaPort, false);
        setRowEnabled(WebPort, false);
    }
    m_setup = NetworkRules::setup(facts, m_type, e);
    for (int row = Ip; row <= Dns2; ++row)
        rowEdit(row)->setText(QStringLiteral("0.0.0.0"));

    static const int modeTexts[] = {368, 369, 370, 367};
    m_pMode->clear();
    for (int mode : std::as_const(m_setup.modes))
        m_pMode->addItem(getText(modeTexts[mode]), mode);
    m_mode3Offered = m_setup.mode3Offered;
    m_pMode->setCurrentIndex(0);
    doChannelComboBoxMode();

    for (int row : {int(Switch1), int(Switch2)}) {
        ComboBox *combo = switchCombo(row);
        combo->clear();
        combo->addItem(getText(1493));
        combo->addItem(getText(1494));
        combo->setCurrentIndex(0);
    }
    // The set-up shows the rows of table A (the list starts on DHCP).
    RowTable a = m_setup.a;
    if (m_type == 4)
        a[Extra] = true;
    for (int row = 0; row < RowCount; ++row)
        setRowVisible(row, a[size_t(row)] && (row != Extra || !m_byte223 || m_type == 4));
    connect(m_pMode, &QComboBox::currentIndexChanged, this,
            &NetworkPage::doChannelComboBoxMode, Qt::UniqueConnection);
    connect(rowEdit(MediaPort), &QLineEdit::textEdited, this, &NetworkPage::OnEnChangeEditPort,
            Qt::UniqueConnection);
}

void NetworkPage::doChannelComboBoxMode()
{
    const int mode = currentMode();
    RowTable visible = {};
    if (NetworkRules::rowsForMode(m_setup, mode, &visible)) {
        for (int row = 0; row <= Dns2; ++row) {
            bool shown = visible[size_t(row)];
            // The extra-value row stays hidden on devices that report byte 223 (cameras
            // excepted).
            if (row == Extra && m_byte223 && m_type != 4)
                shown = false;
            setRowVisible(row, shown);
        }
        for (int row : {int(Switch1), int(Switch2)}) {
            if (m_setup.a[size_t(row)])
                setRowVisible(row, true);
        }
    }
    for (int row = Ip; row <= Dns1; ++row) {
        const Enable e = NetworkRules::enableForMode(mode, row);
        if (e != Enable::Keep)
            setRowEnabled(row, e == Enable::On);
    }
}

void NetworkPage::OnEnChangeEditPort()
{
    // Ports are checked when the page is saved, not while typing.
}

int NetworkPage::query(bool defaults)
{
    m_record.clear();
    m_record.setU32(0, NetworkSettings::RecordSize);
    ParamQueryExRequest request;
    request.paramId = ParamId;
    request.header = m_record.data();
    request.headerSize = NetworkSettings::RecordSize;
    const int result = defaults ? QKVAdapterQueryDefaultParamEx(m_loginHandle, &request)
                                : QKVAdapterQueryParamEx(m_loginHandle, &request);
    if (result != 0) {
        setEnabled(false);
        return result;
    }
    const bool havisk = editions().havisk;
    showSettings(NetworkSettings::decode(m_record, havisk));
    doChannelComboBoxMode();
    RemoteConfig::setPageReady(true);
    setEnabled(true);
    return 0;
}

void NetworkPage::showSettings(const NetworkSettings &s)
{
    rowEdit(Ip)->setText(addressText(s.ip));
    rowEdit(Mask)->setText(addressText(s.mask));
    rowEdit(Gateway)->setText(addressText(s.gateway));
    rowEdit(Dns1)->setText(addressText(s.dns1));
    rowEdit(Dns2)->setText(addressText(s.dns2));
    rowEdit(MediaPort)->setText(QString::number(s.mediaPort));
    rowEdit(WebPort)->setText(QString::number(s.webPort));
    rowEdit(Extra)->setText(QString::number(s.extraValue));
    {
        // Selecting the mode here is the program's doing; the rows follow below.
        const QSignalBlocker blocker(m_pMode);
        if (editions().castrow) {
            m_pMode->setCurrentIndex(castrowPosition(s.ipMode));
        } else {
            const int position = m_pMode->findData(int(s.ipMode));
            if (position >= 0)
                m_pMode->setCurrentIndex(position);
        }
    }
    switchCombo(Switch1)->setCurrentIndex(s.switch1);
    rowEdit(PppoeUser)->setText(s.pppoeUser);
    rowEdit(PppoePassword)->setText(s.pppoePassword);
    rowEdit(Mode3Text1)->setText(s.mode3Text1);
    rowEdit(Mode3Text2)->setText(s.mode3Text2);
    rowEdit(Mode3User)->setText(s.mode3User);
    rowEdit(Mode3Password)->setText(s.mode3Password);
    if (editions().havisk)
        switchCombo(Switch2)->setCurrentIndex(s.switch2);
}

int NetworkPage::queryParam()
{
    return query(false);
}

int NetworkPage::queryDefaultParam()
{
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
    const NetworkSettings current = NetworkSettings::decode(m_record, editions().havisk);
    const QString unchanged[] = {QString::number(current.mediaPort),
                                 QString::number(current.webPort),
                                 QString::number(current.extraValue)};
    QStringList texts;
    RowTable checked = {};
    for (int row = 0; row < RowCount; ++row) {
        LineEdit *edit = rowEdit(row);
        texts << (edit ? edit->text() : QString());
        // Rows the operator can neither see nor change are not his to correct, and a number
        // the device itself reported (a web port of 0 means none) goes back as it came.
        checked[size_t(row)] = edit && !m_pControls[row]->isHidden()
            && m_pControls[row]->isEnabled();
        if (row <= Extra && texts.last().trimmed() == unchanged[row])
            checked[size_t(row)] = false;
    }
    const Refusal refusal = NetworkRules::checkSave(currentMode(), texts, checked);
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

    const Editions e = editions();
    NetworkSettings s = NetworkSettings::decode(m_record, e.havisk);
    auto address = [&texts](int row) {
        const std::array<int, 4> g = addressGroups(texts.at(row));
        return NetworkSettings::Address{quint8(g[0]), quint8(g[1]), quint8(g[2]),
                                        quint8(g[3])};
    };
    s.ip = address(Ip);
    s.mask = address(Mask);
    s.gateway = address(Gateway);
    s.dns1 = address(Dns1);
    s.dns2 = address(Dns2);
    s.mediaPort = texts.at(MediaPort).trimmed().toUInt();
    s.webPort = texts.at(WebPort).trimmed().toUInt();
    s.extraValue = quint16(texts.at(Extra).trimmed().toUInt());
    s.ipMode = quint8(e.castrow ? castrowMode(m_pMode->currentIndex()) : currentMode());
    s.switch1 = quint8(switchCombo(Switch1)->currentIndex());
    if (e.havisk)
        s.switch2 = quint8(switchCombo(Switch2)->currentIndex());
    s.pppoeUser = texts.at(PppoeUser);
    s.pppoePassword = texts.at(PppoePassword);
    s.mode3Text1 = texts.at(Mode3Text1);
    s.mode3Text2 = texts.at(Mode3Text2);
    s.mode3User = texts.at(Mode3User);
    s.mode3Password = texts.at(Mode3Password);
    s.encode(m_record, e.havisk);

    ParamSetRequest request;
    request.paramId = ParamId;
    request.header = m_record.constData();
    return QKVAdapterSetParam(m_loginHandle, &request);
}
