/*
 * Checks the mobile access, RTSP and system ID pages against a simulated recorder and, for RTSP, a
 * camera. A case plants bytes in the page's parameter image, opens the page through openPage,
 * types into it, and saves either with setParam or through the frame's paramSetSlot. What follows
 * is read from three places: the questions the fixture collected, the frame's status line, and the
 * bytes or call counts the fleet recorded. A recurring rule is that bytes the operator did not
 * edit go back as the device held them. The edition is shared by all cases, so cleanup puts it
 * back after each.
 */
#include "ComboBox.h"
#include "ConfigPageFixture.h"
#include "MobilePage.h"
#include "RTSPPage.h"
#include "SystemID.h"
#include "TypedText.h"

#include <QScopeGuard>
#include <QtTest>

using namespace ConfigTestEnv;

namespace {

const QString kNetCamera = QStringLiteral("Net Camera");

} // namespace

// The mobile access, RTSP and system ID pages in the remote configuration dialog, over the
// simulated fleet, registered the way the running client does it.
class tst_ServicePages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { m_fixture.stop(); }
    void init() { m_fixture.reset(); }
    void cleanup();

    void mobileLoadsAndSaves();
    void mobileRefusals_data();
    void mobileRefusals();
    void unEditedValuesAreNotRefused();
    void mobilePortFixedInCastrow();
    void systemId();
    void rtspEnableSwitchesRows();
    void rtspSave_data();
    void rtspSave();
    void rtspCameraHidesAccount();

private:
    template<class Page>
    Page *openPage(const QString &device);

    // The questions asked, as "t<title>: <message>".
    QStringList questions() const;

    ConfigPageFixture::Fixture m_fixture;
};

void tst_ServicePages::initTestCase()
{
    KVSimDevice dvr = fleetDevice(KVSimDevice::Dvr16, kNetDvr16, 7411);
    dvr.info.flags229 |= 0x20; // lists the system ID page
    QVERIFY(m_fixture.start({dvr, fleetDevice(KVSimDevice::IpCamera, kNetCamera, 7412)}));
}

// Qt Test runs this after a failed case too, so the edition set by mobilePortFixedInCastrow cannot
// leak into later cases. The dialog goes first, so no open page sees the edition change.
void tst_ServicePages::cleanup()
{
    m_fixture.dialog.reset();
    setEdition(QStringLiteral("tarvelon"));
}

// Page appears only in the return type, so callers must name it. They check the pointer before
// using it.
template<class Page>
Page *tst_ServicePages::openPage(const QString &device)
{
    return m_fixture.openListedPage<Page>(device);
}

// Keeps the order of asking and is empty when nothing was asked, so a case can compare the whole
// list at once; title 1631 with message t314 gives "t1631: t314".
QStringList tst_ServicePages::questions() const
{
    QStringList texts;
    for (const ConfigPageFixture::Question &q : m_fixture.questions)
        texts << QStringLiteral("t%1: %2").arg(q.titleId).arg(q.message);
    return texts;
}

void tst_ServicePages::mobileLoadsAndSaves()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    QVERIFY(fleet->editDevice(kNetDvr16, [](KVSimDevice &d) {
        // Bytes 80 to 83 follow the port at 76 and belong to no field checked here; they must come
        // back unchanged in the save.
        d.currentImage(527).header.replace(80, 4, QByteArray("\x11\x22\x33\x44", 4));
    }));
    auto *page = openPage<MobilePage>(kNetDvr16);
    QVERIFY(page);
    QCOMPARE(page->userEdit()->text(), QStringLiteral("guest"));
    QCOMPARE(page->passwordEdit()->text(), QStringLiteral("guest123"));
    QCOMPARE(page->passwordEdit()->echoMode(), QLineEdit::Password);
    QCOMPARE(page->portEdit()->text(), QStringLiteral("7000"));
    QVERIFY(page->portEdit()->isEnabled());

    typeInto(page->userEdit(), QStringLiteral("Jörg"));
    typeInto(page->portEdit(), QStringLiteral("7001"));
    QCOMPARE(page->setParam(), 0);
    const QByteArray sent = fleet->lastSet(kNetDvr16, 527);
    QCOMPARE(sent.size(), 84);
    // The ö takes two bytes in UTF-8, so the four letters fill five bytes and the sixth is the
    // terminating zero.
    QCOMPARE(sent.mid(4, 6), QByteArray("J\xC3\xB6rg\0", 6));
    QCOMPARE(qFromLittleEndian<qint32>(sent.constData() + 76), 7001);
    QCOMPARE(sent.mid(80, 4), QByteArray("\x11\x22\x33\x44", 4));
    // Default changes nothing.
    QCOMPARE(page->queryDefaultParam(), 0);
    QCOMPARE(callCount(QStringLiteral("QueryDefaultParamEx")), 0);
}

void tst_ServicePages::mobileRefusals_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("question");
    // An empty question means that none may be asked; an empty status means that the status line
    // is not checked.
    QTest::addColumn<QString>("status");
    QTest::newRow("no user") << QString() << QStringLiteral("7000")
                             << QStringLiteral("t1631: t314") << QString();
    // A port out of range is named in the frame's status line, as every page's number is.
    QTest::newRow("no port") << QStringLiteral("guest") << QString() << QString()
                             << QStringLiteral("t313: t4571");
    QTest::newRow("port 0") << QStringLiteral("guest") << QStringLiteral("0") << QString()
                            << QStringLiteral("t313: t4571");
    QTest::newRow("port 70000") << QStringLiteral("guest") << QStringLiteral("70000")
                                << QString() << QStringLiteral("t313: t4571");
}

void tst_ServicePages::mobileRefusals()
{
    QFETCH(QString, user);
    QFETCH(QString, port);
    QFETCH(QString, question);
    QFETCH(QString, status);
    auto *page = openPage<MobilePage>(kNetDvr16);
    QVERIFY(page);
    typeInto(page->userEdit(), user);
    typeInto(page->portEdit(), port);
    // Saves through the frame and not with the page's setParam, because the refusal of a port is
    // read from the frame's status line.
    m_fixture.frame()->paramSetSlot();
    QCOMPARE(questions(), question.isEmpty() ? QStringList() : QStringList{question});
    if (!status.isEmpty())
        QCOMPARE(m_fixture.frame()->statusText(), status);
    QCOMPARE(callCount(QStringLiteral("SetParam")), 0);
}

// The device holds a port and a user name the page would refuse: a Save of another field is
// not refused for them, and sends them back as they were.
void tst_ServicePages::unEditedValuesAreNotRefused()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    const QHash<quint32, KVSimParamImage> kept = fleet->device(kNetDvr16).allCurrentImages();
    // Puts the images back even when a check fails and returns early. It holds kept by reference,
    // which works because kept is declared first and so destroyed last.
    const auto putBack = qScopeGuard([fleet, &kept] {
        fleet->editDevice(kNetDvr16, [&kept](KVSimDevice &d) { d.setAllCurrentImages(kept); });
    });
    QVERIFY(fleet->editDevice(kNetDvr16, [](KVSimDevice &d) {
        QByteArray &mobile = d.currentImage(527).header;
        mobile.replace(4, 36, QByteArray(36, '\0'));
        // Lowest byte first this is 0x00011170, which is 65536 + 4464 = 70000, past the largest
        // port, 65535.
        mobile.replace(76, 4, QByteArray("\x70\x11\x01\0", 4)); // 70000
        QByteArray &rtsp = d.currentImage(548).header;
        rtsp.replace(4, 4, QByteArray(4, '\0'));                   // port 0
        // Three bytes, where rtspSave shows that a typed password of five is refused. The padding
        // to 32 overwrites the whole field, leaving nothing of the old password behind it.
        rtsp.replace(48, 32, QByteArray("abc").leftJustified(32, '\0'));
    }));
    // Taken before the save, so the comparisons below are with what the device held and not with
    // what it was just sent.
    const QByteArray mobileBefore = fleet->device(kNetDvr16).currentImage(527).header;
    auto *mobile = openPage<MobilePage>(kNetDvr16);
    QVERIFY(mobile);
    // The password is the one field edited, so the empty user name and port 70000 have to pass
    // untouched.
    typeInto(mobile->passwordEdit(), QStringLiteral("secret9"));
    m_fixture.frame()->paramSetSlot();
    QVERIFY2(questions().isEmpty(), qPrintable(questions().value(0)));
    QByteArray sent = fleet->lastSet(kNetDvr16, 527);
    QCOMPARE(sent.mid(76, 4), mobileBefore.mid(76, 4));
    QCOMPARE(sent.mid(4, 36), mobileBefore.mid(4, 36));
    QCOMPARE(sent.mid(40, 8), QByteArray("secret9\0", 8));

    const QByteArray rtspBefore = fleet->device(kNetDvr16).currentImage(548).header;
    auto *rtsp = openPage<RTSPPage>(kNetDvr16);
    QVERIFY(rtsp);
    // Again a single edit: port 0 and the short password stay as loaded and must neither stop the
    // save nor change.
    typeInto(rtsp->edit(RTSPPage::User), QStringLiteral("viewer"));
    m_fixture.frame()->paramSetSlot();
    QVERIFY2(questions().isEmpty(), qPrintable(questions().value(0)));
    sent = fleet->lastSet(kNetDvr16, 548);
    QCOMPARE(sent.mid(16, 7), QByteArray("viewer\0", 7));
    QCOMPARE(sent.mid(4, 4), rtspBefore.mid(4, 4));
    QCOMPARE(sent.mid(48, 32), rtspBefore.mid(48, 32));
}

void tst_ServicePages::mobilePortFixedInCastrow()
{
    // Set before the page is opened, so the page is built under this edition.
    setEdition(QStringLiteral("Castrow"));
    QVERIFY(KVConfig::instance()->isCastrow());
    auto *page = openPage<MobilePage>(kNetDvr16);
    QVERIFY(page);
    QVERIFY(!page->portEdit()->isEnabled());
    // A fixed port goes back as the device reported it, unchecked.
    const qint32 shown = page->portEdit()->text().toInt();
    QCOMPARE(page->setParam(), 0);
    QCOMPARE(qFromLittleEndian<qint32>(KVSimFleet::instance()->lastSet(kNetDvr16, 527).constData()
                                       + 76),
             shown);
}

void tst_ServicePages::systemId()
{
    KVSimFleet *fleet = KVSimFleet::instance();
    QByteArray tail;
    // Sixteen distinct bytes, 0xA0 to 0xAF, so that a shifted or partly cleared tail would show in
    // the last comparison.
    for (int k = 0; k < 16; ++k)
        tail += char(0xA0 + k);
    QVERIFY(fleet->editDevice(kNetDvr16, [&tail](KVSimDevice &d) {
        d.currentImage(558).header.replace(4, 4, QByteArray("\x07\0\0\0", 4));
        d.currentImage(558).header.replace(8, 16, tail);
    }));
    auto *page = openPage<SystemID>(kNetDvr16);
    QVERIFY(page);
    QCOMPARE(page->idEdit()->text(), QStringLiteral("7"));
    // keyClicks types into the text already there; without the clear, the 7 would stay in front
    // and the field would read 71000.
    page->idEdit()->clear();
    // A number past the field's digits is kept as typed and refused, never cut to one.
    QTest::keyClicks(page->idEdit(), QStringLiteral("1000"));
    QCOMPARE(page->idEdit()->text(), QStringLiteral("1000"));
    QVERIFY(page->setParam() != 0);
    page->idEdit()->clear();
    // An empty field is accepted and saved as number 0, unlike the four digits refused above.
    QCOMPARE(page->setParam(), 0);
    const QByteArray sent = fleet->lastSet(kNetDvr16, 558);
    QCOMPARE(sent.mid(4, 4), QByteArray(4, '\0'));
    QCOMPARE(sent.mid(8, 16), tail);
}

void tst_ServicePages::rtspEnableSwitchesRows()
{
    auto *page = openPage<RTSPPage>(kNetDvr16);
    QVERIFY(page);
    QCOMPARE(page->enableCombo()->currentIndex(), 1);
    QCOMPARE(page->authCombo()->currentIndex(), 1);
    QCOMPARE(page->edit(RTSPPage::Port)->text(), QStringLiteral("554"));
    QCOMPARE(page->edit(RTSPPage::User)->text(), QStringLiteral("admin"));
    for (RTSPPage::Row row : {RTSPPage::Port, RTSPPage::User, RTSPPage::Password})
        QVERIFY(page->edit(row)->isEnabled());
    QVERIFY(page->authCombo()->isEnabled());
    // The other rows follow the combo at once, with no save in between.
    page->enableCombo()->setCurrentIndex(0);
    QVERIFY(!page->authCombo()->isEnabled());
    for (RTSPPage::Row row : {RTSPPage::Port, RTSPPage::User, RTSPPage::Password})
        QVERIFY(!page->edit(row)->isEnabled());
    // The user name has 32 bytes in the record, from offset 16 up to the password at 48; 31 leaves
    // room for a terminating zero.
    QCOMPARE(TypedText::charLimit(page->edit(RTSPPage::User)), 31);
}

void tst_ServicePages::rtspSave_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("question");
    // Five and six bytes stand on either side of the shortest password accepted. The port is valid
    // in both rows, so only the password can cause the refusal.
    QTest::newRow("five bytes") << QStringLiteral("554") << QStringLiteral("abcde")
                                << QStringLiteral("t1631: t1668");
    QTest::newRow("six bytes") << QStringLiteral("554") << QStringLiteral("abcdef") << QString();
    // The password is long enough here, which leaves the port as the sole reason to refuse.
    QTest::newRow("empty port") << QString() << QStringLiteral("abcdef")
                                << QStringLiteral("t1456: t4571");
}

void tst_ServicePages::rtspSave()
{
    QFETCH(QString, port);
    QFETCH(QString, password);
    QFETCH(QString, question);
    KVSimFleet *fleet = KVSimFleet::instance();
    QVERIFY(fleet->editDevice(kNetDvr16, [](KVSimDevice &d) {
        d.currentImage(548).header.replace(80, 4, QByteArray("\x05\x06\x07\x08", 4));
    }));
    auto *page = openPage<RTSPPage>(kNetDvr16);
    QVERIFY(page);
    typeInto(page->edit(RTSPPage::Port), port);
    typeInto(page->edit(RTSPPage::Password), password);
    // Two limits apply in turn: typing stops at 31 characters, still 62 bytes, and the save then
    // cuts to 15 characters, or 30 bytes, since a sixteenth would need 32 and exceed the 31
    // allowed.
    typeInto(page->edit(RTSPPage::User), QString(40, QChar(0x00E9))); // 80 bytes in UTF-8
    m_fixture.dialog->frame()->paramSetSlot();
    // Has to come before the general branch below, which would expect this text as a question,
    // while a refused port asks none.
    if (question.startsWith(QLatin1String("t1456"))) {
        // A number out of range is named in the frame's status line.
        QVERIFY(questions().isEmpty());
        QCOMPARE(m_fixture.dialog->frame()->statusText(), question);
        QCOMPARE(callCount(QStringLiteral("SetParam")), 0);
        return;
    }
    if (!question.isEmpty()) {
        QCOMPARE(questions(), QStringList{question});
        QCOMPARE(callCount(QStringLiteral("SetParam")), 0);
        return;
    }
    QVERIFY2(questions().isEmpty(), qPrintable(questions().value(0)));
    const QByteArray sent = fleet->lastSet(kNetDvr16, 548);
    QCOMPARE(sent.size(), 84);
    QCOMPARE(sent.mid(48, 7), QByteArray("abcdef\0", 7));
    // 31 characters typed at most; cut on a character boundary within 31 bytes.
    QCOMPARE(sent.mid(16, 32), QString(15, QChar(0x00E9)).toUtf8() + QByteArray(2, '\0'));
    QCOMPARE(sent.mid(80, 4), QByteArray("\x05\x06\x07\x08", 4));
}

void tst_ServicePages::rtspCameraHidesAccount()
{
    auto *page = openPage<RTSPPage>(kNetCamera);
    QVERIFY(page);
    // isHidden tells whether the widget itself was hidden, whatever the state of its parents; a
    // plain check for not being visible would also pass if the whole page were not shown.
    QVERIFY(page->authCombo()->isHidden());
    QVERIFY(page->edit(RTSPPage::User)->isHidden());
    QVERIFY(page->edit(RTSPPage::Password)->isHidden());
    QCOMPARE(page->hintLabel()->text(), QStringLiteral("t2001"));
    // One byte would be too short on the recorder, as the "five bytes" row shows. With the row
    // hidden, the save must go through without a question.
    page->edit(RTSPPage::Password)->setText(QStringLiteral("x"));
    QCOMPARE(page->setParam(), 0);
    QVERIFY(questions().isEmpty());
}

int main(int argc, char **argv)
{
    prepareHome(QStringLiteral("vexacfgservices"));
    QApplication app(argc, argv);
    // Declared after app and so destroyed before it: the fixture and any widgets it still holds
    // are gone while the application object exists.
    tst_ServicePages tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_servicepages.moc"
