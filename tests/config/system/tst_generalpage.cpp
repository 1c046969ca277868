#include "ComboBox.h"
#include "ConfigTestEnv.h"
#include "DateEdit.h"
#include "GeneralPage.h"
#include "GroupBox.h"
#include "KVActionHooks.h"
#include "Model_ServiceLocator.h"
#include "PageQuestion.h"
#include "RemoteConfigDialogBase.h"
#include "RemoteConfigPages.h"
#include "RemoteConfigSetup.h"
#include "RemoteSetWidget.h"
#include "TimeEdit.h"

#include <QtTest>

#include <memory>

using namespace ConfigTestEnv;

namespace {

const QString kDvr = QStringLiteral("Net DVR 16");
const QString kNvr = QStringLiteral("Campus NVR 32");

quint32 u32At(const QByteArray &b, int at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

} // namespace

// The general page in the remote configuration dialog over the simulated fleet, registered
// and opened the way the running client does it.
class tst_GeneralPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void layoutBySizeWord_data();
    void layoutBySizeWord();
    void nvrFormatsLiveInTail();
    void dateRuleAcrossYearIsRefused();
    void clockRollsOverMidnight();
    void defaultsCountAsEdit();

private:
    GeneralPage *openPage(const QString &device);
    void setHeader(const QString &device, const QByteArray &header);

    std::unique_ptr<RemoteConfigPages> m_pages;
    QMap<QString, KVDevice *> m_devices;
    std::unique_ptr<RemoteConfigDialogBase> m_dialog;
    QList<QPair<int, QString>> m_questions;
    int m_answer = 0;
};

void tst_GeneralPage::initTestCase()
{
    QVERIFY(freshDatabase());
    setEdition(QStringLiteral("tarvelon"));
    m_pages.reset(new RemoteConfigPages);
    Model_ServiceLocator::setRemoteConfigPages(m_pages.get());
    RemoteConfigSetup::registerPages(m_pages.get());
    RemoteConfigSetup::installOpener(m_pages.get());
    PageQuestion::setHandler([this](int titleId, const QString &message) {
        m_questions.append({titleId, message});
        return m_answer;
    });
    KVSimFleet *fleet = KVSimFleet::instance();
    QKVAdapterRelease();
    fleet->clearDevices();
    fleet->addDevice(fleetDevice(KVSimDevice::Dvr16, kDvr, 7411));
    fleet->addDevice(fleetDevice(KVSimDevice::Nvr32, kNvr, 7412));
    fleet->resetControls();
    fleet->setLoginDelay(1);
    fleet->setReplyDelay(1);
    QKVAdapterInit();
    for (const QString &name : {kDvr, kNvr}) {
        KVDevice *device = loginDevice(fleet->device(name));
        QVERIFY2(device, qPrintable(name));
        m_devices.insert(name, device);
    }
}

void tst_GeneralPage::cleanupTestCase()
{
    PageQuestion::setHandler(nullptr);
    KVActionHooks::reset();
    QKVAdapterRelease();
    qDeleteAll(m_devices);
    Model_ServiceLocator::setRemoteConfigPages(nullptr);
    m_pages.reset();
    SqlConnection::closeThreadConnection();
}

void tst_GeneralPage::init()
{
    KVSimFleet::instance()->clearFaults();
    KVSimFleet::instance()->clearJournal();
    m_questions.clear();
    m_answer = 0;
}

void tst_GeneralPage::cleanup()
{
    m_dialog.reset();
}

GeneralPage *tst_GeneralPage::openPage(const QString &device)
{
    m_dialog.reset(new RemoteConfigDialogBase(m_devices.value(device)));
    m_dialog->show();
    RemoteSetWidget *frame = m_dialog->frame();
    if (!frame->isButtonListed(GeneralPage::CatalogueIndex))
        return nullptr;
    frame->pageButton(GeneralPage::CatalogueIndex)->click();
    return qobject_cast<GeneralPage *>(frame->page(GeneralPage::CatalogueIndex));
}

void tst_GeneralPage::setHeader(const QString &device, const QByteArray &header)
{
    QVERIFY(KVSimFleet::instance()->editDevice(device, [&header](KVSimDevice &d) {
        d.current[524].header = header;
    }));
}

void tst_GeneralPage::layoutBySizeWord_data()
{
    QTest::addColumn<int>("sizeWord");
    QTest::newRow("old") << 72;
    QTest::newRow("new") << 152;
    QTest::newRow("larger") << 200;
}

// The page answers in the layout the device spoke: the old one with its two block size words
// and its choice offsets, the new one with the device's size word kept; every byte the page
// does not own goes back as it came.
void tst_GeneralPage::layoutBySizeWord()
{
    QFETCH(int, sizeWord);
    const bool old = sizeWord == 72;
    const int size = old ? 72 : 152;
    QByteArray header(size, '\0');
    for (int k = 0; k < size; ++k)
        header[k] = char(0x80 | (k & 0x3F));
    qToLittleEndian<quint32>(quint32(sizeWord), header.data());
    qToLittleEndian<quint32>(old ? 0x4444u : 44u, header.data() + 4);
    qToLittleEndian<quint32>(old ? 0x1212u : 20u, header.data() + 48);
    // Plausible clock, formats, rule and network-time values.
    const char time[] = {char(26), 0, 6, 15, 10, 20, 30};
    header.replace(8, 7, QByteArray(time, 7));
    header[16] = 0;
    header[17] = 1;
    header[18] = 0;
    header[20] = 0;
    header[52] = 1;
    header[57] = 5;
    setHeader(kDvr, header);

    GeneralPage *page = openPage(kDvr);
    QVERIFY(page);
    QCOMPARE(page->record().oldLayout(), old);
    page->choice135Combo()->setCurrentIndex(3);
    page->choice154Combo()->setCurrentIndex(1);
    page->dateFormatCombo()->setCurrentIndex(2);
    m_dialog->frame()->paramSetSlot();
    const QByteArray sent = KVSimFleet::instance()->lastSet(kDvr, 524);
    QCOMPARE(sent.size(), size);
    QCOMPARE(u32At(sent, 0), quint32(sizeWord));
    QCOMPARE(u32At(sent, 4), 44u);
    QCOMPARE(u32At(sent, 48), old ? 12u : 20u);
    QCOMPARE(int(sent[4 + 13]), 2);                 // a recorder's date format: time block
    QCOMPARE(int(sent[old ? 66 : 74]), 3);
    QCOMPARE(int(sent[old ? 71 : 79]), 1);
    QByteArray expected = header;
    const QList<int> owned = old ? QList<int>{0, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 16, 17,
                                              18, 19, 20, 21, 22, 23, 24, 25, 26, 36, 37, 38,
                                              44, 45, 46, 48, 49, 50, 51, 52, 56, 57, 66, 71}
                                 : QList<int>{8, 9, 10, 11, 12, 13, 14, 16, 17, 18, 19, 20, 21,
                                              22, 23, 24, 25, 26, 36, 37, 38, 44, 45, 46, 52,
                                              56, 57, 74, 79, 80};
    for (int k = 0; k < size; ++k) {
        if (!owned.contains(k))
            QVERIFY2(sent[k] == expected[k], qPrintable(QString::number(k)));
    }
    QCOMPARE(int(sent[old ? 64 : 72]), int(expected[old ? 64 : 72]));
}

// An NVR keeps its clock formats beyond the time block.
void tst_GeneralPage::nvrFormatsLiveInTail()
{
    QByteArray header(152, '\0');
    qToLittleEndian<quint32>(152u, header.data());
    header[76] = 1;
    header[77] = 1;
    header[4 + 12] = 0;
    header[4 + 13] = 2;
    setHeader(kNvr, header);
    GeneralPage *page = openPage(kNvr);
    QVERIFY(page);
    QCOMPARE(page->dateFormatCombo()->currentIndex(), 1);
    QCOMPARE(page->timeFormatCombo()->currentIndex(), 1);
    QVERIFY(!page->meridiemEdit()->isHidden());
    page->timeFormatCombo()->setCurrentIndex(0);
    m_dialog->frame()->paramSetSlot();
    const QByteArray sent = KVSimFleet::instance()->lastSet(kNvr, 524);
    QCOMPARE(int(sent[77]), 0);
    QCOMPARE(int(sent[76]), 1);
    QCOMPARE(int(sent[4 + 13]), 2);
    QVERIFY(page->meridiemEdit()->isHidden());
}

void tst_GeneralPage::dateRuleAcrossYearIsRefused()
{
    GeneralPage *page = openPage(kDvr);
    QVERIFY(page);
    page->dstGroup()->setChecked(true);
    page->dstRuleCombo()->setCurrentIndex(1);
    QVERIFY(page->dateRuleGroup()->isEnabled());
    QVERIFY(!page->weekRuleGroup()->isEnabled());
    page->ruleDateEdit(false)->setDate(QDate(2026, 11, 1));
    page->ruleDateEdit(true)->setDate(QDate(2027, 3, 31));
    page->ruleTimeEdit(true, false)->setTime(QTime(2, 0));
    page->ruleTimeEdit(true, true)->setTime(QTime(2, 0));
    KVSimFleet::instance()->clearJournal();
    m_answer = -1;
    m_dialog->frame()->paramSetSlot();
    QCOMPARE(m_questions.size(), 1);
    QCOMPARE(m_questions.at(0).first, 1631);
    QCOMPARE(m_questions.at(0).second, QStringLiteral("t153"));
    QCOMPARE(callCount(QStringLiteral("SetParam")), 0);
    // Cancel puts the end on the start, which is then accepted.
    QCOMPARE(page->ruleDateEdit(true)->date(), QDate(2026, 11, 1));
    m_dialog->frame()->paramSetSlot();
    QCOMPARE(m_questions.size(), 1);
    QCOMPARE(callCount(QStringLiteral("SetParam")), 1);
    const QByteArray sent = KVSimFleet::instance()->lastSet(kDvr, 524);
    QCOMPARE(int(sent[4 + 16]), 1);
    QCOMPARE(int(sent[4 + 36]), 26);
    QCOMPARE(int(sent[4 + 37]), 11);
    QCOMPARE(int(sent[4 + 38]), 1);
}

// The shown clock runs on from the time read, over midnight into the next day.
void tst_GeneralPage::clockRollsOverMidnight()
{
    QVERIFY(KVSimFleet::instance()->editDevice(kDvr, [](KVSimDevice &d) {
        d.setClockFromFields(2026, 12, 14, 23, 59, 58);
    }));
    qint64 elapsedMs = 0;
    m_dialog.reset(new RemoteConfigDialogBase(m_devices.value(kDvr)));
    m_dialog->show();
    RemoteSetWidget *frame = m_dialog->frame();
    frame->pageButton(GeneralPage::CatalogueIndex)->click();
    auto *page = qobject_cast<GeneralPage *>(frame->page(GeneralPage::CatalogueIndex));
    QVERIFY(page);
    page->setElapsedSource([&elapsedMs] { return elapsedMs; });
    frame->brush();
    QCOMPARE(page->dateEdit()->date(), QDate(2026, 12, 14));
    const QTime read = page->timeEdit()->time();
    QVERIFY(read >= QTime(23, 59, 58));
    elapsedMs = 5000;
    page->timeAdd();
    QCOMPARE(page->dateEdit()->date(), QDate(2026, 12, 15));
    frame->paramSetSlot();
    const QByteArray sent = KVSimFleet::instance()->lastSet(kDvr, 524);
    QCOMPARE(qFromLittleEndian<qint16>(sent.constData() + 8), qint16(26));
    QCOMPARE(int(sent[10]), 12);
    QCOMPARE(int(sent[11]), 15);
    QCOMPARE(int(sent[12]), 0);
    QVERIFY(int(sent[14]) >= 3);
}

void tst_GeneralPage::defaultsCountAsEdit()
{
    GeneralPage *page = openPage(kDvr);
    QVERIFY(page);
    QVERIFY(!m_dialog->frame()->saveButton()->isEnabled());
    m_dialog->frame()->defaultParameter();
    QTRY_VERIFY(m_dialog->frame()->saveButton()->isEnabled());
    QCOMPARE(callCount(QStringLiteral("QueryDefaultParamEx"), QStringLiteral("param 524")), 1);
}

int main(int argc, char **argv)
{
    prepareHome(QStringLiteral("vexacfggeneral"));
    QApplication app(argc, argv);
    tst_GeneralPage tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_generalpage.moc"
