/*
 * Edits the recorder's or camera's user accounts. A query delivers records one at a time to
 * takeRecord, which keeps them all in m_records and shows them either in a list with an editor
 * beside it or in a read-only table. In list mode m_shown names the record in the editor:
 * showAccount fills the controls from it, and storeShownAccount checks them and writes them back,
 * both when another account is chosen and on saving. setParam then sends all records together.
 * initControls has to run before a query, because it picks the mode, builds the table and binds
 * the fields.
 */
#include "UsersPage.h"

#include "CheckBox.h"
#include "CheckCurrentPassword.h"
#include "ComboBox.h"
#include "Dialog_Base.h"
#include "FormKit.h"
#include "InstallationValues.h"
#include "KVConfig.h"
#include "LanguageTable.h"
#include "LineEdit.h"
#include "Model_MsgHelper.h"
#include "Model_ServiceLocator.h"
#include "PageProtocol.h"
#include "PageQuestion.h"
#include "QKVAdapter.h"
#include "RecScheduleBox.h"
#include "RemoteConfigPages.h"
#include "Widget_ConfirmBox.h"
#include "TypedText.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// "The password may hold at most %1 characters: type it again within them."
constexpr int PasswordCutTextId = 5373;

using UserRecord::Backup;
using UserRecord::Channel;
using UserRecord::Enabled;
using UserRecord::HeaderSize;
using UserRecord::MaskWords;
using UserRecord::NameOffset;
using UserRecord::NameWidth;
using UserRecord::PasswordUse;
using UserRecord::Playback;
using UserRecord::Preview;
using UserRecord::Ptz;
using UserRecord::Rights;
using UserRecord::Size;
using UserRecord::name;
using UserRecord::password;
using UserRecord::rightOffset;
using UserRecord::setName;
using UserRecord::setPassword;

const char kWrongPassword[] =
    "There was an error with your current password. Please re-enter your password.";

// Rights bits: label text and grid cell.
struct RightCell
{
    // The position in kRights is the bit number in the rights word, so entries must not be
    // reordered: entry 4, text 726, is bit 4 although it sits in the top left cell.
    int textId;
    int row;
    int column;
};
const RightCell kRights[9] = {{727, 0, 1}, {730, 1, 0}, {731, 1, 1}, {728, 0, 2}, {726, 0, 0},
                              {729, 0, 3}, {732, 1, 2}, {733, 1, 3}, {2122, 2, 0}};

bool stellwick()
{
    // Without a configuration none of the three edition tests holds, and the page behaves as for a
    // plain installation.
    KVConfig *config = Model_ServiceLocator::getConfig();
    return config && config->isStellwick();
}

bool customised()
{
    KVConfig *config = Model_ServiceLocator::getConfig();
    return config && config->isGeneric();
}

bool havisk()
{
    KVConfig *config = Model_ServiceLocator::getConfig();
    return config && config->isHavisk();
}

bool containsWordCharacter(const QString &text)
{
    // One ASCII letter, digit or underscore anywhere is enough: "a-" passes, "--" and an empty
    // text do not. The expression is static so that it is compiled once.
    static const QRegularExpression word(QStringLiteral("[A-Za-z0-9_]"));
    return text.contains(word);
}

using FormKit::centred;

} // namespace

UsersPage::UsersPage(QWidget *parent)
    : ParamDlg(parent)
{
    setObjectName(QString::fromLatin1(RemoteConfig::pageObjectName()));
    m_pInfo->setText(getText(716));

    m_pUserGroup = new QGroupBox(getText(724), this);
    m_pUserGroup->setFixedHeight(150);
    m_pList = new QListWidget(m_pUserGroup);
    m_pList->setMinimumHeight(118);
    m_pList->setFixedWidth(120);
    QPalette palette = m_pList->palette();
    palette.setColor(QPalette::Window, QColor(192, 192, 192));
    m_pList->setPalette(palette);

    m_pNameLabel = new QLabel(getText(717), m_pUserGroup);
    m_pUseLabel = new QLabel(getText(718), m_pUserGroup);
    m_pEnabledLabel = new QLabel(getText(719), m_pUserGroup);
    m_pCurrentLabel = new QLabel(getText(1790), m_pUserGroup);
    m_pPasswordLabel = new QLabel(getText(720), m_pUserGroup);
    m_pConfirmLabel = new QLabel(getText(721), m_pUserGroup);
    m_pUserName = new LineEdit(m_pUserGroup, 8);
    // Eight characters and a terminator fill the nine-byte name field.
    TypedText::setCharLimit(m_pUserName, 8);
    m_pPasswordUse = new ComboBox(m_pUserGroup);
    m_pEnabled = new ComboBox(m_pUserGroup);
    m_pCurrentPassword = new QLineEdit(m_pUserGroup);
    // The widest form a device can use; initControls sets the limit that applies to typing.
    m_pPassword = new LineEdit(m_pUserGroup, 32);
    m_pConfirm = new LineEdit(m_pUserGroup, 32);

    m_pGrid = new QGridLayout;
    m_pGrid->setContentsMargins(10, 10, 10, 10);
    m_pGrid->setHorizontalSpacing(3);
    m_pGrid->setVerticalSpacing(2);
    m_pGrid->addWidget(m_pNameLabel, 0, 0);
    m_pGrid->addWidget(m_pUserName, 0, 1);
    m_pGrid->addWidget(m_pUseLabel, 0, 2);
    m_pGrid->addWidget(m_pPasswordUse, 0, 3);
    m_pGrid->addWidget(m_pEnabledLabel, 1, 0);
    m_pGrid->addWidget(m_pEnabled, 1, 1);
    m_pGrid->addWidget(m_pCurrentLabel, 1, 2);
    m_pGrid->addWidget(m_pCurrentPassword, 1, 3);
    m_pGrid->addWidget(m_pPasswordLabel, 2, 2);
    m_pGrid->addWidget(m_pPassword, 2, 3);
    m_pGrid->addWidget(m_pConfirmLabel, 3, 2);
    m_pGrid->addWidget(m_pConfirm, 3, 3);
    auto *userRow = new QHBoxLayout(m_pUserGroup);
    userRow->addWidget(m_pList);
    userRow->addLayout(m_pGrid);

    m_pRightsGroup = new QGroupBox(getText(725), this);
    m_pRightsGroup->setFixedHeight(80);
    auto *rightsGrid = new QGridLayout(m_pRightsGroup);
    for (int bit = 0; bit < 9; ++bit) {
        m_pRights[bit] = new CheckBox(m_pRightsGroup);
        m_pRights[bit]->setText(getText(kRights[bit].textId));
        rightsGrid->addWidget(m_pRights[bit], kRights[bit].row, kRights[bit].column);
    }
    // Stands in for the preview row of the channel group on cameras, where that whole group is
    // hidden. It stays hidden otherwise.
    m_pPreviewRight = new CheckBox(m_pRightsGroup);
    m_pPreviewRight->setText(getText(615));
    m_pPreviewRight->hide();
    rightsGrid->addWidget(m_pPreviewRight, 2, 1);

    m_pChannelGroup = new QGroupBox(getText(734), this);
    m_pChannelGroup->setFixedHeight(220);
    auto *channelRows = new QVBoxLayout(m_pChannelGroup);
    // Rows top to bottom: backup, preview, playback, PTZ.
    const Channel order[4] = {Backup, Preview, Playback, Ptz};
    const int labels[4] = {735, 737, 738, 739};
    for (int k = 0; k < 4; ++k) {
        const Channel c = order[k];
        // Boxes and strips are stored by Channel value, not by row: Backup, shown first, is at
        // index 2.
        m_pChannel[c] = new CheckBox(m_pChannelGroup);
        m_pChannel[c]->setText(getText(labels[k]));
        m_pStrip[c] = new RecScheduleBox(m_pChannelGroup, 1, false);
        m_pStrip[c]->setCheckAllText(getText(682));
        m_pStrip[c]->setCheckAllWidth(30);
        m_pStrip[c]->setFirstNumber(1);
        m_pStrip[c]->setButtonSize(30, 20);
        m_pStrip[c]->setButtonsStyleSheet(
            c == Playback ? QStringLiteral("QPushButton:checked {background-color: rgb(0, 147, 220);}")
                          : QStringLiteral(":checked {background-color: rgb(0, 147, 220);}"));
        channelRows->addWidget(m_pChannel[c]);
        channelRows->addWidget(m_pStrip[c]);
    }

    m_pLayout = new QVBoxLayout(this);
    m_pLayout->setContentsMargins(5, 5, 5, 5);
    m_pLayout->setSpacing(0);
    m_pLayout->addSpacing(6);
    m_pLayout->addWidget(m_pInfo);
    m_pLayout->addSpacing(5);
    m_pLayout->addWidget(m_pUserGroup);
    m_pLayout->addSpacing(20);
    m_pLayout->addWidget(m_pRightsGroup);
    m_pLayout->addSpacing(15);
    m_pLayout->addWidget(m_pChannelGroup, 0, Qt::AlignLeft);
    m_pLayout->addStretch();

    // The boxes are connected by clicked, which setChecked does not emit, so filling the editor in
    // showAccount does not run these slots.
    connect(m_pUserName, &QLineEdit::editingFinished, this,
            &UsersPage::OnEnKillfocusEditUsername);
    connect(m_pEnabled, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &UsersPage::OnCbnSelchangeComboUse);
    connect(m_pPasswordUse, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &UsersPage::OnCbnSelchangeComboUsepsw);
    connect(m_pChannel[Backup], &QAbstractButton::clicked, this,
            &UsersPage::OnBnClickedCheckBackup);
    connect(m_pChannel[Preview], &QAbstractButton::clicked, this,
            &UsersPage::OnBnClickedCheckPview);
    connect(m_pChannel[Playback], &QAbstractButton::clicked, this,
            &UsersPage::OnBnClickedCheckRecback);
    connect(m_pChannel[Ptz], &QAbstractButton::clicked, this, &UsersPage::OnBnClickedCheckPtz);
    // A received password goes back as it came unless the operator typed a new one: the
    // edits' limits must not cut a longer password the device holds.
    for (LineEdit *edit : {m_pPassword, m_pConfirm})
        connect(edit, &QLineEdit::textEdited, this, [this] { m_passwordTyped = true; });
}

void UsersPage::bindFields()
{
    // The editor shows the account the list (or, on recorders without the list, the login)
    // chose.
    using Kind = RecordEdits::Kind;
    const int shown = RecordEdits::ShownItem;
    // The form is known once device information is there, which is why the binding is done from
    // initControls and not in the constructor.
    const bool longForm = longPasswords();
    bindField(m_pUserName, ParamId, shown, {NameOffset, NameWidth}, Kind::Text);
    bindField(m_pPasswordUse, ParamId, shown, {PasswordUse, 1}, Kind::List);
    bindField(m_pEnabled, ParamId, shown, {Enabled, 1}, Kind::List);
    // These offsets and widths repeat those in UserRecord::password and setPassword and have to
    // change with them.
    bindField(m_pPassword, ParamId, shown, {longForm ? 80 : 8, longForm ? 32 : 8}, Kind::Text);
    bindField(m_pConfirm, ParamId, shown, {longForm ? 112 : 16, longForm ? 32 : 8},
              Kind::Text);
    // A password fills its field to the last byte (UserRecord::setPassword).
    edits().setFillsField(m_pPassword);
    edits().setFillsField(m_pConfirm);
    // The account's name and passwords are ASCII on the device.
    for (LineEdit *edit : {m_pUserName, m_pPassword, m_pConfirm})
        edits().setAsciiOnly(edit);
    // All nine boxes share the one 32-bit rights word, each standing for a single bit of it.
    for (CheckBox *box : m_pRights)
        bindField(box, ParamId, shown, {Rights, 4}, Kind::Flag);
    // The camera's preview box and the preview box of the channel group are bound to the same
    // byte; storeShownAccount picks the one that is in use.
    bindField(m_pPreviewRight, ParamId, shown, {rightOffset(Preview), 1}, Kind::Flag);
    for (Channel c : {Preview, Playback, Backup, Ptz})
        bindField(m_pChannel[c], ParamId, shown, {rightOffset(c), 1}, Kind::Flag);
    edits().setTwin(m_pPassword, m_pConfirm);
    // The account list chooses the account the editor shows.
    edits().addSelector(m_pList);
    // The password the operator proves himself with: asked, never stored.
    edits().addOrderInput(m_pCurrentPassword);
}

bool UsersPage::longPasswords() const
{
    // Bit 3 of byte 228 selects the 32-byte fields. Without device information the 8-byte form is
    // assumed.
    return m_pDeviceInfo && (m_pDeviceInfo->byte(228) & 0x08);
}

QString UsersPage::loginUser() const
{
    return m_pDeviceInfo ? m_pDeviceInfo->userName : QString();
}

QString UsersPage::loginPassword() const
{
    return m_pDeviceInfo ? m_pDeviceInfo->password : QString();
}

bool UsersPage::nvrOutsideEditions() const
{
    return m_deviceType == 3 && !stellwick() && !customised();
}

bool UsersPage::hideCurrentPasswordRow() const
{
    // Where this holds, initControls takes the current password row out and moves the two password
    // rows up.
    return m_deviceType == 0 || stellwick() || (m_deviceType == 3 && customised());
}

QString UsersPage::mainAccountName() const
{
    // The installation names it: the device's own built-in account differs between makers.
    return InstallationValues::deviceMainAccount();
}

void UsersPage::toast(const QString &text)
{
    // The page host shows the message if there is one, otherwise the message helper; with neither,
    // the text is dropped.
    if (RemoteConfigPages *pages = Model_ServiceLocator::getRemoteConfigPages())
        pages->showToast(text);
    else if (Model_MsgHelper *helper = Model_ServiceLocator::getMsgHelper())
        helper->showText(text);
}

void UsersPage::initControls()
{
    for (RecScheduleBox *strip : m_pStrip)
        strip->setButtonCount(m_channelCount);
    m_pPassword->setEchoMode(QLineEdit::Password);
    m_pConfirm->setEchoMode(QLineEdit::Password);
    m_pCurrentPassword->setEchoMode(QLineEdit::Password);
    // Filling a combo changes its index, and the slots behind that would run on a half-built page.
    // Entry 0 means off and entry 1 on, so the index is the value stored.
    for (ComboBox *combo : {m_pPasswordUse, m_pEnabled}) {
        const QSignalBlocker blocker(combo);
        combo->clear();
        combo->addItem(getText(1493));
        combo->addItem(getText(1494));
        combo->setCurrentIndex(0);
    }
    if (hideCurrentPasswordRow()) {
        m_pCurrentLabel->hide();
        m_pCurrentPassword->hide();
        // The cells are freed before they are used again: the password moves from row 2 to row 1
        // and its confirmation from row 3 to row 2.
        m_pGrid->removeWidget(m_pCurrentLabel);
        m_pGrid->removeWidget(m_pCurrentPassword);
        m_pGrid->removeWidget(m_pPasswordLabel);
        m_pGrid->removeWidget(m_pPassword);
        m_pGrid->removeWidget(m_pConfirmLabel);
        m_pGrid->removeWidget(m_pConfirm);
        m_pGrid->addWidget(m_pPasswordLabel, 1, 2);
        m_pGrid->addWidget(m_pPassword, 1, 3);
        m_pGrid->addWidget(m_pConfirmLabel, 2, 2);
        m_pGrid->addWidget(m_pConfirm, 2, 3);
    }
    // The device flag decides the mode for the whole page: list and editor, or the table built
    // next.
    m_listMode = hasDeviceUserFlag();
    if (!m_listMode)
        buildTable();

    // A camera has neither rights bits 1 to 7 nor channel rows on screen, which leaves bits 0 and
    // 8 and the single preview box. Hidden boxes are still filled and stored, so their bits
    // survive a save.
    const bool camera = m_deviceType == 4;
    for (int bit = 1; bit <= 7; ++bit)
        m_pRights[bit]->setVisible(!camera);
    if (m_deviceType == 3) {
        m_pRights[5]->hide();
        m_pRights[6]->hide();
    }
    if (camera) {
        m_pChannelGroup->hide();
        m_pPreviewRight->show();
    }
    if (stellwick())
        m_pRights[5]->hide();
    m_shown = 0;

    // Six characters apply to a device whose model byte is not 2, outside type 3 and the two
    // editions tested, and in the customised edition to type 0 alone. A plain type 0 device with
    // model byte 1 gets 6, any type 3 device gets 8.
    const bool shortLimit = (m_modelByte != 2 && m_deviceType != 3 && !havisk() && !customised())
        || (customised() && m_deviceType == 0 && m_modelByte != 2);
    m_passwordLimit = shortLimit ? 6 : 8;
    bindFields();
    for (LineEdit *edit : {m_pPassword, m_pConfirm}) {
        // The limit is for typing. A longer password held by the device may show cut, which is why
        // a save depends on m_passwordTyped and not on the text in the edit.
        TypedText::setCharLimit(edit, m_passwordLimit);
        edit->setPlaceholderText(getText(shortLimit ? 722 : 723));
    }
}

void UsersPage::buildTable()
{
    m_pUserGroup->hide();
    m_pRightsGroup->hide();
    m_pChannelGroup->hide();
    m_pTable = new QTableWidget(0, 4, this);
    m_pTable->setHorizontalHeaderLabels(
        {getText(740), getText(717), getText(720), getText(741)});
    m_pTable->setFixedSize(450, 300);
    m_pTable->horizontalHeader()->setStretchLastSection(true);
    m_pTable->horizontalHeader()->show();
    m_pTable->verticalHeader()->hide();
    m_pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pLayout->addWidget(m_pTable);
    // Elsewhere the table is for viewing only and nothing follows it.
    if (!nvrOutsideEditions()) {
        m_pLayout->addStretch();
        return;
    }
    // The logged-in account's password, changed below the table.
    m_pUserName->hide();
    m_pEnabled->hide();
    auto *first = new QHBoxLayout;
    first->addSpacing(5);
    first->addWidget(new QLabel(getText(718), this));
    first->addSpacing(5);
    // The controls are children of the hidden user group and could not be seen there, so they move
    // to the page itself.
    m_pPasswordUse->setParent(this);
    first->addWidget(m_pPasswordUse);
    first->addSpacing(450);
    auto *second = new QHBoxLayout;
    second->addSpacing(5);
    second->addWidget(new QLabel(getText(1790), this));
    second->addSpacing(5);
    m_pCurrentPassword->setParent(this);
    second->addWidget(m_pCurrentPassword);
    second->addSpacing(10);
    second->addWidget(new QLabel(getText(720), this));
    second->addSpacing(5);
    m_pPassword->setParent(this);
    second->addWidget(m_pPassword);
    second->addSpacing(10);
    second->addWidget(new QLabel(getText(721), this));
    second->addSpacing(5);
    m_pConfirm->setParent(this);
    second->addWidget(m_pConfirm);
    second->addSpacing(10);
    m_pLayout->addLayout(first);
    m_pLayout->addSpacing(10);
    m_pLayout->addLayout(second);
    m_pLayout->addStretch();
    // setParent hides a widget, so each moved one has to be shown again.
    for (QWidget *w : {static_cast<QWidget *>(m_pPasswordUse),
                       static_cast<QWidget *>(m_pCurrentPassword),
                       static_cast<QWidget *>(m_pPassword), static_cast<QWidget *>(m_pConfirm)})
        w->show();
}

// ---- query

void UsersPage::headerCallback(const void *data, void *user)
{
    // A static function serves as the callback, and the page comes back through the user pointer
    // set in query. The bytes are copied, so the record does not depend on the caller's buffer.
    auto *page = static_cast<UsersPage *>(user);
    page->m_header.assign(QByteArray(static_cast<const char *>(data), HeaderSize));
}

void UsersPage::itemCallback(const void *data, void *user)
{
    auto *page = static_cast<UsersPage *>(user);
    page->takeRecord(ByteRecord::fromBytes(QByteArray(static_cast<const char *>(data), Size)));
}

void UsersPage::takeRecord(const ByteRecord &record)
{
    // Every record goes back on save; the list shows the first seven.
    m_records.append(record);
    const QString userName = name(record);
    if (m_listMode) {
        // Counts listed accounts, not received ones: a record past the limit is already in
        // m_records and goes back on save without being shown.
        if (m_accepted >= ListLimit)
            return;
        auto *item = new QListWidgetItem(userName, m_pList);
        item->setSizeHint(QSize(60, 18));
        // Runs for each listed record, so the first account is in the editor once any has arrived.
        // The selection slot is disconnected during a query and does not react.
        m_pList->setCurrentRow(0);
        showAccount(0);
        ++m_accepted;
        return;
    }
    const auto state = [&record](int offset) {
        return getText(record.u8(offset) ? 1494 : 1493);
    };
    // In table mode a type 3 device shows one row, the account that is logged in; the other
    // records are kept for sending but not displayed.
    if (m_deviceType == 3) {
        if (userName != loginUser())
            return;
        m_pTable->setRowCount(1);
        m_pTable->setItem(0, 0, centred(QStringLiteral("1")));
        m_pTable->setItem(0, 1, centred(userName));
        m_pTable->setItem(0, 2, centred(state(PasswordUse)));
        m_pTable->setItem(0, 3, centred(state(Enabled)));
        // The fields below the table edit the login account's record.
        edits().showItem(ParamId, m_records.size() - 1);
        const QString text = password(record, longPasswords());
        m_pPassword->setText(text);
        m_pConfirm->setText(text);
        const bool use = record.u8(PasswordUse) != 0;
        m_pPassword->setEnabled(use);
        m_pConfirm->setEnabled(use);
        // Setting the switch from the record is not an operator's change and must not run its
        // slot.
        const QSignalBlocker blocker(m_pPasswordUse);
        m_pPasswordUse->setCurrentIndex(use ? 1 : 0);
        // Cleared last, so that the password just filled in counts as received and not as typed.
        m_passwordTyped = false;
        return;
    }
    // These two stay out of the table but remain in m_records, so a save still carries them.
    if (userName.isEmpty() || userName == QLatin1String("user7"))
        return;
    // Numbered by what is shown, so skipped accounts leave no gap.
    const int row = m_pTable->rowCount();
    m_pTable->setRowCount(row + 1);
    m_pTable->setItem(row, 0, centred(QString::number(row + 1)));
    m_pTable->setItem(row, 1, centred(userName));
    m_pTable->setItem(row, 2, centred(state(PasswordUse)));
    m_pTable->setItem(row, 3, centred(state(Enabled)));
}

// Everything from the earlier read is dropped before the request goes out, because the callbacks
// append to m_records and the widgets.
int UsersPage::query(bool defaults)
{
    m_accepted = 0;
    m_records.clear();
    // Emptying and refilling the list changes its current row, and the slot would take that for a
    // choice made by the operator. connectUserListSelection has to be called again afterwards.
    if (m_listConnected) {
        disconnect(m_pList, &QListWidget::currentRowChanged, this,
                   &UsersPage::OnLbnSelchangeListUser);
        m_listConnected = false;
    }
    m_pList->clear();
    if (m_pTable) {
        m_pTable->clearContents();
        m_pTable->setRowCount(0);
    }
    m_shown = 0;

    ParamQueryRequest request;
    request.paramId = ParamId;
    request.headerSize = HeaderSize;
    request.headerCallback = &UsersPage::headerCallback;
    request.itemSize = Size;
    request.itemCallback = &UsersPage::itemCallback;
    request.user = this;
    // The callbacks get the page through request.user and use the offsets of UserRecord, so the
    // two sizes in the request must match what they copy.
    const int result = defaults ? QKVAdapterQueryDefaultParam(m_loginHandle, &request)
                                : QKVAdapterQueryParam(m_loginHandle, &request);
    if (result != 0) {
        // The old accounts are gone by now, so the page is locked rather than left open for edits
        // on an incomplete list.
        setEnabled(false);
        return result;
    }
    if (!m_records.isEmpty()) {
        // The first account's switch and password are remembered as received.
        // verifyCurrentPassword and storeShownAccount compare with them even after the record
        // itself was edited.
        m_firstPasswordUse = m_records.first().u8(PasswordUse);
        m_firstPassword = password(m_records.first(), longPasswords());
    }
    // Each record is registered under its index in m_records, the same index showItem and
    // markEdited use.
    for (int k = 0; k < m_records.size(); ++k)
        edits().setRead(ParamId, k, m_records.at(k).bytes());
    RemoteConfig::setPageReady(true);
    setEnabled(true);
    return 0;
}

int UsersPage::queryParam()
{
    return query(false);
}

int UsersPage::queryDefaultParam()
{
    const int result = query(true);
    if (result == 0) {
        // Defaults are on screen but not stored on the device, so the page marks itself modified
        // by a posted event, after this call has returned.
        QCoreApplication::postEvent(this,
                                    new QEvent(QEvent::Type(RemoteConfig::PageModifiedEventType)));
    }
    return result;
}

void UsersPage::connectUserListSelection()
{
    // The unique connection makes a repeated call harmless; a doubled slot would check and store
    // an account twice.
    connect(m_pList, &QListWidget::currentRowChanged, this, &UsersPage::OnLbnSelchangeListUser,
            Qt::UniqueConnection);
    m_listConnected = true;
}

// ---- the editor

void UsersPage::showAccount(int index)
{
    // An index outside the records leaves the editor unchanged.
    if (index < 0 || index >= m_records.size())
        return;
    const ByteRecord &r = m_records.at(index);
    if (m_listMode)
        edits().showItem(ParamId, index);
    {
        // Both combos have slots that would recompute the enabled states from a half-filled
        // editor, and the password switch may also bring up a message. One update at the end
        // replaces them.
        const QSignalBlocker a(m_pEnabled);
        const QSignalBlocker b(m_pPasswordUse);
        // Any value other than 0 shows as on, so 0x7F selects entry 1.
        m_pEnabled->setCurrentIndex(r.u8(Enabled) ? 1 : 0);
        m_pPasswordUse->setCurrentIndex(r.u8(PasswordUse) ? 1 : 0);
    }
    const QString text = password(r, longPasswords());
    m_pPassword->setText(text);
    m_pConfirm->setText(text);
    // setText does not emit textEdited, so clearing the flag here means that only typing after
    // this point sets it.
    m_passwordTyped = false;
    m_pUserName->setText(name(r));
    // A password entered for one account must not count for the next.
    m_pCurrentPassword->clear();
    const quint32 rights = r.u32(Rights);
    for (int bit = 0; bit < 9; ++bit)
        m_pRights[bit]->setChecked(rights & (1u << bit));
    m_pPreviewRight->setChecked(r.u8(rightOffset(Preview)) != 0);
    for (Channel c : {Preview, Playback, Backup, Ptz}) {
        m_pChannel[c]->setChecked(r.u8(rightOffset(c)) != 0);
        quint32 words[MaskWords];
        UserRecord::mask(r, c, words);
        // Up to 32 channels fit into the first word; beyond that the strip takes all eight.
        if (m_channelCount <= 32)
            m_pStrip[c]->setCheckedMask32(words[0]);
        else
            m_pStrip[c]->setCheckedMask(words);
    }
    // The first account on a list device cannot be disabled or lose rights from this page; its
    // name and password stay editable.
    m_firstRowLock = hasDeviceUserFlag() && m_pList->currentRow() == 0;
    updateControlStates();
}

void UsersPage::updateControlStates()
{
    // Everything is enabled first and then taken away by rule, so the result depends on the
    // present state alone and not on earlier calls. The order matters, since later lines overrule
    // earlier ones.
    m_pPasswordUse->setEnabled(true);
    m_pCurrentPassword->setEnabled(true);
    m_pPassword->setEnabled(true);
    m_pConfirm->setEnabled(true);
    for (int bit = 0; bit < 8; ++bit)
        m_pRights[bit]->setEnabled(true);
    for (Channel c : {Preview, Playback, Backup, Ptz})
        m_pChannel[c]->setEnabled(true);
    // With the password switched off there is nothing to type or confirm.
    if (m_pPasswordUse->currentIndex() == 0) {
        m_pPassword->setEnabled(false);
        m_pConfirm->setEnabled(false);
    } else {
        // With the password in use, the current one is asked for the main account alone.
        m_pCurrentPassword->setEnabled(m_pUserName->text() == mainAccountName());
    }
    // Comes after the rule above and overrules it: on devices without the user list the field is
    // open to whoever is logged in.
    if (!hasDeviceUserFlag())
        m_pCurrentPassword->setEnabled(true);
    // A strip can be used while the box above it is ticked; its marks stay as they are when it is
    // disabled.
    for (Channel c : {Preview, Playback, Backup, Ptz})
        m_pStrip[c]->setEnabled(m_pChannel[c]->isChecked());
    m_pEnabled->setEnabled(!m_firstRowLock);
    m_pRightsGroup->setEnabled(!m_firstRowLock);
    m_pChannelGroup->setEnabled(!m_firstRowLock);
}

bool UsersPage::nameTakenByOther(const QString &userName) const
{
    for (int row = 0; row < m_pList->count(); ++row) {
        // The account in the editor is skipped, or its own unchanged name would count as taken.
        // The comparison is exact, so "Admin" and "admin" are two names.
        if (row != m_shown && m_pList->item(row)->text() == userName)
            return true;
    }
    return false;
}

// Checks everything first and writes afterwards: each return of false comes before the record is
// touched, so a refused account stays as it was and the caller can keep it on screen.
bool UsersPage::storeShownAccount()
{
    if (m_shown < 0 || m_shown >= m_records.size())
        return false;
    const QString userName = m_pUserName->text();
    // Only a name the operator changed is checked: accounts a device holds without a name, or
    // under one name twice, go back as they came.
    if (inputChanged(m_pUserName) && (userName.isEmpty() || nameTakenByOther(userName))) {
        refuseInput(m_pUserName, getText(userName.isEmpty() ? 742 : 744));
        return false;
    }
    // Index 1 means the password is in use. The password checks below are skipped when it is off,
    // because the edits are disabled then.
    const int use = m_pPasswordUse->currentIndex();
    // A password that stopped at its limit is not what was typed: two cut to the same
    // characters do not agree.
    for (LineEdit *edit : {m_pPassword, m_pConfirm}) {
        if (use == 1 && TypedText::wasCut(edit)) {
            refuseInput(edit, getText(PasswordCutTextId).arg(TypedText::charLimit(edit)));
            return false;
        }
    }
    if (use == 1 && m_pPassword->text() != m_pConfirm->text()) {
        toast(getText(656));
        return false;
    }
    if (nvrOutsideEditions()) {
        // Switching the main account's password use on or off requires the password of the present
        // login; the switch is compared with its state as received.
        if (userName == mainAccountName() && use != m_firstPasswordUse
            && m_pCurrentPassword->text() != loginPassword()) {
            toast(getText(1789));
            return false;
        }
        // An account received with an empty password can be saved as it is. The refusal applies
        // when the password or its switch changed, the new one is empty and the first account had
        // one.
        const bool passwordChanged = m_passwordTyped || inputChanged(m_pPasswordUse);
        if (passwordChanged && use == 1 && m_pPassword->text().isEmpty()
            && !m_firstPassword.isEmpty()) {
            toast(getText(788));
            return false;
        }
        if (userName != mainAccountName())
            m_pCurrentPassword->setEnabled(false);
    }
    // From here on the record is changed and nothing fails any more.
    ByteRecord &r = m_records[m_shown];
    r.setU8(Enabled, quint8(m_pEnabled->currentIndex()));
    r.setU8(PasswordUse, quint8(use));
    setName(r, userName);
    // An untouched password keeps its bytes in the record, including characters the edit may have
    // cut from view. Both fields are written, so password and confirmation stay equal.
    if (m_passwordTyped) {
        const bool longForm = longPasswords();
        setPassword(r, longForm, false, m_pPassword->text());
        setPassword(r, longForm, true, m_pConfirm->text());
    }
    // Bits past the nine the page shows go back as the device sent them.
    quint32 rights = r.u32(Rights) & ~0x1FFu;
    // The lower nine bits were cleared above and are set again from the boxes, hidden ones
    // included: bits 0 and 4 alone add 0x11.
    for (int bit = 0; bit < 9; ++bit) {
        if (m_pRights[bit]->isChecked())
            rights |= 1u << bit;
    }
    r.setU32(Rights, rights);
    const bool camera = m_deviceType == 4;
    // Both preview boxes stand for the same byte, and the one on screen decides.
    r.setU8(rightOffset(Preview),
            (camera ? m_pPreviewRight : m_pChannel[Preview])->isChecked() ? 1 : 0);
    for (Channel c : {Playback, Backup, Ptz})
        r.setU8(rightOffset(c), m_pChannel[c]->isChecked() ? 1 : 0);
    for (Channel c : {Preview, Playback, Backup, Ptz}) {
        // The strips show the device's channels; their words count as changed when they did.
        quint32 before[MaskWords], after[MaskWords];
        // The mask is read before and after the write because setMask keeps bits beyond the
        // channel count; comparing the stored words reports real changes only.
        UserRecord::mask(r, c, before);
        UserRecord::setMask(r, c, m_pStrip[c]->checkedMask(), m_channelCount);
        UserRecord::mask(r, c, after);
        for (int k = 0; k < MaskWords; ++k) {
            // Marked word by word, so a change in channel 33 reports the second word and leaves
            // the other seven alone.
            if (before[k] != after[k])
                edits().markEdited(ParamId, m_shown, {UserRecord::maskOffset(c, k), 4});
        }
    }
    return true;
}

// Table mode has no account list, so the record is found by the login name; the first match takes
// the change and ends the search.
bool UsersPage::storeLoginPassword()
{
    for (ByteRecord &r : m_records) {
        if (name(r) != loginUser())
            continue;
        // As in storeShownAccount, a password nobody typed stays as received, while the switch
        // below is written in either case.
        if (m_passwordTyped) {
            const bool longForm = longPasswords();
            setPassword(r, longForm, false, m_pPassword->text());
            setPassword(r, longForm, true, m_pConfirm->text());
        }
        r.setU8(PasswordUse, quint8(m_pPasswordUse->currentIndex()));
        return true;
    }
    // No record carries the login name: there is nothing to change it in. Nothing changed
    // goes back as read; a changed password is refused, saying why.
    if (!m_passwordTyped && !inputChanged(m_pPasswordUse))
        return true;
    refuseInput(m_pPassword, loginUser() + QLatin1Char(' ') + getText(1188));
    return false;
}

int UsersPage::setParam()
{
    // With no accounts read there is nothing to send back.
    if (m_records.isEmpty())
        return 1;
    bool stored = true;
    // Each mode has its own way of taking over the edits. A device in table mode other than type 3
    // has no editable fields, so its records go out as read.
    if (m_deviceType == 3 && !hasDeviceUserFlag())
        stored = storeLoginPassword();
    else if (m_listMode)
        stored = storeShownAccount();
    if (!stored)
        return 1;
    // Each account's record as read, with the fields changed on it.
    QByteArray items;
    for (const ByteRecord &r : std::as_const(m_records)) {
        // The records are packed without gaps and addressed by multiples of Size, so one of
        // another length would shift all that follow; the third record starts at byte 544.
        if (r.size() != Size)
            return 1;
        items += r.bytes();
    }
    const int result = sendEdits(ParamId, nullptr, items.data(), Size, int(m_records.size()));
    // After success the records are taken from the buffer that was handed to sendEdits, so a
    // further save builds on what it holds then. After a failure they keep the edits.
    if (result == 0) {
        for (int k = 0; k < m_records.size(); ++k)
            m_records[k] = ByteRecord::fromBytes(items.mid(k * Size, Size));
    }
    return result;
}

QLineEdit *UsersPage::userNameField() const
{
    return m_pUserName;
}

QComboBox *UsersPage::passwordSwitch() const
{
    return m_pPasswordUse;
}

QLineEdit *UsersPage::newPasswordField() const
{
    return m_pPassword;
}

QLineEdit *UsersPage::confirmationField() const
{
    return m_pConfirm;
}

QLineEdit *UsersPage::oldPasswordField() const
{
    return m_pCurrentPassword;
}

int UsersPage::filledPasswordSwitch() const
{
    // The stored value of the account on screen, not the combo's state; without a valid account
    // the first record's value is used.
    if (m_shown >= 0 && m_shown < m_records.size())
        return m_records.at(m_shown).u8(PasswordUse);
    return m_firstPasswordUse;
}

bool UsersPage::passwordEdited() const
{
    // The switch counts as part of the password: turning it on or off reports an edit even when
    // neither text changed.
    for (const QWidget *input : {static_cast<QWidget *>(m_pPassword),
                                 static_cast<QWidget *>(m_pConfirm),
                                 static_cast<QWidget *>(m_pPasswordUse)}) {
        if (!edits().showsAsRead(input))
            return true;
    }
    return false;
}

int UsersPage::firstRecordPasswordByte() const
{
    return m_firstPasswordUse;
}

// Decides whether the operator may leave the account on screen. What has to match depends on what
// was edited; when name, state or password use changed, a separate prompt asks for the first
// account's password.
bool UsersPage::verifyCurrentPassword()
{
    // The first account was received without a password in use, so there is nothing to prove.
    if (m_firstPasswordUse == 0)
        return true;
    // The record still holds the values from before this edit, because the selection slot calls
    // here ahead of storeShownAccount.
    if (m_shown >= 0 && m_shown < m_records.size()) {
        const ByteRecord &r = m_records.at(m_shown);
        // A byte the lists show as another entry (0x7F) is unchanged while its input shows
        // what it showed as read.
        const bool unchanged = (m_pEnabled->currentIndex() == r.u8(Enabled)
                                || edits().showsAsRead(m_pEnabled))
            && (m_pPasswordUse->currentIndex() == r.u8(PasswordUse)
                || edits().showsAsRead(m_pPasswordUse))
            && (m_pUserName->text() == name(r) || edits().showsAsRead(m_pUserName));
        if (unchanged) {
            // The received password, untouched (the edit may show it cut to its limit).
            if (!m_passwordTyped)
                return true;
            // When only the password was typed, the typed text itself serves as proof: for the
            // main account it must equal the first account's password.
            if (m_pUserName->text() == mainAccountName())
                return m_pPassword->text() == m_firstPassword;
            // Other accounts are compared with their own record. Both forms are tried, so this
            // does not depend on which one the device uses.
            return m_pPassword->text() == password(r, false)
                || m_pPassword->text() == password(r, true);
        }
    }
    QString entered;
    // Cancelling the prompt refuses without a message; a wrong entry is explained below.
    if (!CheckCurrentPassword::ask(this, &entered))
        return false;
    // Compared with the password as received by the last query, so a new one waiting to be saved
    // does not count yet.
    if (entered == m_firstPassword)
        return true;
    toast(QString::fromLatin1(kWrongPassword));
    return false;
}

// ---- slots

void UsersPage::OnCbnSelchangeComboUse()
{
    updateControlStates();
}

void UsersPage::OnCbnSelchangeComboUsepsw()
{
    // The message is limited to a full list with the main account in the editor, and appears while
    // the switch differs from the stored value; switching back brings none.
    if (nvrOutsideEditions() && m_accepted == ListLimit) {
        const int row = m_pList->currentRow();
        if (row >= 0 && row < m_records.size()
            && m_pPasswordUse->currentIndex() != m_records.at(row).u8(PasswordUse)
            && m_pUserName->text() == mainAccountName())
            toast(getText(1828));
    }
    updateControlStates();
}

void UsersPage::OnBnClickedCheckRecback()
{
    // Ticking a channel right opens its strip and unticking closes it; the other three box slots
    // do the same.
    updateControlStates();
}

void UsersPage::OnBnClickedCheckBackup()
{
    updateControlStates();
}

void UsersPage::OnBnClickedCheckPtz()
{
    updateControlStates();
}

void UsersPage::OnBnClickedCheckPview()
{
    updateControlStates();
}

void UsersPage::OnLbnSelchangeListUser()
{
    const int row = m_pList->currentRow();
    // Covers an emptied list, which reports row -1, and a move back to the account already in the
    // editor.
    if (row < 0 || row == m_shown)
        return;
    // The list has already moved when this slot runs, so a refusal has to move it back. Signals
    // are blocked so that this does not start the slot again.
    const auto back = [this] {
        const QSignalBlocker blocker(m_pList);
        m_pList->setCurrentRow(m_shown);
    };
    // These two editions ask for proof before an account is left; it comes first, so nothing is
    // stored when it fails.
    if ((stellwick() || customised()) && !verifyCurrentPassword()) {
        back();
        return;
    }
    // The account being left is stored before the editor is refilled, or its edits would be lost.
    // A refused input keeps the operator on it.
    if (!storeShownAccount()) {
        back();
        return;
    }
    // Changed after the store and before the refill: storeShownAccount writes to the record at
    // m_shown, which until here has to be the old one.
    m_shown = row;
    showAccount(row);
}

void UsersPage::OnEnKillfocusEditUsername()
{
    if (!m_listMode || m_shown < 0 || m_shown >= m_records.size())
        return;
    const QString text = m_pUserName->text();
    int message = 0;
    // An empty name gives 742, one such as "--" gives 743, and a name another row carries gives
    // 744.
    if (!containsWordCharacter(text))
        message = text.isEmpty() ? 742 : 743;
    else if (nameTakenByOther(text))
        message = 744;
    if (message == 0)
        return;
    const int answer = PageQuestion::ask(1631, getText(message), this);
    // The stored name comes back whatever the answer was; answer 0 also puts the cursor in the
    // field for another try.
    m_pUserName->setText(name(m_records.at(m_shown)));
    if (answer == 0)
        m_pUserName->setFocus();
}
