#include "ByteRecord.h"
#include "CheckBox.h"
#include "ComboBox.h"
#include "FrameTexts.h"
#include "LanguageTable.h"
#include "FieldHint.h"
#include "FormKit.h"
#include "KeptEdits.h"
#include "LineEdit.h"
#include "PageCatalogue.h"
#include "PageProtocol.h"
#include "RecordEdits.h"
#include "ParamDlg.h"
#include "Slider.h"
#include "TestLanguageFile.h"
#include "TimeEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QtTest>

namespace {

// A page that counts the PageModifiedEvents it receives.
class EditCountingPage : public QWidget
{
public:
    EditCountingPage() { setObjectName(QStringLiteral("pageWidget")); }
    int edits = 0;

protected:
    void customEvent(QEvent *event) override
    {
        edits += event->type() == QEvent::Type(RemoteConfig::PageModifiedEventType);
    }
};

// A chain of `levels` plain widgets under `top`; the last one is returned.
QWidget *chain(QWidget *top, int levels)
{
    QWidget *w = top;
    for (int k = 0; k < levels; ++k)
        w = new QWidget(w);
    return w;
}

QSet<int> listed(const QVector<PageCatalogue::Placement> &menu)
{
    QSet<int> out;
    for (const PageCatalogue::Placement &p : menu) {
        if (!p.hidden)
            out.insert(p.index);
    }
    return out;
}

KVDeviceInfo infoBlock(int type, int hybridKind = 0)
{
    KVDeviceInfo b = {};
    b.classWord = quint64(type) << 40;
    reinterpret_cast<quint8 *>(&b)[244] = quint8(hybridKind);
    b.alarmInCount = 4;
    b.channelCount = 4;
    return b;
}

} // namespace

// The pieces of the page protocol that need no device: the byte record, the catalogue rules,
// the status texts and the input kit's reporting.
class tst_PageProtocol : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void recordFields();
    void inputSetBackSendsWhatWasRead();
    void inputBoundAnewTellsNoSetBack();
    void keptListEntryFollowsItsValue();
    void recordTexts_data();
    void recordTexts();
    void catalogueMenus_data();
    void catalogueMenus();
    void channelAbility();
    void statusTexts();
    void titleUpToColon();
    void valuesShownWithoutWords();

    void programChangesPostNothing();
    void operatorChangesPostOnce();
    void sliderFollowsPointerOnly();
    void lineEditByteLimit();
    void boundLineHeldToItsField_data();
    void boundLineHeldToItsField();
    void receiverDepth_data();
    void receiverDepth();
    void frameSearchFromPage();
};

void tst_PageProtocol::initTestCase()
{
    QTemporaryDir dir;
    QVERIFY(TestLanguageFile::load(dir.filePath(QStringLiteral("t.xml")),
                                   [](int n) { return QStringLiteral("t%1").arg(n); }));
}

void tst_PageProtocol::init()
{
    RemoteConfig::resetProcessState();
}

void tst_PageProtocol::recordFields()
{
    ByteRecord r(8);
    r.setU32(0, 0x11223344);
    r.setU16(4, 0xA1B2);
    r.setU8(6, 0x7F);
    QCOMPARE(r.bytes().toHex(), QByteArray("44332211b2a17f00"));
    QCOMPARE(r.u32(0), 0x11223344u);
    QCOMPARE(r.u16(4), quint16(0xA1B2));
    // Past the end: reads are 0 and writes are dropped, whatever the width.
    QCOMPARE(r.u32(6), 0u);
    QCOMPARE(r.u64(1), quint64(0));
    r.setU32(5, 0xFFFFFFFF);
    r.setU8(-1, 1);
    QCOMPARE(r.bytes().toHex(), QByteArray("44332211b2a17f00"));
    ByteRecord shortOne = ByteRecord::fromBytes(QByteArray("\x01\x02", 2));
    QCOMPARE(shortOne.u32(0), 0u);
    ByteRecord kept = ByteRecord::fromBytes(QByteArray(6, 'x'));
    kept.assign(QByteArray("ab"));
    QCOMPARE(kept.bytes(), QByteArray("abxxxx"));
}

// A tick byte of 0x7F, a text with no terminator and a number the device holds: each input
// changed and set back sends its field as read, though the page writes such values otherwise;
// once the record was read again without the inputs noted, the page's own bytes go.
namespace {
// A page of one list, whose entries carry the value they stand for.
class OneListPage : public ParamDlg
{
public:
    OneListPage()
    {
        list = new QComboBox(this);
        edits().bind(list, 1, RecordEdits::Header, {4, 4}, RecordEdits::Kind::List);
    }
    int queryParam() override { return 0; }
    int queryDefaultParam() override { return 0; }
    int setParam() override { return 0; }
    void fill(const QList<QPair<QString, int>> &entries)
    {
        list->clear();
        for (const auto &e : entries)
            list->addItem(e.first, e.second);
    }
    QComboBox *list = nullptr;
};
} // namespace

// A failed Save puts a list's edit back by the value it stands for, wherever the page's list
// filled anew puts it; a list that offers it no more keeps what it shows and is named.
void tst_PageProtocol::keptListEntryFollowsItsValue()
{
    OneListPage page;
    page.fill({{QStringLiteral("16"), 16}, {QStringLiteral("32"), 32}, {QStringLiteral("48"), 48}});
    page.list->setCurrentIndex(1);
    const KeptEdits kept(&page);
    // Filled anew with other words and places: the entry of the value 32 is taken again.
    page.fill({{QStringLiteral("768"), 768}, {QStringLiteral("32 kbps"), 32}});
    page.list->setCurrentIndex(0);
    QList<QPair<QPointer<QWidget>, QString>> lost;
    kept.putBack(&lost);
    QCOMPARE(page.list->currentIndex(), 1);
    QVERIFY(lost.isEmpty());
    // Filled anew without it: never a blank list, and the input is named with the entry.
    page.fill({{QStringLiteral("768"), 768}, {QStringLiteral("1024"), 1024}});
    page.list->setCurrentIndex(1);
    kept.putBack(&lost);
    QCOMPARE(page.list->currentIndex(), 1);
    QCOMPARE(lost.size(), 1);
    QCOMPARE(lost.first().first.data(), page.list);
    QCOMPARE(lost.first().second, QStringLiteral("32"));
}

void tst_PageProtocol::inputSetBackSendsWhatWasRead()
{
    QCheckBox box;
    QLineEdit text;
    QComboBox list;
    list.addItems({QStringLiteral("a"), QStringLiteral("b")});
    RecordEdits edits;
    edits.bind(&box, 1, RecordEdits::Header, {0, 1}, RecordEdits::Kind::Flag);
    edits.bind(&text, 1, RecordEdits::Header, {1, 4}, RecordEdits::Kind::Text);
    edits.bind(&list, 1, RecordEdits::Header, {5, 1}, RecordEdits::Kind::List);
    const QByteArray read("\x7f" "abcd" "\x01", 6);
    edits.setRead(1, RecordEdits::Header, read);
    box.setChecked(true);
    text.setText(QStringLiteral("abc"));
    list.setCurrentIndex(1);
    edits.noteShown();
    // The page's copy writes the tick as 1 and the text with a terminator.
    const QByteArray working("\x01" "abc\0" "\x01", 6);
    box.setChecked(false);
    text.setText(QStringLiteral("abx"));
    list.setCurrentIndex(0);
    for (QWidget *w : {static_cast<QWidget *>(&box), static_cast<QWidget *>(&text),
                       static_cast<QWidget *>(&list)})
        edits.inputEdited(w);
    QCOMPARE(edits.compose(1, RecordEdits::Header, working), working);
    box.setChecked(true);
    text.setText(QStringLiteral("abc"));
    list.setCurrentIndex(1);
    QCOMPARE(edits.compose(1, RecordEdits::Header, working), read);
    // A field set back while another input of the record stays changed.
    list.setCurrentIndex(0);
    QCOMPARE(edits.compose(1, RecordEdits::Header, QByteArray("\x01" "abc\0" "\x00", 6)),
             QByteArray("\x7f" "abcd" "\x00", 6));
    // Read again (a save accepted): what the inputs showed before tells nothing any more.
    edits.saved(1, RecordEdits::Header, working);
    box.setChecked(false);
    edits.inputEdited(&box);
    box.setChecked(true);
    QCOMPARE(edits.compose(1, RecordEdits::Header, read), QByteArray("\x7f" "abc\0" "\x01", 6));
}

// A rate entry hidden while a list stands for the rate edits no field; the operator picks the
// mode that shows it, and the page binds it to the rate and fills in the lowest rate it takes
// (the record's 0 lies below it). What it held when noted, however alike, is no read value of
// the rate: the rate goes out as the entry shows it, however often the Save is tried.
void tst_PageProtocol::inputBoundAnewTellsNoSetBack()
{
    QLineEdit entry;
    QComboBox rates;
    rates.addItems({QStringLiteral("64"), QStringLiteral("128")});
    RecordEdits edits;
    const RecordEdits::Field rate{2, 2};
    edits.bind(&rates, 1, RecordEdits::Header, rate, RecordEdits::Kind::List);
    edits.bind(&entry, 1, RecordEdits::Header, QList<RecordEdits::Field>{},
               RecordEdits::Kind::Number);
    const QByteArray read(4, '\0');
    edits.setRead(1, RecordEdits::Header, read);
    rates.setCurrentIndex(0);
    entry.setText(QStringLiteral("1"));
    edits.noteShown();
    edits.bind(&entry, 1, RecordEdits::Header, rate, RecordEdits::Kind::Number);
    edits.markEdited(1, RecordEdits::Header, rate);
    const QByteArray working("\0\0\x01\0", 4);
    QCOMPARE(edits.compose(1, RecordEdits::Header, working), working);
    QVERIFY(!edits.showsAsRead(&entry));
    // Back under the list: the entry edits nothing again, the list shows the rate as read.
    edits.bind(&entry, 1, RecordEdits::Header, QList<RecordEdits::Field>{},
               RecordEdits::Kind::Number);
    QCOMPARE(edits.compose(1, RecordEdits::Header, working), read);
}

void tst_PageProtocol::recordTexts_data()
{
    QTest::addColumn<QByteArray>("field");   // 8-byte field as the device sent it
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QByteArray>("stored");  // the field after writing `written`

    QTest::newRow("short text zero-filled")
        << QByteArray("abcdefg\0", 8) << QStringLiteral("abcdefg") << QStringLiteral("ab")
        << QByteArray("ab\0\0\0\0\0\0", 8);
    // A field the device filled to its end may be filled again; a terminated one keeps its
    // terminator.
    QTest::newRow("full field without terminator")
        << QByteArray("abcdefgh", 8) << QStringLiteral("abcdefgh") << QStringLiteral("abcdefgz")
        << QByteArray("abcdefgz", 8);
    QTest::newRow("terminated field stays terminated")
        << QByteArray("abc\0\0\0\0\0", 8) << QStringLiteral("abc") << QStringLiteral("abcdefgh")
        << QByteArray("abcdefg\0", 8);
    QTest::newRow("garbage after the terminator")
        << QByteArray("ab\0\xff\xfe\x01zz", 8) << QStringLiteral("ab") << QString()
        << QByteArray(8, '\0');
    // "é" is two bytes: six of them cannot all fit in seven, and the cut never splits one.
    QTest::newRow("cut at a character boundary")
        << QByteArray(8, '\0') << QString() << QString::fromUtf8("aééé")
        << QByteArray("a\xc3\xa9\xc3\xa9\xc3\xa9\0", 8);
    QTest::newRow("exactly seven bytes")
        << QByteArray(8, '\0') << QString() << QString::fromUtf8("abcdeé")
        << QByteArray("abcde\xc3\xa9\0", 8);
    QTest::newRow("cut before a split character")
        << QByteArray(8, '\0') << QString() << QString::fromUtf8("abcdefé")
        << QByteArray("abcdef\0\0", 8);
}

void tst_PageProtocol::recordTexts()
{
    QFETCH(QByteArray, field);
    QFETCH(QString, read);
    QFETCH(QString, written);
    QFETCH(QByteArray, stored);
    ByteRecord r = ByteRecord::fromBytes(QByteArray("<") + field + QByteArray(">"));
    QCOMPARE(r.text(1, 8), read);
    r.setText(1, 8, written);
    QCOMPARE(r.raw(1, 8), stored);
    // Never past the field: the neighbours stay.
    QCOMPARE(r.u8(0), quint8('<'));
    QCOMPARE(r.u8(9), quint8('>'));
}

void tst_PageProtocol::catalogueMenus_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("hybridKind");
    QTest::addColumn<int>("storage");
    QTest::addColumn<QList<int>>("expected");

    const QList<int> dvr = {0, 2, 3, 4, 5, 6, 8, 10, 11, 12, 15, 16, 17, 18, 22, 23, 24,
                            26, 27, 28, 29};
    QTest::newRow("DVR") << 0 << 0 << 1 << dvr;
    QTest::newRow("type 6 as DVR") << 6 << 0 << 1 << dvr;
    QTest::newRow("hybrid") << 0 << 1 << 1
                            << QList<int>{48, 1, 35, 0, 2, 3, 4, 5, 49, 50, 6, 8, 10, 11, 12,
                                          15, 16, 17, 18, 22, 23, 24, 53, 52, 26, 27, 28, 29};
    QTest::newRow("camera without storage")
        << 4 << 0 << 0
        << QList<int>{35, 0, 2, 5, 8, 9, 6, 10, 12, 38, 13, 14, 40, 54, 15, 41, 39, 37,
                      22, 23, 24, 26, 27, 29};
}

void tst_PageProtocol::catalogueMenus()
{
    QFETCH(int, type);
    QFETCH(int, hybridKind);
    QFETCH(int, storage);
    QFETCH(QList<int>, expected);
    KVDeviceInfo b = infoBlock(type, hybridKind);
    if (type == 4)
        b.alarmInCount = 0;
    PageCatalogue::Environment env;
    env.storagePageValue = storage;
    const QVector<PageCatalogue::Placement> menu =
        PageCatalogue::menu(DeviceFacts::fromBlock(b), env);
    QCOMPARE(listed(menu), QSet<int>(expected.begin(), expected.end()));
    // The sub stream follows the network page on recorders (hybrid ones included).
    int network = -1;
    int subStream = -1;
    for (int k = 0; k < menu.size(); ++k) {
        network = menu[k].index == 6 ? k : network;
        subStream = menu[k].index == 8 ? k : subStream;
    }
    // Type 6 is a recorder like type 0.
    if (type == 0 || type == 6) {
        QCOMPARE(subStream, network + 1);
        QCOMPARE(menu[subStream].section, 3);
    } else {
        QVERIFY(subStream < network);
    }
    // Placed-then-hidden buttons stay in the menu (their panel keeps the room).
    bool alarmKit = false;
    for (const PageCatalogue::Placement &p : menu)
        alarmKit = alarmKit || (p.index == 43 && p.hidden && p.section == 4);
    QVERIFY(alarmKit);
}

void tst_PageProtocol::channelAbility()
{
    QVector<KVChannelStatus> table(3);
    for (KVChannelStatus &s : table) {
        s.state = 2;
        s.ability = 0x1;
    }
    QVERIFY(PageCatalogue::channelsAllow(0, nullptr, 3, 6, -1));
    QVERIFY(!PageCatalogue::channelsAllow(3, &table, 3, 6, -1));
    QVERIFY(!PageCatalogue::channelsAllow(3, nullptr, 3, 0, -1));
    table[2].ability = 0x80;
    QVERIFY(!PageCatalogue::channelsAllow(3, &table, 3, 7, 8));
    table[2].ability = 0x180;
    QVERIFY(PageCatalogue::channelsAllow(3, &table, 3, 7, 8));
    // Only the first `count` records, and only connected channels.
    QVERIFY(!PageCatalogue::channelsAllow(3, &table, 2, 7, 8));
    table[2].state = 0;
    QVERIFY(!PageCatalogue::channelsAllow(3, &table, 3, 7, 8));
}

void tst_PageProtocol::statusTexts()
{
    QCOMPARE(FrameTexts::refresh(QStringLiteral("T"), true), QStringLiteral("t612 T t649"));
    QCOMPARE(FrameTexts::query(QStringLiteral("B"), false), QStringLiteral("t648 B t650"));
    QCOMPARE(FrameTexts::saveSent(QStringLiteral("T")), QStringLiteral("t613 T t651,t652"));
    QCOMPARE(FrameTexts::saveDone(), QStringLiteral("t613 t649"));
    QCOMPARE(FrameTexts::saveFailed(), QStringLiteral("t613 t650"));
    QCOMPARE(FrameTexts::saveAllSent(), QStringLiteral("t614,t652"));
    QCOMPARE(FrameTexts::saveAllDone(false), QStringLiteral("t614 t650"));
    QCOMPARE(FrameTexts::emailResultText(21), 1685);
    QCOMPARE(FrameTexts::emailResultText(2), 1686);
    QCOMPARE(FrameTexts::ddnsResultText(1), 1670);
    QCOMPARE(FrameTexts::ddnsResultText(28), 1686);
    QCOMPARE(FrameTexts::cloudActivateResultText(qint8(-104)), 671);
    QCOMPARE(FrameTexts::cloudActivateResultText(qint8(2)), 672);
    QCOMPARE(FrameTexts::ftpDvrResultText(6), 1760);
    QCOMPARE(FrameTexts::ftpDvrResultText(7), 0);
}

void tst_PageProtocol::titleUpToColon()
{
    QCOMPARE(ParamDlg::titleOf(QStringLiteral("Network: the hint: more")),
             QStringLiteral("Network"));
    QCOMPARE(ParamDlg::titleOf(QStringLiteral("No colon here")), QStringLiteral("No colon here"));
}

void tst_PageProtocol::programChangesPostNothing()
{
    EditCountingPage page;
    auto *combo = new ComboBox(&page);
    combo->addItems({QStringLiteral("a"), QStringLiteral("b")});
    auto *edit = new LineEdit(&page, 31);
    auto *time = new TimeEdit(&page);
    auto *check = new CheckBox(&page);
    RemoteConfig::setPageReady(true);
    combo->setCurrentIndex(1);
    edit->setText(QStringLiteral("set by the page"));
    time->setTime(QTime(1, 2, 3));
    check->setChecked(true);
    // Before the page is ready, even the operator's changes do not count.
    RemoteConfig::setPageReady(false);
    QTest::keyClick(edit, Qt::Key_A);
    emit combo->activated(0);
    QCoreApplication::processEvents();
    QCOMPARE(page.edits, 0);
}

void tst_PageProtocol::operatorChangesPostOnce()
{
    EditCountingPage page;
    auto *combo = new ComboBox(&page);
    combo->addItems({QStringLiteral("a"), QStringLiteral("b")});
    auto *edit = new LineEdit(&page, 31);
    auto *time = new TimeEdit(&page);
    auto *check = new CheckBox(&page);
    RemoteConfig::setPageReady(true);
    QTest::keyClick(edit, Qt::Key_A);
    emit combo->activated(1);
    QCoreApplication::processEvents();
    QCOMPARE(page.edits, 2);

    // A clock the page advances counts only while some TimeEdit has the focus.
    time->setTime(QTime(1, 0));
    QCoreApplication::processEvents();
    QCOMPARE(page.edits, 2);
    QFocusEvent focusIn(QEvent::FocusIn);
    QCoreApplication::sendEvent(time, &focusIn);
    time->setTime(QTime(2, 0));
    QCoreApplication::processEvents();
    QCOMPARE(page.edits, 3);

    // A check box click counts only with the pointer over a check box.
    check->click();
    QCoreApplication::processEvents();
    QCOMPARE(page.edits, 3);
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(check, &enter);
    check->click();
    QCoreApplication::processEvents();
    QCOMPARE(page.edits, 4);
}

void tst_PageProtocol::sliderFollowsPointerOnly()
{
    EditCountingPage page;
    auto *slider = new Slider(Qt::Horizontal, &page);
    RemoteConfig::setPageReady(false);
    slider->setValue(5);
    QCoreApplication::processEvents();
    QCOMPARE(page.edits, 0);
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(slider, &enter);
    slider->setValue(6);
    QCoreApplication::processEvents();
    QCOMPARE(page.edits, 1);
}

void tst_PageProtocol::lineEditByteLimit()
{
    EditCountingPage page;
    auto *edit = new LineEdit(&page, 8);
    page.show();
    RemoteConfig::setPageReady(true);
    edit->setText(QStringLiteral("abcdefgh"));
    edit->setCursorPosition(8);
    QTest::keyClick(edit, Qt::Key_I);
    QCOMPARE(edit->text(), QStringLiteral("abcdefgh"));
    // Said right under the field, inside its window.
    FieldHint *hint = FieldHint::shownIn(&page);
    QVERIFY(hint);
    QCOMPARE(hint->text(), QStringLiteral("t221 8 t222"));
    QCOMPARE(hint->field(), edit);
    // A two-byte character typed at seven bytes is removed too.
    edit->setText(QStringLiteral("abcdefg"));
    edit->setCursorPosition(7);
    // Typed as a key with its text: QTest's character table knows only ASCII.
    QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_Eacute, QString::fromUtf8("é"),
                        Qt::NoModifier);
    QCOMPARE(edit->text(), QStringLiteral("abcdefg"));
    // An over-long paste loses its tail in one go.
    edit->clear();
    edit->insert(QStringLiteral("0123456789AB"));
    emit edit->textEdited(edit->text());
    QCOMPARE(edit->text(), QStringLiteral("01234567"));
    edit->setByteLimit(32);
    QTest::keyClick(edit, Qt::Key_Z);
    QCOMPARE(edit->text(), QStringLiteral("01234567z"));
}

void tst_PageProtocol::boundLineHeldToItsField_data()
{
    QTest::addColumn<bool>("kit");
    QTest::addColumn<bool>("ascii");
    QTest::addColumn<QByteArray>("read");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("hint");
    const QByteArray empty(6, '\0');
    // A six-byte field keeps a terminator: five bytes of UTF-8 go in.
    // One-byte characters: stopped at the field's bytes, said at the field.
    QTest::newRow("plain line, one-byte paste") << false << false << empty
        << QStringLiteral("abcdefgh") << QStringLiteral("abcde")
        << QStringLiteral("t221 5 t222");
    QTest::newRow("plain line, two-byte character past the bytes") << false << false << empty
        << QStringLiteral("abcd\u00e9") << QStringLiteral("abcd")
        << QStringLiteral("t221 5 t222");
    QTest::newRow("plain line, four-byte character goes whole") << false << false << empty
        << QStringLiteral("ab\U0001F600") << QStringLiteral("ab")
        << QStringLiteral("t221 5 t222");
    QTest::newRow("plain line, the field's own full text typed back") << false << false
        << QByteArray("abcdef") << QStringLiteral("abcdef") << QStringLiteral("abcdef")
        << QString();
    QTest::newRow("ASCII field, kit's line") << true << true << empty
        << QStringLiteral("a\u03a9b\u00e9") << QStringLiteral("ab") << QStringLiteral("t5120");
    QTest::newRow("ASCII field, plain line") << false << true << empty
        << QStringLiteral("\u03a9abc") << QStringLiteral("abc") << QStringLiteral("t5120");
    // What the field cannot hold goes first, then the limit is measured on what is left: a
    // direction mark and Hebrew letters never take the room of the ASCII after them.
    QTest::newRow("ASCII field, letters of other scripts before") << true << true << empty
        << QStringLiteral("\u202e\u05d0\u05d1ab\u0645") << QStringLiteral("ab")
        << QStringLiteral("t5120");
    QTest::newRow("ASCII field, past the bytes once filtered") << true << true << empty
        << QStringLiteral("\u05d0abcdefgh") << QStringLiteral("abcde")
        << QStringLiteral("t5120 t221 5 t222");
}

// What an input bound to a text field lets the operator type is what its field takes, the
// kit's line or a plain one: the field's bytes (its terminator left room), and nothing but
// ASCII where the field holds ASCII, each said at the field.
void tst_PageProtocol::boundLineHeldToItsField()
{
    QFETCH(bool, kit);
    QFETCH(bool, ascii);
    QFETCH(QByteArray, read);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, hint);
    EditCountingPage page;
    QLineEdit *edit = kit ? new LineEdit(&page, 32) : new QLineEdit(&page);
    page.show();
    RecordEdits edits;
    edits.bind(edit, 1, RecordEdits::Header, {0, 6}, RecordEdits::Kind::Text);
    if (ascii)
        edits.setAsciiOnly(edit);
    edits.setRead(1, RecordEdits::Header, read);
    // Pasted: an edit of the operator's, as a key is.
    edit->clear();
    edit->insert(typed);
    QCOMPARE(edit->text(), shown);
    FieldHint *shownHint = FieldHint::shownIn(&page);
    QCOMPARE(shownHint ? shownHint->text() : QString(), hint);
}

void tst_PageProtocol::receiverDepth_data()
{
    QTest::addColumn<int>("levels"); // plain widgets between the page and the kit widget
    QTest::addColumn<bool>("frameBetween");
    QTest::addColumn<int>("edits");
    QTest::newRow("direct child") << 0 << false << 1;
    QTest::newRow("tenth ancestor") << 9 << false << 1;
    QTest::newRow("eleventh ancestor") << 10 << false << 0;
    QTest::newRow("frame before page") << 2 << true << 0;
}

void tst_PageProtocol::receiverDepth()
{
    QFETCH(int, levels);
    QFETCH(bool, frameBetween);
    QFETCH(int, edits);
    EditCountingPage page;
    QWidget *parent = chain(&page, levels);
    if (frameBetween)
        parent->setObjectName(QStringLiteral("remotesetWidget"));
    auto *edit = new LineEdit(parent, 31);
    RemoteConfig::setPageReady(true);
    QTest::keyClick(edit, Qt::Key_A);
    QCoreApplication::processEvents();
    QCOMPARE(page.edits, edits);
}

void tst_PageProtocol::frameSearchFromPage()
{
    QWidget top;
    auto *frame = new QWidget(&top);
    frame->setObjectName(QStringLiteral("remotesetWidget"));
    QWidget *stack = new QWidget(frame);
    QWidget *container = new QWidget(stack);
    QWidget *inner = new QWidget(container);
    QCOMPARE(RemoteConfig::frameOf(stack), frame);
    QCOMPARE(RemoteConfig::frameOf(container), frame);
    QCOMPARE(RemoteConfig::frameOf(inner), frame);
    // Five levels at most.
    QCOMPARE(RemoteConfig::frameOf(chain(frame, 5)), frame);
    QWidget *deep = chain(frame, 6);
    QCOMPARE(RemoteConfig::frameOf(deep), static_cast<QWidget *>(nullptr));
    // No frame: nothing found, and nothing posted.
    QWidget lonely;
    QVERIFY(!RemoteConfig::notifyFrame(new QWidget(&lonely)));
}

QTEST_MAIN(tst_PageProtocol)
// Without a language table the lists' "other" entry and a range refusal still show the values,
// and words without places for them are shown as they are, with no warning from either.
void tst_PageProtocol::valuesShownWithoutWords()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral("QString::arg")));
    QComboBox combo;
    combo.addItem(QStringLiteral("a"), 0);
    RecordEdits::Binding port;
    port.minimum = 1;
    port.maximum = 65535;
    unloadLanguage();
    FormKit::showOther(&combo, 127);
    const QString other = combo.currentText();
    const QString range = RecordEdits::numberRangeMessage(port);
    initTestCase();
    QCOMPARE(other, QStringLiteral("127"));
    QCOMPARE(range, QStringLiteral("1 - 65535"));
    FormKit::showOther(&combo, 127);
    QCOMPARE(combo.currentText(), QStringLiteral("t4341"));
    QCOMPARE(RecordEdits::numberRangeMessage(port), QStringLiteral("t4571"));
}

#include "tst_pageprotocol.moc"
