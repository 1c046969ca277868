#include "CheckBox.h"
#include "ComboBox.h"
#include "LineEdit.h"
#include "DragPushButton.h"
#include "RecScheduleBox.h"
#include "ConfigPageFixture.h"
#include "SystemPagesTestEnv.h"
#include "UserRecord.h"
#include "UsersPage.h"

#include <QGroupBox>
#include <QListWidget>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

using namespace ConfigTestEnv;
using ConfigPageFixture::u32;
using namespace SystemPagesTestEnv;
using ConfigPageFixture::u32;

namespace {

const QString kList = QStringLiteral("Users DVR 40");
const QString kLong = QStringLiteral("Users DVR long");
const QString kTable = QStringLiteral("Users DVR table");
const QString kFilled = QStringLiteral("Users DVR filled");

QByteArray userRecordOf(const QByteArray &set, int k)
{
    return set.mid(k * 272, 272);
}

} // namespace

// The device users page in the remote configuration dialog, over the simulated fleet.
class tst_UsersPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { m_fixture.stop(); }
    void init();
    void cleanup();

    void nineAccountsListSevenSendAll();
    void channelRightsBeyond32();
    void passwordForms();
    void tableModeListsNamedAccounts();
    void userNameCheck_data();
    void userNameCheck();
    void guardRefusesWrongPassword();
    void guardTakesLongPassword();
    void nameTypedOverDelBytesIsSent();
    void plainSaveOfFilledRecordsAsksNothing();
    void accountsWithoutNameSaveAsRead_data();
    void accountsWithoutNameSaveAsRead();
    void emptiedNameIsRefusedSayingWhy();
    void failedSaveKeepsPasswordsTheGuardCleared_data();
    void failedSaveKeepsPasswordsTheGuardCleared();

private:
    UsersPage *open(const QString &device);

    ConfigPageFixture::Fixture m_fixture;
};

void tst_UsersPage::initTestCase()
{
    KVSimDevice list = fleetDevice(KVSimDevice::Dvr16, kList, 7501);
    list.info.changePassword = 1;
    list.info.channelCount = 40;
    list.setChannelCount(40);
    QList<QPair<QByteArray, QByteArray>> accounts = {{"admin", "admin123"},
                                                     {"user1", "abcdefgh"}};
    for (int k = 2; k < 9; ++k)
        accounts.append({"user" + QByteArray::number(k), "pw" + QByteArray::number(k)});
    list.setAccounts(accounts);

    KVSimDevice longForm = fleetDevice(KVSimDevice::Dvr4, kLong, 7502);
    longForm.info.changePassword = 1;
    longForm.info.flags228 |= 0x08;
    longForm.setAccounts({{"admin", "admin123"}, {"user1", "a-long-password-of-20"}});

    KVSimDevice table = fleetDevice(KVSimDevice::Dvr4, kTable, 7503);
    table.setAccounts({{"admin", "admin123"}, {"", ""}, {"user7", "x"}, {"guest", "g"}});

    KVSimDevice filled = fleetDevice(KVSimDevice::Dvr16, kFilled, 7504);
    filled.info.changePassword = 1;
    filled.info.flags231 |= 0x40;
    filled.setChannelCount(8);

    QVERIFY(m_fixture.start({list, longForm, table, filled}));
}

void tst_UsersPage::init()
{
    setEdition(QStringLiteral("tarvelon"));
    m_fixture.reset();
}

void tst_UsersPage::cleanup()
{
    m_fixture.dialog.reset();
    closeToasts();
}

UsersPage *tst_UsersPage::open(const QString &device)
{
    return m_fixture.openListedPage<UsersPage>(device);
}

void tst_UsersPage::nineAccountsListSevenSendAll()
{
    const QByteArray before = KVSimFleet::instance()->device(kList).currentImage(505).items.at(8);
    UsersPage *page = open(kList);
    QVERIFY(page);
    QVERIFY(page->listMode());
    QCOMPARE(page->userList()->count(), 7);
    QCOMPARE(page->userList()->currentRow(), 0);
    QCOMPARE(page->userNameEdit()->text(), QStringLiteral("admin"));
    QCOMPARE(page->records().size(), 9);
    // The first row is the device's own account: its rights cannot be taken away here.
    QVERIFY(!page->enabledCombo()->isEnabled());
    QVERIFY(!page->rightsGroup()->isEnabled());
    QVERIFY(page->userNameEdit()->isEnabled());

    m_fixture.frame()->paramSetSlot();
    const QByteArray set = KVSimFleet::instance()->lastSet(kList, 505);
    QCOMPARE(set.size(), 9 * 272);
    QCOMPARE(userRecordOf(set, 8), before);
}

void tst_UsersPage::channelRightsBeyond32()
{
    // Preview of channel 33 and of channel 43, which the device does not have.
    QVERIFY(KVSimFleet::instance()->editDevice(kList, [](KVSimDevice &d) {
        QByteArray &r = d.currentImage(505).items[0];
        qToLittleEndian<quint32>(0x401u, r.data() + 144);
    }));
    UsersPage *page = open(kList);
    QVERIFY(page);
    RecScheduleBox *preview = page->channelStrip(UserRecord::Preview);
    QCOMPARE(preview->buttonCount(), 40);
    QVERIFY(preview->button(32)->isChecked());
    QVERIFY(!preview->button(33)->isChecked());

    const QByteArray read = KVSimFleet::instance()->device(kList).currentImage(505).items[0];
    m_fixture.frame()->paramSetSlot();
    const QByteArray first = userRecordOf(KVSimFleet::instance()->lastSet(kList, 505), 0);
    QCOMPARE(u32(first, 144), 0x401u); // the bit of channel 43 goes back as the device sent it
    // Channels 33-40 from the strips; the bits of 41-64, which the device does not have, as
    // it sent them (all set).
    for (int offset : {176, 208, 240})
        QCOMPARE(u32(first, offset), 0xFFFFFFFFu);
    for (int base : {144, 176, 208, 240}) {
        for (int k = 1; k < 7; ++k)
            QCOMPARE(u32(first, base + 4 * k), u32(read, base + 4 * k));
    }
}

void tst_UsersPage::passwordForms()
{
    {
        // Short form: a full 8-byte field has no terminator and still reads whole.
        UsersPage *page = open(kList);
        QVERIFY(page);
        QCOMPARE(page->firstPassword(), QStringLiteral("admin123"));
        QCOMPARE(page->passwordLimit(), 8);
        page->userList()->setCurrentRow(1);
        QCOMPARE(page->userNameEdit()->text(), QStringLiteral("user1"));
        QCOMPARE(page->passwordEdit()->text(), QStringLiteral("abcdefgh"));
        page->passwordEdit()->clear();
        page->confirmEdit()->clear();
        QTest::keyClicks(page->passwordEdit(), QStringLiteral("hgfedcba"));
        QTest::keyClicks(page->confirmEdit(), QStringLiteral("hgfedcba"));
        m_fixture.frame()->paramSetSlot();
        const QByteArray r = userRecordOf(KVSimFleet::instance()->lastSet(kList, 505), 1);
        QCOMPARE(r.mid(8, 8), QByteArray("hgfedcba"));
        QCOMPARE(r.mid(16, 8), QByteArray("hgfedcba"));
        QCOMPARE(r.mid(24, 9), QByteArray("user1\0\0\0\0", 9));
    }
    {
        // Long form: typed passwords are zero-filled in both 32-byte fields; one the operator
        // did not touch goes back whole although the edit holds fewer characters.
        UsersPage *page = open(kLong);
        QVERIFY(page);
        QCOMPARE(page->passwordLimit(), 6);
        page->userList()->setCurrentRow(1);
        QCOMPARE(page->userList()->currentRow(), 1);
        m_fixture.frame()->paramSetSlot();
        QByteArray r = userRecordOf(KVSimFleet::instance()->lastSet(kLong, 505), 1);
        QCOMPARE(r.mid(80, 21), QByteArray("a-long-password-of-20"));

        page->passwordEdit()->clear();
        page->confirmEdit()->clear();
        // Six characters: the frame's save guard refuses shorter ones.
        QTest::keyClicks(page->passwordEdit(), QStringLiteral("abcdef"));
        QTest::keyClicks(page->confirmEdit(), QStringLiteral("abcdef"));
        m_fixture.frame()->paramSetSlot();
        r = userRecordOf(KVSimFleet::instance()->lastSet(kLong, 505), 1);
        QByteArray expected("abcdef");
        expected.resize(32, '\0');
        QCOMPARE(r.mid(80, 32), expected);
        QCOMPARE(r.mid(112, 32), expected);
    }
}

void tst_UsersPage::tableModeListsNamedAccounts()
{
    UsersPage *page = open(kTable);
    QVERIFY(page);
    QVERIFY(!page->listMode());
    QTableWidget *table = page->userTable();
    QVERIFY(table);
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("admin"));
    QCOMPARE(table->item(1, 0)->text(), QStringLiteral("2"));
    QCOMPARE(table->item(1, 1)->text(), QStringLiteral("guest"));
    QCOMPARE(table->item(1, 2)->text(), QStringLiteral("t1494"));
    m_fixture.frame()->paramSetSlot();
    QCOMPARE(KVSimFleet::instance()->lastSet(kTable, 505).size(), 4 * 272);
}

void tst_UsersPage::userNameCheck_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << QString() << QStringLiteral("t742");
    QTest::newRow("punctuation") << QStringLiteral("!!!") << QStringLiteral("t743");
    QTest::newRow("another account's") << QStringLiteral("user2") << QStringLiteral("t744");
}

void tst_UsersPage::userNameCheck()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    UsersPage *page = open(kList);
    QVERIFY(page);
    page->userNameEdit()->setText(name);
    emit page->userNameEdit()->editingFinished();
    QCOMPARE(m_fixture.questions.size(), 1);
    QCOMPARE(m_fixture.questions.at(0).titleId, 1631);
    QCOMPARE(m_fixture.questions.at(0).message, message);
    QCOMPARE(page->userNameEdit()->text(), QStringLiteral("admin"));
}

void tst_UsersPage::guardRefusesWrongPassword()
{
    setEdition(QStringLiteral("Stellwick"));
    UsersPage *page = open(kList);
    QVERIFY(page);
    page->passwordUseCombo()->setCurrentIndex(0);
    KVSimFleet::instance()->clearJournal();
    onNextModal([](QWidget *dialog) {
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit"));
        auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("m_pBtnOK"));
        QVERIFY(edit && ok);
        edit->setText(QStringLiteral("wrong"));
        ok->click();
    });
    m_fixture.frame()->paramSetSlot();
    QCOMPARE(callCount(QStringLiteral("SetParam")), 0);
    QVERIFY(m_fixture.toasts.contains(QStringLiteral(
        "There was an error with your current password. Please re-enter your password.")));

    // The right password lets the save through.
    onNextModal([](QWidget *dialog) {
        dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit"))
            ->setText(QStringLiteral("admin123"));
        dialog->findChild<QPushButton *>(QStringLiteral("m_pBtnOK"))->click();
    });
    m_fixture.frame()->paramSetSlot();
    QCOMPARE(callCount(QStringLiteral("SetParam")), 1);
}

// A device that keeps passwords of up to 32 characters: its main account's correct password,
// longer than 8 characters, lets the save through (the field once cut it to 8 and refused it).
void tst_UsersPage::guardTakesLongPassword()
{
    setEdition(QStringLiteral("Stellwick"));
    const QString longPassword = QStringLiteral("main-account-password-of-31-chr");
    QVERIFY(KVSimFleet::instance()->editDevice(kLong, [&](KVSimDevice &d) {
        d.setAccounts({{"admin", longPassword.toLatin1()}, {"user1", "a-long-password-of-20"}});
    }));
    UsersPage *page = open(kLong);
    QVERIFY(page);
    QCOMPARE(page->firstPassword(), longPassword);
    page->passwordUseCombo()->setCurrentIndex(0);
    KVSimFleet::instance()->clearJournal();
    onNextModal([&](QWidget *dialog) {
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit"));
        QVERIFY(edit);
        QTest::keyClicks(edit, longPassword);
        dialog->findChild<QPushButton *>(QStringLiteral("m_pBtnOK"))->click();
    });
    m_fixture.frame()->paramSetSlot();
    QVERIFY(!m_fixture.toasts.contains(QStringLiteral(
        "There was an error with your current password. Please re-enter your password.")));
    QCOMPARE(callCount(QStringLiteral("SetParam")), 1);
}

// Every account record filled with DEL bytes (0x7F), as a device may hold them: the name the
// operator types goes out whole, and every other byte as the device sent it.
void tst_UsersPage::nameTypedOverDelBytesIsSent()
{
    QVERIFY(KVSimFleet::instance()->editDevice(kFilled, [](KVSimDevice &d) {
        for (QByteArray &item : d.currentImage(505).items)
            item.fill(char(0x7F));
    }));
    const QByteArray read = KVSimFleet::instance()->device(kFilled).currentImage(505).items.at(0);
    UsersPage *page = open(kFilled);
    QVERIFY(page);
    QVERIFY(page->listMode());
    typeInto(page->userNameEdit(), QStringLiteral("zq7zq7"));
    emit page->userNameEdit()->editingFinished();
    KVSimFleet::instance()->clearJournal();
    m_fixture.frame()->paramSetSlot();
    QCOMPARE(m_fixture.questionTexts(), QStringList());
    QCOMPARE(callCount(QStringLiteral("SetParam")), 1);
    QByteArray expected = read;
    expected.replace(UserRecord::NameOffset, UserRecord::NameWidth,
                     QByteArray("zq7zq7\0\0\0", UserRecord::NameWidth));
    QCOMPARE(KVSimFleet::instance()->device(kFilled).currentImage(505).items.at(0), expected);
}

// The same records in an edition that asks for the current password before a changed account
// is saved: a Save without an edit asks nothing (bytes the lists show as other entries are
// not changes) and gives every record back as read.
void tst_UsersPage::plainSaveOfFilledRecordsAsksNothing()
{
    setEdition(QStringLiteral("Stellwick"));
    QVERIFY(KVSimFleet::instance()->editDevice(kFilled, [](KVSimDevice &d) {
        for (QByteArray &item : d.currentImage(505).items)
            item.fill(char(0x7F));
    }));
    const QList<QByteArray> read =
        KVSimFleet::instance()->device(kFilled).currentImage(505).items;
    UsersPage *page = open(kFilled);
    QVERIFY(page);
    // A dialog that comes up is closed, and counted.
    int dialogs = 0;
    QTimer watch;
    watch.setInterval(5);
    connect(&watch, &QTimer::timeout, &watch, [&dialogs] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && modal->isVisible()) {
            ++dialogs;
            modal->close();
        }
    });
    watch.start();
    KVSimFleet::instance()->clearJournal();
    m_fixture.frame()->paramSetSlot();
    watch.stop();
    QCOMPARE(dialogs, 0);
    QCOMPARE(m_fixture.questionTexts(), QStringList());
    QCOMPARE(callCount(QStringLiteral("SetParam")), 1);
    QCOMPARE(KVSimFleet::instance()->device(kFilled).currentImage(505).items, read);
}

// Accounts the device holds without a login name (records of zeros, of 0xC1): a plain Save,
// or a Save of another field, gives them back as read; a name the operator empties is refused,
// and the status line says why.
void tst_UsersPage::accountsWithoutNameSaveAsRead_data()
{
    QTest::addColumn<char>("fill");
    QTest::newRow("zeros") << char(0);
    QTest::newRow("c1") << char(0xC1);
}

void tst_UsersPage::accountsWithoutNameSaveAsRead()
{
    QFETCH(char, fill);
    KVSimFleet *fleet = KVSimFleet::instance();
    QVERIFY(fleet->editDevice(kFilled, [fill](KVSimDevice &d) {
        for (QByteArray &item : d.currentImage(505).items) {
            item.fill(fill);
            // No login name: the name field starts with its terminator.
            item[UserRecord::NameOffset] = '\0';
        }
    }));
    const QList<QByteArray> read = fleet->device(kFilled).currentImage(505).items;
    UsersPage *page = open(kFilled);
    QVERIFY(page);
    QVERIFY(page->listMode());
    QCOMPARE(page->userNameEdit()->text(), QString());
    RemoteSetWidget *frame = m_fixture.frame();
    fleet->clearJournal();
    frame->paramSetSlot();
    QCOMPARE(callCount(QStringLiteral("SetParam")), 1);
    QCOMPARE(fleet->device(kFilled).currentImage(505).items, read);
    // A name emptied, then given back as it was read, is no edit either.
    typeInto(page->userNameEdit(), QStringLiteral("zq7"));
    typeInto(page->userNameEdit(), QString());
    fleet->clearJournal();
    frame->paramSetSlot();
    QCOMPARE(callCount(QStringLiteral("SetParam")), 1);
    QCOMPARE(fleet->device(kFilled).currentImage(505).items, read);
    QVERIFY(fleet->editDevice(kFilled, [](KVSimDevice &d) { d.resetParameter(505); }));
}

// A name the operator takes away is refused, and the status line says why.
void tst_UsersPage::emptiedNameIsRefusedSayingWhy()
{
    UsersPage *page = open(kList);
    QVERIFY(page);
    QCOMPARE(page->userNameEdit()->text(), QStringLiteral("admin"));
    typeInto(page->userNameEdit(), QString());
    KVSimFleet::instance()->clearJournal();
    m_fixture.frame()->paramSetSlot();
    QCOMPARE(callCount(QStringLiteral("SetParam")), 0);
    QCOMPARE(m_fixture.frame()->statusText(), QStringLiteral("t742"));
    QVERIFY(m_fixture.frame()->saveButton()->isEnabled());
}

// The operator switches the account's password off: the Save's guard clears the password
// fields as it proceeds. The device refuses the Save: the fields show the password again,
// Save stays on, and the next Save sends what the first one tried to send. Save all runs the
// same guard first.
void tst_UsersPage::failedSaveKeepsPasswordsTheGuardCleared_data()
{
    QTest::addColumn<bool>("all");
    QTest::newRow("Save") << false;
    QTest::newRow("Save all") << true;
}

void tst_UsersPage::failedSaveKeepsPasswordsTheGuardCleared()
{
    QFETCH(bool, all);
    KVSimFleet *fleet = KVSimFleet::instance();
    UsersPage *page = open(kList);
    QVERIFY(page);
    QCOMPARE(page->passwordUseCombo()->currentIndex(), 1);
    const QString password = page->passwordEdit()->text();
    QVERIFY(!password.isEmpty());
    pickEntry(page->passwordUseCombo(), 0);
    QCoreApplication::processEvents();
    fleet->failOperation(QStringLiteral("SetParam"), KV_ERR_OFFLINE, kList);
    if (all)
        m_fixture.frame()->allParamSetSlot();
    else
        m_fixture.frame()->paramSetSlot();
    QCoreApplication::processEvents();
    QCOMPARE(page->passwordEdit()->text(), password);
    QCOMPARE(page->confirmEdit()->text(), password);
    QVERIFY(RemoteConfig::pageModified(UsersPage::CatalogueIndex));
    QCOMPARE(page->passwordUseCombo()->currentIndex(), 0);
    QVERIFY(m_fixture.frame()->saveButton()->isEnabled());
    fleet->clearFaults();
    fleet->clearJournal();
    m_fixture.frame()->paramSetSlot();
    QCOMPARE(callCount(QStringLiteral("SetParam")), 1);
    QCOMPARE(int(fleet->device(kList).currentImage(UsersPage::ParamId).items.value(0)
                     .at(UserRecord::PasswordUse)), 0);
    QVERIFY(fleet->editDevice(kList, [](KVSimDevice &d) { d.resetParameter(505); }));
}

int main(int argc, char **argv)
{
    prepareHome(QStringLiteral("vexacfgusers"));
    QApplication app(argc, argv);
    tst_UsersPage tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_userspage.moc"
