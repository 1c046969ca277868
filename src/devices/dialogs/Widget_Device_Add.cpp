/*
 * Shows the form for adding a device or changing an existing one and ends with a filled device
 * object or with nothing. The constructor builds the widgets, sets the texts, applies the
 * configured differences and last shows the device being changed. On acceptance the fields are
 * gathered into a KVDeviceInput, which makes the checks and then writes the values into a working
 * copy. That copy passes to the receiver of doneRequest; until then the form owns it, and the
 * device given by the caller is not edited.
 */
#include "Widget_Device_Add.h"

#include "AppNames.h"
#include "FieldHint.h"
#include "InstallationIni.h"
#include "KVConfig.h"
#include "KVDevice.h"
#include "KVDevicesModel.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "TypedText.h"
#include "ValueInput.h"

#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

Widget_Device_Add::Widget_Device_Add(KVDevice *device, QWidget *parent, int batchMode)
    : Widget_DialogBase(device, parent)
    , m_modify(device != nullptr)
    , m_batchMode(batchMode)
{
    // When modifying, the copy also brings along the device's values that have no field in this
    // form, so they survive the change.
    m_pWorking = new KVDevice;
    if (device)
        *m_pWorking = *device;
    setupForm();
    const KVConfig *config = KVConfig::instance();
    if (!config->isZelmora()) {
        // The choice is hidden but not removed: its index is still read on acceptance, so it has
        // to hold a valid value from setTexts or showDevice.
        m_pFactoryLabel->hide();
        m_pFactory->hide();
    }
    setTexts();
    if (config->isCordelin()) {
        const QString prefill = prefillPassword();
        // One installation setting serves as both user name and password.
        m_pUser->setText(prefill);
        m_pPassword->setText(prefill);
    }
    m_pFactory->setObjectName(QStringLiteral("combobox"));
    // Every field reaches the device or the device list as typed, in whole characters; the
    // port is taken whole or refused by the number rule, never cut by a length.
    for (QLineEdit *e : {m_pName, m_pAddress, m_pPort, m_pUser, m_pPassword, m_pChannels}) {
        e->setObjectName(QStringLiteral("lineedit"));
        TypedText::take(e);
    }
    m_pBtnAdd->setObjectName(QStringLiteral("pushbutton"));
    m_pBtnCancel->setObjectName(QStringLiteral("pushbutton"));
    connect(m_pBtnAdd, &QPushButton::clicked, this, &Widget_Device_Add::addDevice);
    connect(m_pBtnCancel, &QPushButton::clicked, this, &Widget_Device_Add::cancel);
    // What the check (KVDeviceInput) holds them to.
    ValueInput::mark(m_pAddress, ValueRules::Kind::HostOrAddress);
    ValueInput::mark(m_pPort, ValueRules::Kind::Port);
    // The channel count is for display and is set from code, yet its text is still read into the
    // device on acceptance.
    m_pChannels->setEnabled(false);
    // Runs last, so that the values of an existing device replace the prefilled user and password.
    if (device)
        showDevice(device);
}

Widget_Device_Add::~Widget_Device_Add()
{
    // Handed to the opener on acceptance; otherwise it is still ours.
    delete m_pWorking;
}

QString Widget_Device_Add::prefillPassword()
{
    // A missing setting gives an empty string, which leaves both fields blank.
    return InstallationIni::open()
        ->value(QStringLiteral("installation/device_login_prefill"))
        .toString();
}

void Widget_Device_Add::setupForm()
{
    setObjectName(QStringLiteral("Widget_Device_Add"));
    resize(330, 315);
    setMinimumSize(330, 293);
    auto *outer = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    form->setHorizontalSpacing(30);
    form->setVerticalSpacing(10);
    QFont labelFont;
    labelFont.setFamily(QStringLiteral("Arial Unicode MS"));
    // Takes the label pointer by reference and creates the label into the member, so each call
    // sets up one complete row. The field must already exist. Rows appear in the order of the
    // calls.
    auto row = [&](QLabel *&label, QWidget *field, const char *name) {
        label = new QLabel(this);
        label->setObjectName(QLatin1String(name));
        label->setFont(labelFont);
        field->setMinimumSize(180, 25);
        form->addRow(label, field);
    };
    m_pFactory = new QComboBox(this);
    row(m_pFactoryLabel, m_pFactory, "label_2");
    m_pName = new QLineEdit(this);
    row(m_pNameLabel, m_pName, "label");
    m_pAddress = new QLineEdit(this);
    row(m_pAddressLabel, m_pAddress, "IPAddressLabel");
    m_pPort = new QLineEdit(this);
    row(m_pPortLabel, m_pPort, "PortLabel");
    m_pUser = new QLineEdit(this);
    row(m_pUserLabel, m_pUser, "label_5");
    m_pPassword = new QLineEdit(this);
    m_pPassword->setEchoMode(QLineEdit::Password);
    row(m_pPasswordLabel, m_pPassword, "label_8");
    m_pChannels = new QLineEdit(this);
    row(m_pChannelsLabel, m_pChannels, "label_9");
    outer->addLayout(form);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_pBtnAdd = new QPushButton(this);
    m_pBtnCancel = new QPushButton(this);
    m_pBtnAdd->setFixedHeight(25);
    m_pBtnCancel->setFixedHeight(25);
    buttons->addWidget(m_pBtnAdd);
    buttons->addWidget(m_pBtnCancel);
    outer->addLayout(buttons);
}

void Widget_Device_Add::setTexts()
{
    const KVConfig *config = KVConfig::instance();
    // The position of an entry is what gets stored as the factory type, 0 for the first and 1 for
    // the second, so reordering them would change the meaning of stored devices. Entries are
    // appended, so a second call of this method would double them.
    m_pFactory->addItem(getText(970));
    m_pFactory->addItem(getText(971));
    m_pFactory->setCurrentIndex(0);
    m_pFactoryLabel->setText(getText(946));
    m_pNameLabel->setText(getText(947));
    m_pAddressLabel->setText(config->isStellwick() ? QStringLiteral("P2P ID/IP") : getText(969));
    m_pPortLabel->setText(config->isRuvex() || config->isDunmar() ? QStringLiteral("Client Port")
                                                                  : getText(949));
    m_pUserLabel->setText(getText(950));
    m_pPasswordLabel->setText(getText(951));
    m_pChannelsLabel->setText(getText(952));
    // The same button reads differently when an existing device is being changed.
    m_pBtnAdd->setText(getText(m_modify ? 1628 : 957));
    m_pBtnCancel->setText(getText(1496));
}

void Widget_Device_Add::showDevice(const KVDevice *device)
{
    m_pAddress->setText(device->Address);
    m_pName->setText(device->Name);
    // These two ID types carry the port in the ID and are stored with port 0, so the field is left
    // blank instead of showing a 0 nobody typed.
    const bool portInId = device->IDType == 1 || device->IDType == 3;
    m_pPort->setText(portInId ? QString() : QString::number(device->Port));
    m_pUser->setText(device->User);
    m_pPassword->setText(device->Password);
    m_pChannels->setText(QString::number(device->ChannelNum));
    m_pFactory->setCurrentIndex(device->FactoryType);
}

void Widget_Device_Add::setAddressText(const QString &text) { m_pAddress->setText(text); }
void Widget_Device_Add::setPortValue(int port) { m_pPort->setText(QString::number(port)); }
void Widget_Device_Add::setChannelCount(int count)
{
    m_pChannels->setText(QString::number(count));
}

void Widget_Device_Add::setFactoryType(int index, bool disabled)
{
    // The index is set even when the box is then disabled, so a fixed type still reaches the
    // device through checkInput.
    m_pFactory->setCurrentIndex(index);
    m_pFactory->setEnabled(!disabled);
}

void Widget_Device_Add::disableAddress() { m_pAddress->setEnabled(false); }
void Widget_Device_Add::disablePort() { m_pPort->setEnabled(false); }
void Widget_Device_Add::disableName() { m_pName->setEnabled(false); }
QString Widget_Device_Add::nameText() const { return m_pName->text(); }
QString Widget_Device_Add::userNameText() const { return m_pUser->text(); }
QString Widget_Device_Add::passwordText() const { return m_pPassword->text(); }

void Widget_Device_Add::focusName()
{
    m_pName->setFocus(Qt::OtherFocusReason);
}

void Widget_Device_Add::focusFirstField()
{
    // Batch mode skips the name checks, so typing starts at the user name there. A mode other than
    // 0 or 1 leaves the focus where it was.
    if (m_batchMode == 1)
        m_pUser->setFocus(Qt::OtherFocusReason);
    else if (m_batchMode == 0)
        m_pName->setFocus(Qt::OtherFocusReason);
}

void Widget_Device_Add::setBatchMode(bool batch)
{
    // Changes which checks run and where the focus starts; the fields themselves are not enabled
    // or disabled by it.
    m_batchMode = batch ? 1 : 0;
}

QLineEdit *Widget_Device_Add::fieldOf(KVDeviceInput::Field field) const
{
    switch (field) {
    case KVDeviceInput::NameField: return m_pName;
    case KVDeviceInput::AddressField: return m_pAddress;
    case KVDeviceInput::PortField: return m_pPort;
    case KVDeviceInput::UserField: return m_pUser;
    case KVDeviceInput::PasswordField: return m_pPassword;
    // Reached for NoField, so a caller has to know that a check failed before it uses the pointer.
    default: return nullptr;
    }
}

bool Widget_Device_Add::checkInput()
{
    KVDeviceInput input;
    input.name = m_pName->text();
    input.addressText = m_pAddress->text();
    input.portText = m_pPort->text();
    input.user = m_pUser->text();
    input.password = m_pPassword->text();
    input.channelText = m_pChannels->text();
    input.factoryType = m_pFactory->currentIndex();
    input.batchMode = m_batchMode != 0;
    // A device being changed must not count as a duplicate of itself, so its own ID is left out of
    // the search. A new device has no entry to leave out and passes -1.
    input.excludeId = m_modify ? m_pWorking->ID : -1;
    const KVDeviceInput::Failure failure = input.check(KVDevicesModel::current());
    if (failure.failed()) {
        // Kept beside the hint so that the reason for the last refusal can be read later; an
        // accepted input sets it back to 0.
        m_lastErrorTextId = failure.textId;
        QLineEdit *field = fieldOf(failure.field);
        field->setFocus(Qt::OtherFocusReason);
        FieldHint::show(field, failure.message());
        return false;
    }
    m_lastErrorTextId = 0;
    // The working copy is written only after every check has passed, so a refused input leaves it
    // as it was.
    input.fill(m_pWorking);
    return true;
}

void Widget_Device_Add::addDevice()
{
    // Already handed over: a second Return before the frame closed.
    if (!m_pWorking || !checkInput())
        return;
    KVDevice *result = m_pWorking;
    // Given up before the signal goes out: the receiver owns the object now, and the destructor
    // then deletes a null pointer.
    m_pWorking = nullptr;
    emit doneRequest(ResultAccepted, result);
}

void Widget_Device_Add::cancel()
{
    // The working copy is kept here and freed by the destructor.
    emit doneRequest(ResultCancelled, nullptr);
}

void Widget_Device_Add::keyPressEvent(QKeyEvent *event)
{
    // Both the main Return key and the one on the number pad act as a click on the accept button,
    // with the same checks.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        addDevice();
    // Every key, Return included, is left unaccepted, so Qt passes it on to the parent widget.
    event->ignore();
}
