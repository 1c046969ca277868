/*
 * Edits one device record through a form and runs two asynchronous remote tests on the same login.
 * query() reads the record, fills the widgets and hands the raw bytes to the edit tracker;
 * setParam() writes the widgets into a copy of the record and sends that. One host edit serves two
 * record fields, so applyHostMode() swaps its text, binding and rule when the provider changes
 * between account and device ID. Test results arrive as events in customEvent(), which stores them
 * and then notifies the frame. While a result is pending, query() refuses to read.
 */
#include "DDNSPage.h"

#include "ComboBox.h"
#include "DdnsProviders.h"
#include "FormKit.h"
#include "GroupBox.h"
#include "KVConfig.h"
#include "KVSdkEvent.h"
#include "LanguageTable.h"
#include "LineEdit.h"
#include "Model_ServiceLocator.h"
#include "PageChannels.h"
#include "PageProtocol.h"
#include "PageQuestion.h"
#include "ParamIo.h"
#include "QKVAdapter.h"
#include "RemoteConfigPages.h"
#include "UserSettings.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

#include <cstring>

namespace {

// The first two are the byte sizes of the user list's header and of one user. GetIdCodeAt splits
// the get-ID reply: text in bytes 0 to 35, a signed code from byte 36. The last two are text ids
// for refusals.
enum { UsersHeader = 48, UserRecord = 272, GetIdCodeAt = 36, TooLongId = 4140,
       TooLongHost = 4141 };

struct UserQuery
{
    QByteArray header;
    QList<QByteArray> users;
    bool keepUsers = false;
};

// Copies exactly 48 bytes, so the headerSize in the request must stay equal to UsersHeader.
void takeUsersHeader(const void *data, void *user)
{
    auto *query = static_cast<UserQuery *>(user);
    query->header = QByteArray(static_cast<const char *>(data), UsersHeader);
}

// Runs for each user delivered. With keepUsers off the list stays empty, which firstUserPassword()
// reports as no password.
void takeUser(const void *data, void *user)
{
    auto *query = static_cast<UserQuery *>(user);
    if (query->keepUsers)
        query->users.append(QByteArray(static_cast<const char *>(data), UserRecord));
}

KVConfig *config()
{
    return Model_ServiceLocator::getConfig();
}

// The lock is held until the value has been read. A missing setting gives 0, which does not match
// the 2 that query() looks for.
int languageCurrent()
{
    UserSettingsLocker lock;
    return getUserSettings()->value(QStringLiteral("function-customize/LanguageCurrent")).toInt();
}

} // namespace

DDNSPage::DDNSPage(QWidget *parent)
    : ParamDlg(parent)
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pInfo->setText(getText(41));
    m_pEnable = new GroupBox(this);
    m_pEnable->setTitle(getText(42));
    m_pEnable->setCheckable(true);
    m_pEnable->setChecked(false);
    m_pEnable->setFixedSize(600, 240);
    m_pProviderLabel = new QLabel(getText(43), m_pEnable);
    m_pProviderLabel->setFixedSize(110, 23);
    m_pProvider = new ComboBox(m_pEnable);
    m_pProvider->setFixedSize(160, 23);
    const int texts[RowCount] = {44, 45, 46, 220, 1782};
    for (int row = 0; row < RowCount; ++row) {
        m_pLabels[row] = new QLabel(getText(texts[row]), m_pEnable);
        m_pLabels[row]->setFixedSize(110, 23);
        m_pEdits[row] = new LineEdit(m_pEnable, 32);
        m_pEdits[row]->setFixedSize(160, 23);
    }
    m_pEdits[Password]->setEchoMode(QLineEdit::Password);
    // These two rows are for display only: query() shows them when the record calls for it, and
    // setParam() does not write them back.
    for (Row row : {SecondId, IdState}) {
        m_pEdits[row]->setReadOnly(true);
        m_pEdits[row]->hide();
        m_pLabels[row]->hide();
    }
    m_pSuffix = new QLabel(m_pEnable);
    m_pSuffix->setFixedSize(160, 23);
    m_pGetId = new QPushButton(getText(1771), m_pEnable);
    m_pGetId->setFixedSize(100, 23);
    m_pGetId->hide();
    m_pTest = new QPushButton(getText(47), this);

    auto *grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(5);
    grid->addWidget(m_pProviderLabel, 0, 0);
    grid->addWidget(m_pProvider, 0, 1);
    // The provider takes grid row 0, so each Row sits one lower. Host is Row 0 and lands on grid
    // row 1, beside the suffix and the get-ID button.
    for (int row = 0; row < RowCount; ++row) {
        grid->addWidget(m_pLabels[row], row + 1, 0);
        grid->addWidget(m_pEdits[row], row + 1, 1);
    }
    grid->addWidget(m_pSuffix, 1, 2);
    grid->addWidget(m_pGetId, 1, 3);
    auto *boxLayout = new QHBoxLayout(m_pEnable);
    boxLayout->addSpacing(20);
    boxLayout->addLayout(grid);
    boxLayout->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addSpacing(20);
    buttons->addWidget(m_pTest);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(0);
    layout->addSpacing(6);
    layout->addWidget(m_pInfo);
    layout->addSpacing(30);
    layout->addWidget(m_pEnable);
    layout->addSpacing(20);
    layout->addLayout(buttons);
    layout->addStretch();

    using Kind = RecordEdits::Kind;
    // Ties each input to its bytes in the record so that edits are tracked by field. The host
    // binding is only the starting one; applyHostMode() replaces it.
    bindField(m_pEnable, ParamId, RecordEdits::Header, {EnableAt, 1}, Kind::Flag);
    bindField(m_pProvider, ParamId, RecordEdits::Header, {ProviderAt, 1}, Kind::List);
    bindValue(m_pEdits[Host], ParamId, RecordEdits::Header, {HostAt, TextWidth},
              ValueRules::Kind::Host);
    bindField(m_pEdits[User], ParamId, RecordEdits::Header, {UserAt, TextWidth}, Kind::Text);
    bindField(m_pEdits[Password], ParamId, RecordEdits::Header, {PasswordAt, TextWidth},
              Kind::Text);
}

void DDNSPage::initControls()
{
    KVConfig *c = config();
    const bool castrow = c && c->isCastrow();
    const bool brenlow = c && c->isBrenlow();
    const bool tyvoll = c && c->isTyvoll();
    if (castrow || brenlow || tyvoll) {
        m_pSuffix->setText(DdnsProviders::editionSuffix());
        m_pSuffix->show();
    }
    // This single item carries no data, so currentProvider() gives 0 for it. query() leaves the
    // list alone in this edition.
    if (tyvoll) {
        m_pProvider->clear();
        m_pProvider->addItem(QStringLiteral("TYVOLL DDNS"));
    }
    if (castrow || brenlow)
        m_pTest->hide();
    // UniqueConnection keeps a second call of initControls() from connecting the slots twice.
    connect(m_pProvider, &QComboBox::currentIndexChanged, this,
            &DDNSPage::OnCbnSelchangeComboAddress, Qt::UniqueConnection);
    // The clicked signal comes from the operator, not from setChecked(), so query() has to set the
    // test button's state itself.
    connect(m_pEnable, &QGroupBox::clicked, this, &DDNSPage::OnBnClickedCheckDdns,
            Qt::UniqueConnection);
}

// The item data holds the provider number, which is not the list position: with a mask of 0x05 the
// second item is provider 2. An empty list or an item without data gives 0.
int DDNSPage::currentProvider() const
{
    const QVariant data = m_pProvider->currentData();
    return data.isValid() ? data.toInt() : 0;
}

void DDNSPage::OnBnClickedCheckDdns()
{
    m_pTest->setEnabled(m_pEnable->isChecked());
}

void DDNSPage::OnCbnSelchangeComboAddress()
{
    const int n = currentProvider();
    if (DdnsProviders::hasSuffix(n)) {
        // Provider 7 on a device with model byte 2 gets an empty suffix, so OnBtnDDNSTest() adds
        // nothing to the host name.
        m_pSuffix->setText(n == 7 && m_modelByte == 2 ? QString() : DdnsProviders::suffix(n));
        m_pSuffix->show();
    } else {
        // Hiding is not enough: OnBtnDDNSTest() appends whatever text the label holds, visible or
        // not.
        m_pSuffix->hide();
        m_pSuffix->clear();
    }
    applyHostMode(!DdnsProviders::usesDeviceId(n));
}

// Switches the host edit between the account's host name and the device ID. The text on screen is
// kept under the mode being left, the edit is bound to the other record field, and then that
// mode's own text is shown. Going from host name to ID and back therefore brings back the typed
// host name, while setParam() can still save both.
void DDNSPage::applyHostMode(bool account)
{
    KVConfig *c = config();
    for (Row row : {User, Password}) {
        m_pLabels[row]->setVisible(account);
        m_pEdits[row]->setVisible(account);
    }
    m_pGetId->hide();
    // initControls() hid the test button in these two editions, and showing it by mode would undo
    // that.
    if (!(c && (c->isCastrow() || c->isBrenlow())))
        m_pTest->setVisible(account);
    // m_accountMode still names the mode being left, so the text must be stored before the flag
    // changes.
    if (account != m_accountMode) {
        // The host edit keeps a text per mode, so switching back shows what was typed.
        (m_accountMode ? m_accountHost : m_idHost) = m_pEdits[Host]->text();
        m_accountMode = account;
    }
    // The edit shows the host name or the device ID, and edits the field it shows.
    bindField(m_pEdits[Host], ParamId, RecordEdits::Header,
              account ? RecordEdits::Field{HostAt, TextWidth}
                      : RecordEdits::Field{DeviceIdAt, DeviceIdWidth},
              RecordEdits::Kind::Text);
    // A host name in the account mode; the device's ID is no name.
    edits().setValueKind(m_pEdits[Host],
                         account ? ValueRules::Kind::Host : ValueRules::Kind::None);
    if (account) {
        // The record supplies the text on the first visit after a query; a later return to this
        // mode uses the kept text.
        if (!m_accountHostLoaded) {
            m_accountHost = m_record.text(HostAt, TextWidth);
            m_accountHostLoaded = true;
        }
        m_pEdits[Host]->setText(m_accountHost);
        m_pLabels[Host]->setText(getText(44));
        m_pEdits[Host]->setReadOnly(false);
    } else {
        if (!m_idHostLoaded) {
            m_idHost = m_record.text(DeviceIdAt, DeviceIdWidth);
            m_idHostLoaded = true;
        }
        m_pEdits[Host]->setText(m_idHost);
        m_pLabels[Host]->setText(getText(48));
        // The operator cannot type an ID; a new one comes from a get-ID result in customEvent().
        m_pEdits[Host]->setReadOnly(true);
        if (c && c->isHavisk())
            m_pGetId->show();
    }
}

int DDNSPage::query(bool defaults)
{
    // Reading now would refill the form and enable the page again while a test result is still
    // due.
    if (m_ddnsTest.resultPending || m_getId.resultPending)
        return 1;
    m_accountHostLoaded = false;
    m_idHostLoaded = false;
    m_accountHost.clear();
    m_idHost.clear();
    // The host edit is filled with the host name below, so the mode must say account first. If the
    // provider then uses the device ID, applyHostMode() files that text under the account and not
    // under the ID.
    m_accountMode = true;
    const int result = ParamIo::query(m_loginHandle, ParamId, &m_record, defaults);
    if (result != 0) {
        setEnabled(false);
        return result;
    }
    m_pEdits[Host]->setText(m_record.text(HostAt, TextWidth));
    m_pEdits[User]->setText(m_record.text(UserAt, TextWidth));
    m_pEdits[Password]->setText(m_record.text(PasswordAt, TextWidth));
    KVConfig *c = config();
    const QString secondId = m_record.text(SecondIdAt, SecondIdWidth);
    if (c && c->isGeneric() && !secondId.isEmpty()
        && languageCurrent() == 2) {
        m_pLabels[SecondId]->show();
        m_pEdits[SecondId]->show();
        m_pEdits[SecondId]->setText(secondId);
        // A second ID with this prefix also has a state: a non-zero byte at 118 shows text 1783,
        // zero shows 1784.
        if (secondId.startsWith(QLatin1String("CHA"))) {
            m_pLabels[IdState]->show();
            m_pEdits[IdState]->show();
            m_pEdits[IdState]->setText(getText(m_record.u8(IdStateAt) ? 1783 : 1784));
        }
    }
    m_pEnable->setChecked(m_record.u8(EnableAt) != 0);
    if (!(c && c->isTyvoll())) {
        // Clearing and refilling the list would emit index changes and run the provider slot on a
        // half-filled list. The slot is called once below, when the selection is final.
        const QSignalBlocker blocker(m_pProvider);
        m_pProvider->clear();
        const quint32 mask = m_record.u32(MaskAt);
        for (int n = 0; n < DdnsProviders::Count; ++n) {
            // Bit n of the mask offers provider n, so 0x05 lists providers 0 and 2. The number
            // goes in as item data for currentProvider().
            if (mask & (1u << n))
                m_pProvider->addItem(DdnsProviders::label(n), n);
        }
        // A provider the device's mask does not list is shown as such.
        FormKit::showCode(m_pProvider, m_record.u8(ProviderAt));
    }
    // The provider slot is skipped for the one-item list, so the host text and account mode set
    // above stay in force.
    if (!(c && c->isTyvoll())) {
        m_pTest->setEnabled(m_pEnable->isChecked());
        OnCbnSelchangeComboAddress();
    }
    edits().setRead(ParamId, RecordEdits::Header, m_record.bytes());
    RemoteConfig::setPageReady(true);
    setEnabled(true);
    if (!(c && c->isCastrow())) {
        if (QKVAdapterGetRemoteTestNotify(m_loginHandle, this, this, 302) == 1)
            m_ddnsTest.awaitResult();
        if (QKVAdapterGetRemoteTestNotify(m_loginHandle, this, this, 403) == 1)
            m_getId.awaitResult();
        // This must follow setEnabled(true) above, so that a test still under way leaves the page
        // disabled.
        if (m_ddnsTest.resultPending || m_getId.resultPending)
            setEnabled(false);
    }
    return 0;
}

// The defaults only fill the form here. Reporting the page as modified after a good read lets the
// operator save them.
int DDNSPage::queryDefaultParam()
{
    const int result = query(true);
    if (result == 0)
        PageChannels::postModified(this);
    return result;
}

int DDNSPage::setParam()
{
    const bool idLink = m_pProvider->currentText()
        == DdnsProviders::label(DdnsProviders::IdLinkProvider);
    // The host edit shows one of the two texts; the other is the one it kept for its mode.
    const QString accountHost = m_accountMode ? m_pEdits[Host]->text() : m_accountHost;
    const QString idHost = m_accountMode ? m_idHost : m_pEdits[Host]->text();
    // The device ID field holds 11 bytes and its terminator: a longer ID would arrive cut.
    if (idLink && edits().isEdited(ParamId, RecordEdits::Header, {DeviceIdAt, DeviceIdWidth})
        && idHost.toUtf8().size() > DeviceIdWidth - 1) {
        // The check needs both this provider and an edited ID, so an ID merely read from the
        // device does not block saving. A get-ID reply can bring up to 36 bytes of text, far more
        // than the field takes. Nothing has been sent at this point.
        PageQuestion::ask(1631, getText(TooLongId), this);
        return 1;
    }
    if (!checkEdits())
        return 1;
    // Working on a copy keeps m_record as last read, and bytes that the form does not cover keep
    // the device's values.
    ByteRecord working = m_record;
    working.setText(DeviceIdAt, DeviceIdWidth, idHost);
    working.setText(HostAt, TextWidth, accountHost);
    working.setText(UserAt, TextWidth, m_pEdits[User]->text());
    working.setText(PasswordAt, TextWidth, m_pEdits[Password]->text());
    working.setU8(EnableAt, m_pEnable->isChecked() ? 1 : 0);
    working.setU8(ProviderAt, quint8(currentProvider()));
    return sendHeaderEdits(ParamId, working, &m_record);
}

// Tests what the form shows now, saved or not. Returns 1 without starting when the full name does
// not fit.
int DDNSPage::OnBtnDDNSTest()
{
    QString host = m_pEdits[Host]->text();
    if (!m_pSuffix->text().isEmpty())
        host += m_pSuffix->text();
    // The test block's host field holds 35 bytes: a longer name would be tested cut.
    if (host.toUtf8().size() > TextWidth - 1) {
        // The length is counted in UTF-8 bytes with the suffix included: a 30-byte name with a
        // 10-byte suffix makes 40 and is refused.
        RemoteConfigPages::toast(TooLongHost);
        return 1;
    }
    // The block holds the provider in byte 0, then three 36-byte texts: host from 1, user from 37,
    // password from 73. They end at byte 108, and the rest of the 124 bytes is not set here.
    ByteRecord block(TestBlockSize);
    block.setU8(0, quint8(currentProvider()));
    block.setText(1, TextWidth, host);
    block.setText(37, TextWidth, m_pEdits[User]->text());
    block.setText(73, TextWidth, m_pEdits[Password]->text());
    return m_ddnsTest.start(this, m_loginHandle, 302, 120000, block.constData(), TestBlockSize);
}

// Reads the user list (parameter 505) and returns the first user's password, or an empty string
// when no user was kept. The caller only checks whether it is empty.
QString DDNSPage::firstUserPassword()
{
    UserQuery users;
    users.keepUsers = hasDeviceUserFlag();
    ParamQueryRequest request;
    request.paramId = 505;
    request.headerSize = UsersHeader;
    request.headerCallback = &takeUsersHeader;
    request.itemSize = UserRecord;
    request.itemCallback = &takeUser;
    // The callbacks write into this local object, so they must have run by the time
    // QKVAdapterQueryParam() returns.
    request.user = &users;
    const int answer = QKVAdapterQueryParam(m_loginHandle, &request);
    Q_UNUSED(answer)
    if (users.users.isEmpty())
        return QString();
    const ByteRecord first = ByteRecord::fromBytes(users.users.first());
    // Bit 3 of byte228 selects the 32-byte password field at offset 80; without it, or without
    // device info, the 8-byte field at offset 8 is read.
    const bool longPasswords = m_pDeviceInfo && (m_pDeviceInfo->facts().byte228 & 0x08);
    return longPasswords ? first.text(80, 32) : first.text(8, 8);
}

int DDNSPage::OnGetButtonClicked()
{
    const QString id = m_record.text(DeviceIdAt, DeviceIdWidth);
    // The user list is queried only when the record has no ID. The request is refused only if both
    // the ID and the password are missing.
    if (id.isEmpty() && firstUserPassword().isEmpty()) {
        RemoteConfigPages::toast(1775);
        return 1;
    }
    return m_getId.start(this, m_loginHandle, 403, 60000);
}

void DDNSPage::stopDdnsTest()
{
    if (m_ddnsTest.running)
        QKVAdapterRemoteTestStop(m_loginHandle, 302);
}

void DDNSPage::stopGetIdTest()
{
    if (m_getId.running)
        QKVAdapterRemoteTestStop(m_loginHandle, 403);
}

void DDNSPage::customEvent(QEvent *event)
{
    if (event->type() != QEvent::Type(KVSdkEvent::RemoteTestResult)) {
        ParamDlg::customEvent(event);
        return;
    }
    const auto *result = static_cast<KVSdkEvent *>(event);
    // The test id is in the low 16 bits: a code of 0x0001012E gives 0x012E, which is 302.
    const int testId = result->code & 0xFFFF;
    if (testId == 302) {
        m_ddnsTest.takeResult(*result);
    } else if (testId == 403) {
        // This reply has its own layout, so the state is filled in by hand here and not through
        // takeResult(). A code of -1 leaves the text empty.
        const ByteRecord block = ByteRecord::fromBytes(result->payload);
        m_getId.code = block.i32(GetIdCodeAt);
        m_getId.text = m_getId.code == -1 ? QString() : block.text(0, GetIdCodeAt);
        m_getId.value = result->length;
        m_getId.testId = 403;
        m_getId.arrived = true;
        m_pEdits[Host]->setText(m_getId.text);
        // The device's new ID goes into the record with the next save.
        if (!m_accountMode && m_getId.code != -1)
            edits().markEdited(ParamId, RecordEdits::Header, {DeviceIdAt, DeviceIdWidth});
    }
    // Comes last, so that remoteTestState() already holds the result when the frame is told.
    RemoteConfig::notifyFrame(this);
}

// Each kind listed here needs its branch in testButton(), startRemoteTest() and remoteTestState();
// a kind they do not know gets a null pointer, or 1 for not started.
QList<RemoteTestKind> DDNSPage::remoteTests() const
{
    return {RemoteTestKind::DdnsTest, RemoteTestKind::DdnsGetId};
}

QAbstractButton *DDNSPage::testButton(RemoteTestKind kind) const
{
    if (kind == RemoteTestKind::DdnsTest)
        return m_pTest;
    return kind == RemoteTestKind::DdnsGetId ? m_pGetId : nullptr;
}

int DDNSPage::startRemoteTest(RemoteTestKind kind)
{
    if (kind == RemoteTestKind::DdnsTest)
        return OnBtnDDNSTest();
    return kind == RemoteTestKind::DdnsGetId ? OnGetButtonClicked() : 1;
}

RemoteTestState *DDNSPage::remoteTestState(RemoteTestKind kind)
{
    if (kind == RemoteTestKind::DdnsTest)
        return &m_ddnsTest;
    return kind == RemoteTestKind::DdnsGetId ? &m_getId : nullptr;
}
