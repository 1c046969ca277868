#include "ByteRecord.h"
#include "CloudEmailPage.h"
#include "CloudStoragePage.h"
#include "FieldHint.h"
#include "IPCEdit.h"
#include "IPCamera.h"
#include "InputSweep.h"
#include "IpChannelRules.h"
#include "NetworkRules.h"
#include "PageProtocol.h"
#include "RefusalLine.h"

#include "ValueInput.h"

#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTableWidget>
#include <QTextBoundaryFinder>
#include <QtTest>

using namespace ConfigTestEnv;
using namespace RecordSweep;
using namespace InputSweep;

namespace {

// A text field a page binds: its record and offsets, and whether it follows a chosen item.
struct TextField
{
    int page = -1;
    quint32 paramId = 0;
    int item = RecordEdits::Header;
    RecordEdits::Field field;

    QString name() const
    {
        return QStringLiteral("page %1 text (param %2 at %3, %4 bytes%5)").arg(page)
            .arg(paramId).arg(field.offset).arg(field.width)
            .arg(item == RecordEdits::ShownItem ? QStringLiteral(", by item") : QString());
    }
};

// The records of the field: the header, one item, or every item for a chosen item's field.
QList<QByteArray *> recordsOf(KVSimParamImage &image, const TextField &t)
{
    QList<QByteArray *> list;
    if (t.item == RecordEdits::Header)
        list << &image.header;
    else if (t.item == RecordEdits::ShownItem)
        for (QByteArray &item : image.items)
            list << &item;
    else if (t.item >= 0 && t.item < image.items.size())
        list << &image.items[t.item];
    return list;
}

void writeText(QByteArray *record, const RecordEdits::Field &f, const QByteArray &text)
{
    if (record->size() < f.offset + f.width)
        return;
    for (int k = 0; k < f.width; ++k)
        (*record)[f.offset + k] = k < text.size() ? text[k] : '\0';
}

// The accounts the Users page lists (their names and passwords are ASCII).
constexpr quint32 kAccounts = 505;

// What the sweep types: one-byte characters, and one-byte and two-byte characters in turn
// (the fields hold UTF-8; a field of ASCII drops the two-byte ones).
const QString kTypedTexts[] = {QStringLiteral("x"), QStringLiteral("x\u03a9")};

// A short text, and one that fills the field to its end (sent without a terminator).
const QByteArray kShort = QByteArrayLiteral("s");

QByteArray longText(const RecordEdits::Field &f)
{
    return QByteArray(f.width, 'L');
}

// Every field of the list holds `text` on every record (or `first` on the header and the
// first item, where it is given).
void writeFields(Records *records, const QList<TextField> &fields, const QByteArray &text,
                 const QList<TextField> &longOnFirst = {})
{
    for (const TextField &t : fields) {
        if (!records->contains(t.paramId))
            continue;
        for (QByteArray *r : recordsOf((*records)[t.paramId], t))
            writeText(r, t.field, text);
    }
    for (const TextField &t : longOnFirst) {
        if (!records->contains(t.paramId))
            continue;
        const QList<QByteArray *> list = recordsOf((*records)[t.paramId], t);
        if (!list.isEmpty())
            writeText(list.first(), t.field, longText(t.field));
    }
}

// How many characters the operator gets into the input typing far past any limit, `unit`
// over and over.
int typedLength(QLineEdit *edit, const RecordEdits &edits,
                const QString &unit = QStringLiteral("x"))
{
    const QString lot = unit.repeated(300 / int(unit.size()));
    typeInto(edit, lot);
    if (auto *twin = qobject_cast<QLineEdit *>(edits.twinOf(edit))) {
        typeInto(twin, lot);
        // A value typed twice that stopped at its limit is not taken as agreeing: typed again
        // within the limit, in both, as the refusal asks.
        const QString kept = edit->text();
        typeInto(edit, kept);
        typeInto(twin, kept);
    }
    return int(edit->text().size());
}

// A recorder whose facts offer what no device of the default fleet does: the network page's
// third IP mode and its rows, and the cloud records of the fourth kind with the e-mail
// receiver.
KVSimDevice otherFactsRecorder()
{
    KVSimDevice d = KVSimDevice::build(KVSimDevice::Dvr4, QStringLiteral("Kiosk DVR 4"),
                                       QStringLiteral("192.168.77.31"), 7070,
                                       QStringLiteral("00:1A:7E:00:00:31"));
    d.info.flags229 |= 0x04 | 0x08;
    d.info.flags230 = quint8((d.info.flags230 & ~0x1E) | (3 << 1));
    return d;
}

// The device facts that keep a page's input hidden, for the table below.
bool camera(const ParamDlg *page)
{
    return page->deviceRecord() && page->deviceRecord()->facts().frameType() == 4;
}

bool noThirdMode(const ParamDlg *page)
{
    return page->deviceRecord()
        && !NetworkRules::mode3Offered(page->deviceRecord()->facts(), {});
}

bool notFourthCloudKind(const ParamDlg *page)
{
    return page->deviceRecord() && ((page->deviceRecord()->facts().byte230 >> 1) & 15) != 3;
}

bool accountsListedOnly(const ParamDlg *page)
{
    return !page->hasDeviceUserFlag();
}

// Text inputs a page binds but never shows on some devices, with the reason and the device
// facts it stands on: the sweep reaches each of them on another device (the third mode's rows
// and the receiver on otherFactsRecorder), and an input no opener of the page shows without a
// reason that holds here is a fault.
struct Unreached
{
    quint32 paramId;
    int offset;
    bool (*holds)(const ParamDlg *page);
    const char *why;
};
const Unreached kUnreached[] = {
    {511, 108, noThirdMode, "network rows of the third IP mode, which the device does not offer"},
    {511, 144, noThirdMode, "network rows of the third IP mode, which the device does not offer"},
    {511, 180, noThirdMode, "network rows of the third IP mode, which the device does not offer"},
    {511, 216, noThirdMode, "network rows of the third IP mode, which the device does not offer"},
    {552, 112, notFourthCloudKind, "the e-mail receiver, shown for the fourth cloud kind only"},
    {505, 24, accountsListedOnly,
     "account fields of a device whose accounts the Users page lists, not edits"},
    {505, 8, accountsListedOnly,
     "account fields of a device whose accounts the Users page lists, not edits"},
    {505, 16, accountsListedOnly,
     "account fields of a device whose accounts the Users page lists, not edits"},
    {548, 16, camera, "RTSP sign-in, which a camera does not take"},
    {548, 48, camera, "RTSP sign-in, which a camera does not take"},
    {549, 160, camera, "the FTP text row, which a camera does not show"},
};

// Why the page shows the field on no opener on this device (empty: no reason holds).
QString unreachedReason(const TextField &t, const ParamDlg *page)
{
    for (const Unreached &u : kUnreached) {
        if (u.paramId == t.paramId && u.offset == t.field.offset && page && u.holds(page))
            return QString::fromLatin1(u.why);
    }
    return QString();
}

// Pieces of the hostile texts the operator pastes and types: characters of one to four bytes,
// letters with marks, joined emoji, a flag, right-to-left marks and letters.
const QStringList kHostilePieces = {
    QStringLiteral("a"), QStringLiteral("\u03a9"), QStringLiteral("\u4e2d"),
    QStringLiteral("\U0001F600"), QStringLiteral("\U0001D11E"), QStringLiteral("e\u0301"),
    QStringLiteral("a\u0308\u0323"),
    QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"),
    QStringLiteral("\U0001F1EB\U0001F1F7"), QStringLiteral("\u200F"),
    QStringLiteral("\u202E"), QStringLiteral("\u05E9\u05DC"),
};

QString hostileText(QRandomGenerator &random, int pieces)
{
    QString text;
    for (int k = 0; k < pieces; ++k)
        text += kHostilePieces.at(random.bounded(int(kHostilePieces.size())));
    return text;
}

QList<int> graphemeBounds(const QString &text)
{
    QList<int> list{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    while (finder.toNextBoundary() > 0)
        list.append(int(finder.position()));
    return list;
}

// What a field of ASCII keeps of a text: its printable ASCII.
QString asciiOf(const QString &text)
{
    QString kept;
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F)
            kept += c;
    }
    return kept;
}

// The field's bytes as the device holds them, up to the terminator: whole characters that
// begin what was typed, and no stand-in for what was no text. Empty when they are.
QString heldFault(const QByteArray &field, const QString &typed, const QString &shown)
{
    const int nul = int(field.indexOf('\0'));
    const QByteArray bytes = nul < 0 ? field : field.left(nul);
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString held = decoder.decode(bytes);
    if (decoder.hasError())
        return QStringLiteral("bytes that are no UTF-8 (%1)").arg(QString::fromLatin1(
            bytes.toHex()));
    if (held.contains(QChar(0xFFFD)) || (bytes.contains('?') && !typed.contains(QLatin1Char('?'))))
        return QStringLiteral("a stand-in written (%1)").arg(QString::fromLatin1(bytes.toHex()));
    if (!typed.startsWith(held))
        return QStringLiteral("not the beginning of what was typed");
    if (!graphemeBounds(typed).contains(int(held.size())))
        return QStringLiteral("a character cut from its marks or joiners");
    if (held != shown)
        return QStringLiteral("not what the input showed");
    return QString();
}

// As the operator pastes: the input's text replaced by what is put in.
void pasteInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    edit->insert(text);
}

// As the operator types: one character after another at the end, until the input says at
// the field that it stopped. What was typed up to there comes back.
QString typeEach(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    edit->del();
    for (int k = 0; k < text.size(); ++k) {
        const int units = text.at(k).isHighSurrogate() ? 2 : 1;
        edit->insert(text.mid(k, units));
        k += units - 1;
        const FieldHint *hint = FieldHint::shownIn(edit->window());
        if (hint && hint->field() == edit)
            return text.left(k + 1);
    }
    return text;
}

} // namespace

// Every text input of every page of every default-fleet device (and of a recorder of other
// facts), and of the IP-channel dialog, against what the page's own limit for new text is (as
// the page shows the device holding short texts): the operator types no more than that limit
// where the device holds nothing longer, also on an item shown after one whose text was longer
// and after a Refresh that read a shorter text; typed to its limit and saved, the device holds
// exactly the characters the input showed.
class tst_TextLimits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init() { m_fleet.fixture.reset(); }
    void cleanup() { m_fleet.restore(); }

    void typedTextFitsTheShownItemAndGoesOutWhole_data();
    void typedTextFitsTheShownItemAndGoesOutWhole();
    void ipChannelDialogTextFitsTheRowAndGoesOutWhole();
    void hostileTextReachesTheFieldWhole_data() { typedTextFitsTheShownItemAndGoesOutWhole_data(); }
    void hostileTextReachesTheFieldWhole();

private:
    QList<TextField> textFields();
    // The input of the field on the page now, with the page that binds it.
    QLineEdit *inputOf(ParamDlg *page, const TextField &t, ParamDlg **owner) const;
    // Shows the item of the field's record through the page's own pickers; false when none
    // of them shows it.
    bool showItem(ParamDlg *page, ParamDlg *owner, const TextField &t, int item);
    void setDevice(const Records &records);
    void setDeviceOf(const QString &device, const Records &records);
    // Brings the input on screen where the page hides it at first, as the operator does: an
    // opener (a tab, a box, an entry, a row, a view switch), or two in turn (a view switched,
    // then a mode picked there); `how` gets the steps that did.
    bool open(ParamDlg *page, QLineEdit *edit, Recipe *how);
    // Refresh, and the input opened again as before.
    void refresh(ParamDlg *page, const Recipe &how);

    // Opens the IP-channel dialog of the row as the operator does (its edit cell clicked);
    // `script` drives it. False when the page opened none.
    bool openChannelDialog(IPCamera *page, int row,
                           const std::function<void(IPCEdit *)> &script);

    RecordSweep::Fleet m_fleet;
    std::function<void(IPCEdit *)> m_script;
    QString m_device;
    RemoteSetWidget *m_frame = nullptr;
    // Inputs over the page's limit, inputs written cut, inputs checked (by the two rules).
    int m_over = 0;
    int m_limitChecks = 0;
    int m_cut = 0;
    int m_writeChecks = 0;
    // Over every device: text inputs bound, reached, not reached (each with its reason), and
    // the faults found.
    int m_bound = 0;
    int m_reached = 0;
    int m_unreached = 0;
    int m_faults = 0;
    // Hostile texts pasted or typed and saved, those written broken, and those cut without
    // a word at the field.
    int m_hostile = 0;
    int m_broken = 0;
    int m_untold = 0;
};

void tst_TextLimits::cleanupTestCase()
{
    IPCamera::setDialogRunner(nullptr);
    qInfo("text inputs: %d bound, %d reached, %d not reached (each for its stated reason); "
          "%d faults", m_bound, m_reached, m_unreached, m_faults);
    qInfo("typed past the page's limit: %d of %d checks", m_over, m_limitChecks);
    qInfo("typed to the limit and written cut: %d of %d saves", m_cut, m_writeChecks);
    if (m_hostile > 0)
        qInfo("hostile texts: %d saved, %d written broken, %d cut without a tip", m_hostile,
              m_broken, m_untold);
    m_fleet.fixture.stop();
}

void tst_TextLimits::initTestCase()
{
    IPCamera::setDialogRunner([this](Dialog_Base &dialog) {
        dialog.setResult(-2);
        dialog.show();
        if (auto *edit = qobject_cast<IPCEdit *>(dialog.contentWidget()); edit && m_script)
            m_script(edit);
        return dialog.result();
    });
    QVERIFY(m_fleet.start({otherFactsRecorder()}));
}

void tst_TextLimits::typedTextFitsTheShownItemAndGoesOutWhole_data()
{
    QTest::addColumn<QString>("device");
    for (const QString &name : std::as_const(m_fleet.devices))
        QTest::newRow(qPrintable(name)) << name;
}

QList<TextField> tst_TextLimits::textFields()
{
    QList<TextField> list;
    for (int index = 0; index < RemoteSetWidget::PageCount; ++index) {
        ParamDlg *page = ConfigPageFixture::openSavablePage(m_frame, index);
        if (!page)
            continue;
        for (ParamDlg *owner : pagesOf(page)) {
            for (const RecordEdits::Binding &b : owner->edits().bindings()) {
                auto *edit = qobject_cast<QLineEdit *>(b.input.data());
                if (!edit || edit->isReadOnly() || b.kind != RecordEdits::Kind::Text
                    || b.fields.size() != 1 || deviceOwned(b.paramId, b.fields.first().offset)
                    || isOrderRecord(b.paramId))
                    continue;
                list.append({index, b.paramId, b.item, b.fields.first()});
            }
        }
    }
    return list;
}

QLineEdit *tst_TextLimits::inputOf(ParamDlg *page, const TextField &t, ParamDlg **owner) const
{
    for (ParamDlg *p : pagesOf(page)) {
        for (const RecordEdits::Binding &b : p->edits().bindings()) {
            if (b.paramId == t.paramId && b.item == t.item && b.fields.size() == 1
                && b.fields.first().offset == t.field.offset
                && b.fields.first().width == t.field.width && b.kind == RecordEdits::Kind::Text) {
                *owner = p;
                return qobject_cast<QLineEdit *>(b.input.data());
            }
        }
    }
    return nullptr;
}

bool tst_TextLimits::showItem(ParamDlg *page, ParamDlg *owner, const TextField &t, int item)
{
    if (owner->edits().shownItem(t.paramId) == item)
        return true;
    for (QWidget *w : page->findChildren<QWidget *>()) {
        if (!owner->edits().isSelector(w) || !reachable(w, page))
            continue;
        int count = 0;
        if (auto *combo = qobject_cast<QComboBox *>(w))
            count = combo->count();
        else if (auto *view = qobject_cast<QAbstractItemView *>(w))
            count = view->model() ? view->model()->rowCount() : 0;
        for (int k = 0; k < qMin(count, 8); ++k) {
            applyOpening({w, k}, page);
            if (owner->edits().shownItem(t.paramId) == item)
                return true;
        }
    }
    return false;
}

bool tst_TextLimits::open(ParamDlg *page, QLineEdit *edit, Recipe *how)
{
    if (reachable(edit, page))
        return true;
    viewSwitches().clear();
    for (CloudStoragePage *storage : page->findChildren<CloudStoragePage *>()) {
        if (auto *email = page->findChild<CloudEmailPage *>())
            viewSwitches().insert(storage->emailButton(), email->backButton());
    }
    // Each step tried is undone before the next, so that the one found opens the input from
    // the page as it first showed.
    for (const Opening &first : openingsOf(page, {})) {
        const int was = openerState(first.widget);
        if (applyOpening(first, page)) {
            if (reachable(edit, page)) {
                *how = {first};
                return true;
            }
            for (const Opening &second : openingsOf(page, {first.widget})) {
                const int had = openerState(second.widget);
                if (applyOpening(second, page) && reachable(edit, page)) {
                    *how = {first, second};
                    return true;
                }
                applyOpening({second.widget, had}, page);
            }
        }
        applyOpening({first.widget, was}, page);
    }
    return false;
}

void tst_TextLimits::refresh(ParamDlg *page, const Recipe &how)
{
    m_frame->brush();
    for (const Opening &o : how)
        applyOpening(o, page);
}

void tst_TextLimits::setDeviceOf(const QString &device, const Records &records)
{
    KVSimFleet::instance()->editDevice(device,
                                       [&records](KVSimDevice &d) {
                                           d.setAllCurrentImages(records);
                                       });
    KVSimFleet::instance()->clearJournal();
}

void tst_TextLimits::setDevice(const Records &records)
{
    setDeviceOf(m_device, records);
}

void tst_TextLimits::typedTextFitsTheShownItemAndGoesOutWhole()
{
    QFETCH(QString, device);
    m_device = device;
    Records shipped;
    QVERIFY(m_fleet.prepare(device, -1, &shipped));
    // The fields every page binds, then the device holding short texts in all of them, read
    // by a dialog opened afresh: the limits the pages set for new text.
    m_frame = m_fleet.fixture.open(device);
    const QList<TextField> fields = textFields();
    m_fleet.fixture.dialog.reset();
    if (fields.isEmpty())
        QSKIP("no page of this device binds a text input");
    // A device of one account gets a second, so that the Users page has another account to
    // show after it (a camera's one channel stays one).
    Records shortTexts = shipped;
    if (shortTexts.contains(kAccounts) && shortTexts[kAccounts].items.size() == 1)
        shortTexts[kAccounts].items << shortTexts[kAccounts].items.first();
    writeFields(&shortTexts, fields, kShort);
    setDevice(shortTexts);
    m_frame = m_fleet.fixture.open(device);

    QStringList problems;
    int checked = 0;
    QMap<QString, int> skipped;
    for (const TextField &t : fields) {
        ParamDlg *page = ConfigPageFixture::openSavablePage(m_frame, t.page);
        ParamDlg *owner = nullptr;
        QLineEdit *edit = page ? inputOf(page, t, &owner) : nullptr;
        Recipe how;
        if (!edit || !open(page, edit, &how)) {
            const QString why = unreachedReason(t, page);
            if (why.isEmpty())
                problems << t.name() + QStringLiteral(": no opener of the page shows it");
            else
                ++skipped[QStringLiteral("not reached: ") + why];
            ++m_unreached;
            m_frame->brush();
            continue;
        }
        const QString at = t.name();
        const int firstItem = t.item == RecordEdits::ShownItem ? 0 : t.item;
        if (t.item == RecordEdits::ShownItem && !showItem(page, owner, t, 0)) {
            ++skipped[QStringLiteral("no picker shows the first item")];
            continue;
        }
        ++checked;
        ++m_reached;
        // The page's limit, typed to its end and saved: the device holds that text whole, in
        // one-byte characters and with two-byte ones.
        int limit = -1;
        for (const QString &c : kTypedTexts) {
            const int length = typedLength(edit, owner->edits(), c);
            if (limit < 0)
                limit = length;
            const QString typed = edit->text();
            const int item = t.item == RecordEdits::ShownItem
                ? owner->edits().shownItem(t.paramId) : firstItem;
            m_fleet.fixture.questions.clear();
            m_frame->paramSetSlot();
            const KVSimParamImage after =
                KVSimFleet::instance()->device(device).currentImage(t.paramId);
            const QString held = ByteRecord::fromBytes(PageRules::recordAt(after, item))
                                     .text(t.field.offset, t.field.width);
            if (!m_fleet.fixture.questions.isEmpty()) {
                ++skipped[QStringLiteral("saved texts a page's rule refused")];
                continue;
            }
            // A text that is no value of the input's kind (an e-mail address, a host name) is
            // refused by the kind's rule, naming the field, and nothing of it is written.
            if (const int refusal = ValueInput::refusalOf(edit)) {
                ++skipped[QStringLiteral("texts the rule of their kind refused")];
                const QString status = m_frame->statusText();
                if (!status.endsWith(ValueInput::reasonText(refusal)) || held == typed)
                    problems << at + QStringLiteral(": \"%1\" not refused by its kind (%2)")
                                         .arg(typed, status);
                continue;
            }
            ++m_writeChecks;
            if (held != typed) {
                ++m_cut;
                problems << at + QStringLiteral(": %1 characters typed (%2 bytes), the device "
                                                "holds %3 (%4)")
                                     .arg(typed.size()).arg(typed.toUtf8().size())
                                     .arg(held.size()).arg(m_frame->statusText());
            }
        }
        // A long text on the first item, a short one on the next: shown after the long one,
        // the short one's input takes no more than the page's limit.
        Records mixed = shortTexts;
        writeFields(&mixed, {}, kShort, {t});
        setDevice(mixed);
        refresh(page, how);
        if (t.item == RecordEdits::ShownItem) {
            if (showItem(page, owner, t, 0) && showItem(page, owner, t, 1)) {
                ++m_limitChecks;
                const int length = typedLength(edit, owner->edits());
                if (length > limit) {
                    ++m_over;
                    problems << at + QStringLiteral(": takes %1 characters on the item after "
                                                    "a %2-byte text (the page's limit %3)")
                                         .arg(length).arg(t.field.width).arg(limit);
                }
            } else {
                ++skipped[QStringLiteral("one item only, none to show after it")];
            }
        }
        // The device's text made short again, and a Refresh.
        setDevice(shortTexts);
        refresh(page, how);
        if (t.item != RecordEdits::ShownItem || showItem(page, owner, t, 0)) {
            ++m_limitChecks;
            const int length = typedLength(edit, owner->edits());
            if (length > limit) {
                ++m_over;
                problems << at + QStringLiteral(": takes %1 characters after a Refresh read a "
                                                "short text (the page's limit %2)")
                                     .arg(length).arg(limit);
            }
        }
        setDevice(shortTexts);
        m_frame->brush();
    }
    m_fleet.fixture.dialog.reset();
    m_frame = nullptr;
    QStringList reasons;
    for (auto it = skipped.cbegin(); it != skipped.cend(); ++it)
        reasons << QStringLiteral("%1 %2").arg(it.value()).arg(it.key());
    m_bound += int(fields.size());
    m_faults += int(problems.size());
    qInfo("%s: %d text inputs bound, %d checked; not checked: %s", qPrintable(device),
          int(fields.size()), checked, qPrintable(reasons.join(QStringLiteral(", "))));
    for (const QString &p : std::as_const(problems))
        qInfo("%s", qPrintable(p));
    QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("%1 faults").arg(problems.size())));
}

bool tst_TextLimits::openChannelDialog(IPCamera *page, int row,
                                       const std::function<void(IPCEdit *)> &script)
{
    QTableWidget *table = page->table();
    QTableWidgetItem *cell = table->item(row, 3);
    if (!cell)
        return false;
    table->scrollToItem(cell);
    bool opened = false;
    m_script = [&opened, &script](IPCEdit *edit) {
        opened = true;
        script(edit);
    };
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualItemRect(cell).center());
    m_script = nullptr;
    return opened;
}

// The IP-channel dialog of every recorder that lists IP channels, for each text input it
// shows: typed to its limit (in one-byte characters and with two-byte ones) and confirmed,
// the device holds the text whole; opened on a row after the dialog of a row whose text fills
// its field, and after a Refresh read a shorter text, it takes no more than that limit.
void tst_TextLimits::ipChannelDialogTextFitsTheRowAndGoesOutWhole()
{
    using namespace IpChannel;
    KVSimFleet *fleet = KVSimFleet::instance();
    QStringList problems;
    int devices = 0;
    int inputs = 0;
    int limitChecks = 0;
    int writeChecks = 0;
    QMap<QString, int> skipped;
    for (const QString &device : std::as_const(m_fleet.devices)) {
        Records shipped;
        QVERIFY(m_fleet.prepare(device, -1, &shipped));
        m_frame = m_fleet.fixture.open(device);
        if (!m_frame->isButtonListed(IPCamera::CatalogueIndex))
            continue;
        m_frame->pageButton(IPCamera::CatalogueIndex)->click();
        auto *page = qobject_cast<IPCamera *>(m_frame->page(IPCamera::CatalogueIndex));
        QVERIFY2(page && QTest::qWaitFor([page] { return page->isEnabled(); }, kTestWaitMs),
                 qPrintable(device));
        ++devices;
        // Two rows with a camera, past those a PoE port holds (the dialog edits none of
        // those), each holding `text` in every text field (the first row `first` where it is
        // given).
        const int analog = page->analogCount() + page->poePortCount();
        const int rowA = page->poePortCount();
        const auto rows = [&](const QByteArray &text, const RecordEdits::Field *field,
                              const QByteArray &first) {
            Records r = shipped;
            QVector<QByteArray> &items = r[ParamId].items;
            for (int row : {0, 1}) {
                if (analog + row >= items.size())
                    return r;
                ByteRecord rec = ByteRecord::fromBytes(items[analog + row]);
                rec.setU32(Selector, selectorWord(analog + row));
                rec.setU8(InUse, 1);
                rec.setText(Address, AddressWidth, QStringLiteral("10.9.9.%1").arg(row + 1));
                QByteArray bytes = rec.bytes();
                for (int at : {int(User), int(Password), int(Alias)})
                    writeText(&bytes, {at, TextWidth}, text);
                if (row == 0 && field)
                    writeText(&bytes, *field, first);
                items[analog + row] = bytes;
            }
            return r;
        };
        const Records shortTexts = rows(kShort, nullptr, {});
        setDeviceOf(device, shortTexts);
        m_frame->brush();
        if (!page->rowHasCamera(rowA) || !page->rowHasCamera(rowA + 1)) {
            problems << device + QStringLiteral(": no two rows with a camera to edit");
            continue;
        }
        QList<RecordEdits::Field> fields;
        const bool opened = openChannelDialog(page, rowA, [&](IPCEdit *edit) {
            for (const RecordEdits::Binding &b : edit->edits().bindings()) {
                if (b.kind != RecordEdits::Kind::Text || b.fields.size() != 1)
                    continue;
                if (InputSweep::reachable(b.input, edit))
                    fields << b.fields.first();
                else
                    ++skipped[QStringLiteral("not reached: a row the dialog does not show "
                                             "(the alias)")];
            }
            edit->findChild<QPushButton *>(QStringLiteral("m_pBtnCancel"))->click();
        });
        if (!opened)
            problems << device + QStringLiteral(": the edit cell opened no dialog");
        for (const RecordEdits::Field &f : std::as_const(fields)) {
            ++inputs;
            const QString at = QStringLiteral("%1: IP-channel dialog text at %2")
                                   .arg(device).arg(f.offset);
            const auto inputOf = [&f](IPCEdit *edit) -> QLineEdit * {
                for (const RecordEdits::Binding &b : edit->edits().bindings()) {
                    if (b.fields.size() == 1 && b.fields.first().offset == f.offset)
                        return qobject_cast<QLineEdit *>(b.input.data());
                }
                return nullptr;
            };
            // Typed to the limit and confirmed: the device holds what the input showed.
            int limit = -1;
            for (const QString &c : kTypedTexts) {
                setDeviceOf(device, shortTexts);
                m_frame->brush();
                QString typed;
                bool refused = false;
                const bool shown = openChannelDialog(page, rowA, [&](IPCEdit *edit) {
                    QLineEdit *input = inputOf(edit);
                    const int length = typedLength(input, edit->edits(), c);
                    if (limit < 0)
                        limit = length;
                    typed = input->text();
                    edit->okButton()->click();
                    refused = !edit->refusalLine()->text().isEmpty();
                });
                if (!shown || refused) {
                    ++skipped[shown ? QStringLiteral("texts the dialog refused")
                                    : QStringLiteral("dialogs not opened (a fault)")];
                    if (!shown)
                        problems << at + QStringLiteral(": the edit cell opened no dialog");
                    continue;
                }
                ++writeChecks;
                const QByteArray record =
                    fleet->device(device).currentImage(ParamId).items.value(analog);
                const QString held = ByteRecord::fromBytes(record).text(f.offset, f.width);
                if (held != typed)
                    problems << at + QStringLiteral(": %1 characters typed (%2 bytes), the "
                                                    "device holds %3")
                                         .arg(typed.size()).arg(typed.toUtf8().size())
                                         .arg(held.size());
            }
            // After the dialog of a row whose text fills the field, the next row's dialog,
            // then the device's text made short again and a Refresh: no more than the limit.
            const QByteArray full(f.width, 'L');
            setDeviceOf(device, rows(kShort, &f, full));
            m_frame->brush();
            const auto measure = [&](int row, const QString &when) {
                int length = -1;
                openChannelDialog(page, row, [&](IPCEdit *edit) {
                    length = typedLength(inputOf(edit), edit->edits());
                    edit->findChild<QPushButton *>(QStringLiteral("m_pBtnCancel"))->click();
                });
                ++limitChecks;
                if (length < 0 || length > limit)
                    problems << at + QStringLiteral(": takes %1 characters %2 (the limit %3)")
                                         .arg(length).arg(when).arg(limit);
            };
            openChannelDialog(page, rowA, [](IPCEdit *edit) {
                edit->findChild<QPushButton *>(QStringLiteral("m_pBtnCancel"))->click();
            });
            measure(rowA + 1, QStringLiteral("on the row after a full text"));
            setDeviceOf(device, shortTexts);
            m_frame->brush();
            measure(rowA, QStringLiteral("after a Refresh read a short text"));
        }
        m_fleet.fixture.dialog.reset();
        m_frame = nullptr;
    }
    QStringList reasons;
    for (auto it = skipped.cbegin(); it != skipped.cend(); ++it)
        reasons << QStringLiteral("%1 %2").arg(it.value()).arg(it.key());
    qInfo("IP-channel dialog: %d devices, %d text inputs checked; %d limit checks, %d saves; "
          "not checked: %s; %d faults", devices, inputs, limitChecks, writeChecks,
          qPrintable(reasons.join(QStringLiteral(", "))), int(problems.size()));
    for (const QString &p : std::as_const(problems))
        qInfo("%s", qPrintable(p));
    QVERIFY(devices > 0);
    QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("%1 faults").arg(problems.size())));
}

// Every text input of every page of every default-fleet device: random texts of characters of
// four bytes, marks, joined emoji, flags and right-to-left marks, pasted at once and typed one
// character at a time, then saved; and the device holding bytes that are no text in the field,
// the input edited. The device holds whole characters that begin what was typed and that the
// input showed (a cut told at the field), never a stand-in byte; or nothing was sent.
void tst_TextLimits::hostileTextReachesTheFieldWhole()
{
    QFETCH(QString, device);
    m_device = device;
    Records shipped;
    QVERIFY(m_fleet.prepare(device, -1, &shipped));
    m_frame = m_fleet.fixture.open(device);
    const QList<TextField> fields = textFields();
    m_fleet.fixture.dialog.reset();
    if (fields.isEmpty())
        QSKIP("no page of this device binds a text input");
    Records shortTexts = shipped;
    writeFields(&shortTexts, fields, kShort);
    // Bytes that are no UTF-8: a lone continuation byte, a lead byte without its follower.
    Records invalid = shipped;
    writeFields(&invalid, fields, QByteArrayLiteral("s\xff\xc3"));
    setDevice(shortTexts);
    m_frame = m_fleet.fixture.open(device);
    QRandomGenerator random(quint32(qHash(device)));
    QStringList problems;
    int saved = 0;
    for (const TextField &t : fields) {
        ParamDlg *page = ConfigPageFixture::openSavablePage(m_frame, t.page);
        ParamDlg *owner = nullptr;
        QLineEdit *edit = page ? inputOf(page, t, &owner) : nullptr;
        Recipe how;
        if (!edit || !open(page, edit, &how)
            || (t.item == RecordEdits::ShownItem && !showItem(page, owner, t, 0))) {
            m_frame->brush();
            continue;
        }
        const bool ascii = owner->edits().bindingOf(edit)->asciiOnly;
        for (int round = 0; round < 5; ++round) {
            const bool heldInvalid = round == 4;
            setDevice(heldInvalid ? invalid : shortTexts);
            refresh(page, how);
            if (t.item == RecordEdits::ShownItem && !showItem(page, owner, t, 0))
                break;
            QString typed = hostileText(random, random.bounded(1, t.field.width / 2 + 4));
            if (heldInvalid) {
                edit->setFocus();
                edit->end(false);
                edit->insert(QStringLiteral("x"));
            } else if (round % 2) {
                typed = typeEach(edit, typed);
            } else {
                pasteInto(edit, typed);
            }
            if (auto *twin = qobject_cast<QLineEdit *>(owner->edits().twinOf(edit)))
                pasteInto(twin, edit->text());
            if (ascii && !heldInvalid)
                typed = asciiOf(typed);
            const QString shown = edit->text();
            const bool told = FieldHint::shownIn(edit->window())
                && FieldHint::shownIn(edit->window())->field() == edit;
            const int item = t.item == RecordEdits::ShownItem
                ? owner->edits().shownItem(t.paramId) : t.item;
            const QByteArray before = PageRules::recordAt(
                KVSimFleet::instance()->device(device).currentImage(t.paramId), item);
            m_fleet.fixture.questions.clear();
            m_frame->paramSetSlot();
            const QByteArray after = PageRules::recordAt(
                KVSimFleet::instance()->device(device).currentImage(t.paramId), item);
            if (!m_fleet.fixture.questions.isEmpty() || after == before)
                continue;
            ++saved;
            ++m_hostile;
            const QString at = t.name() + (heldInvalid ? QStringLiteral(", held no text")
                                                       : round % 2 ? QStringLiteral(", typed")
                                                                   : QStringLiteral(", pasted"));
            const QString fault = heldFault(after.mid(t.field.offset, t.field.width),
                                            heldInvalid ? shown : typed, shown);
            if (!fault.isEmpty()) {
                ++m_broken;
                problems << at + QStringLiteral(": ") + fault;
            } else if (!heldInvalid && shown != typed && !told) {
                ++m_untold;
                problems << at + QStringLiteral(": cut without a word at the field");
            }
        }
        setDevice(shortTexts);
        m_frame->brush();
    }
    m_fleet.fixture.dialog.reset();
    m_frame = nullptr;
    qInfo("%s: %d text inputs, %d hostile texts saved, %d faults", qPrintable(device),
          int(fields.size()), saved, int(problems.size()));
    for (const QString &p : std::as_const(problems))
        qInfo("%s", qPrintable(p));
    QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("%1 faults").arg(problems.size())));
}

QTEST_MAIN(tst_TextLimits)
#include "tst_textlimits.moc"
