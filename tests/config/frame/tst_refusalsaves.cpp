#include "ConfigPageFixture.h"
#include "FormKit.h"
#include "RecordEdits.h"
#include "RecordSweep.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QValidator>
#include <QtTest>

using namespace ConfigTestEnv;
using namespace RecordSweep;

namespace {

// "Enter a whole number from %1 to %2." as the numbered texts show it.
const QString kRefusalRangeText = QStringLiteral("t4571");

// The Saves of the parameter the device was sent so far.
int refusalSentCount(quint32 paramId)
{
    return callCount(QStringLiteral("SetParam"), QStringLiteral("param %1 header").arg(paramId));
}

qint64 refusalWidthMaximum(int width)
{
    return width >= 8 ? std::numeric_limits<qint64>::max() : (qint64(1) << (8 * width)) - 1;
}

// A value the field's bytes hold that lies outside the input's range; false when there is none.
bool refusalOutsideRange(const RecordEdits::Binding &b, qint64 *value)
{
    const int width = b.fields.value(0).width;
    if (width <= 0 || width > 4)
        return false;
    if (b.maximum < refusalWidthMaximum(width)) {
        *value = b.maximum + 1;
        return true;
    }
    if (b.minimum > 0) {
        *value = b.minimum - 1;
        return true;
    }
    return false;
}

void refusalWriteValue(QByteArray &record, const RecordEdits::Field &f, qint64 value)
{
    if (record.size() < f.offset + f.width)
        return;
    for (int k = 0; k < f.width; ++k)
        record[f.offset + k] = char((quint64(value) >> (8 * k)) & 0xFF);
}

// The records the binding's field lies in: its item, or every item for a chosen channel's.
void refusalFillOutside(KVSimParamImage &image, const RecordEdits::Binding &b, qint64 value)
{
    for (const RecordEdits::Field &f : b.fields) {
        if (b.item == RecordEdits::Header)
            refusalWriteValue(image.header, f, value);
        else if (b.item == RecordEdits::ShownItem)
            for (QByteArray &item : image.items)
                refusalWriteValue(item, f, value);
        else if (b.item < image.items.size())
            refusalWriteValue(image.items[b.item], f, value);
    }
}

QList<ParamDlg *> refusalPagesOf(ParamDlg *page)
{
    return QList<ParamDlg *>{page} + page->findChildren<ParamDlg *>();
}

// The Number inputs an operator can type into on the page, with the page that binds each.
QList<QPair<ParamDlg *, RecordEdits::Binding>> refusalNumberInputs(ParamDlg *page)
{
    QList<QPair<ParamDlg *, RecordEdits::Binding>> list;
    for (ParamDlg *owner : refusalPagesOf(page)) {
        for (const RecordEdits::Binding &b : owner->edits().bindings()) {
            auto *edit = qobject_cast<QLineEdit *>(b.input.data());
            if (b.kind == RecordEdits::Kind::Number && edit && !edit->isReadOnly()
                && !deviceOwned(b.paramId, b.fields.value(0).offset))
                list.append({owner, b});
        }
    }
    return list;
}

bool refusalReachable(const QWidget *input, const ParamDlg *page)
{
    return input && input->isVisibleTo(page) && input->isEnabled();
}

// What the operator can type into the input: the text, unless its validator or length
// refuses it.
bool refusalTypeable(QLineEdit *edit, const QString &text)
{
    if (edit->maxLength() < text.size())
        return false;
    if (const QValidator *v = edit->validator()) {
        QString probe = text;
        int at = 0;
        if (v->validate(probe, at) == QValidator::Invalid)
            return false;
    }
    return true;
}

// Whether the refusal begins with a label the page shows ("<label>: ..." in the status line).
bool refusalNamesLabel(const QWidget *page, const QString &refusal)
{
    for (const QLabel *label : page->findChildren<QLabel *>()) {
        QString text = label->text().simplified();
        while (text.endsWith(QLatin1Char(':')))
            text.chop(1);
        if (label->isVisibleTo(page) && !text.isEmpty()
            && refusal.startsWith(text + QStringLiteral(": ")))
            return true;
    }
    return false;
}

// Another input of the page the operator can change by a pick or a click (not a number: the
// page's numbers all hold values out of range).
QWidget *refusalOtherInput(ParamDlg *page, const QWidget *number)
{
    for (ParamDlg *owner : refusalPagesOf(page)) {
        for (const RecordEdits::Binding &b : owner->edits().bindings()) {
            if (b.input == number || !refusalReachable(b.input, page)
                || deviceOwned(b.paramId, b.fields.value(0).offset))
                continue;
            if (auto *combo = qobject_cast<QComboBox *>(b.input.data()); combo
                && combo->count() - (FormKit::showsOtherValue(combo) ? 1 : 0) > 1)
                return combo;
            if (qobject_cast<QCheckBox *>(b.input.data()))
                return b.input;
        }
    }
    return nullptr;
}

void refusalChange(QWidget *input)
{
    if (auto *combo = qobject_cast<QComboBox *>(input)) {
        const int entries = combo->count() - (FormKit::showsOtherValue(combo) ? 1 : 0);
        pickEntry(combo, FormKit::showsOtherValue(combo) ? 0
                                                         : (combo->currentIndex() + 1) % entries);
    } else if (auto *box = qobject_cast<QCheckBox *>(input)) {
        clickBox(box);
    }
}

// Hostile number texts for an input of the range: each with the value it is, where it is a
// whole number of the range as typed (else refused, nothing sent).
struct HostileNumber
{
    QString text;
    bool taken;
    qint64 value;
};

QList<HostileNumber> hostileNumbers(qint64 minimum, qint64 maximum)
{
    const qint64 mid = minimum + (maximum - minimum) / 2;
    const QString m = QString::number(mid);
    QString arabic;
    QString wide;
    for (const QChar c : m) {
        arabic += QChar(0x0660 + (c.unicode() - '0'));
        wide += QChar(0xFF10 + (c.unicode() - '0'));
    }
    QList<HostileNumber> list = {
        {m, true, mid},
        {QStringLiteral("0") + QString::number(maximum), false, 0},
        {QStringLiteral("+") + QString::number(maximum), false, 0},
        {QString::number(maximum) + QStringLiteral("0"), false, 0},
        {m + QStringLiteral(".5"), false, 0},
        {m + QStringLiteral(",0"), false, 0},
        {QStringLiteral(" ") + m, false, 0},
        {m + QStringLiteral(" "), false, 0},
        {arabic, false, 0},
        {wide, false, 0},
        {QStringLiteral("1e3"), false, 0},
        {QStringLiteral("99999999999999999999999"), false, 0},
    };
    if (minimum >= 0)
        list.append({QStringLiteral("-") + m, false, 0});
    return list;
}

qint64 refusalFieldValue(const QByteArray &record, const RecordEdits::Field &f)
{
    quint64 v = 0;
    for (int k = f.width - 1; k >= 0; --k)
        v = (v << 8) | quint8(record.at(f.offset + k));
    return qint64(v);
}

} // namespace

// A device may hold a number outside what a page's input takes (older firmware, another
// client). Every page of every default-fleet device reads records whose every bound number
// is out of range: a Save without an edit, or with an edit of another field, is not refused
// for them; an edit of one number is refused only when it is out of range, in the status line
// (the form every page shares), and the refusal names the field as the page labels it.
class tst_RefusalSaves : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_fleet.start()); }
    void cleanupTestCase() { m_fleet.fixture.stop(); }
    void init() { m_fleet.fixture.reset(); }
    void cleanup() { m_fleet.restore(); }

    void refusedOnlyForTheEditedField_data();
    void refusedOnlyForTheEditedField();
    void hostileNumbersAreRefusedOrWrittenWhole_data() { refusedOnlyForTheEditedField_data(); }
    void hostileNumbersAreRefusedOrWrittenWhole();

private:
    // The Save's outcome: empty when it went out, else what refused it.
    QString save(quint32 paramId);

    RecordSweep::Fleet m_fleet;
};

void tst_RefusalSaves::refusedOnlyForTheEditedField_data()
{
    QTest::addColumn<QString>("device");
    for (const QString &name : std::as_const(m_fleet.devices))
        QTest::newRow(qPrintable(name)) << name;
}

QString tst_RefusalSaves::save(quint32 paramId)
{
    RemoteSetWidget *frame = m_fleet.fixture.frame();
    m_fleet.fixture.questions.clear();
    const int before = refusalSentCount(paramId);
    frame->paramSetSlot();
    if (!m_fleet.fixture.questions.isEmpty())
        return QStringLiteral("question \"%1\"").arg(m_fleet.fixture.questions.first().message);
    if (frame->statusText().contains(kRefusalRangeText))
        return QStringLiteral("status \"%1\"").arg(frame->statusText());
    if (refusalSentCount(paramId) == before)
        return QStringLiteral("nothing sent (status \"%1\")").arg(frame->statusText());
    return QString();
}

void tst_RefusalSaves::refusedOnlyForTheEditedField()
{
    QFETCH(QString, device);
    KVSimFleet *fleet = KVSimFleet::instance();
    m_fleet.keep(device);
    RemoteSetWidget *frame = m_fleet.fixture.open(device);
    QStringList problems;
    int fields = 0, refusals = 0, pagesFilled = 0;
    // Numbers typed away and back before another input's Save, and those refused.
    int typedBack = 0, typedBackRefused = 0;
    for (int index = 0; index < RemoteSetWidget::PageCount; ++index) {
        if (!frame->isButtonListed(index))
            continue;
        frame->pageButton(index)->click();
        ParamDlg *page = frame->page(index);
        if (!page || frame->shownIndex() != index || !frame->saveContainer()->isVisibleTo(frame)
            || frame->needsFirstQuery(index))
            continue;
        const auto inputs = refusalNumberInputs(page);
        // Every bound number of the page out of its range on the device, read again.
        QHash<quint32, KVSimParamImage> filled = fleet->device(device).allCurrentImages();
        bool any = false;
        for (const auto &[owner, b] : inputs) {
            qint64 value = 0;
            if (!filled.contains(b.paramId) || isOrderRecord(b.paramId)
                || !refusalOutsideRange(b, &value))
                continue;
            refusalFillOutside(filled[b.paramId], b, value);
            any = true;
        }
        if (!any)
            continue;
        ++pagesFilled;
        const auto reset = [&] {
            fleet->editDevice(device, [&filled](KVSimDevice &d) { d.setAllCurrentImages(filled); });
            frame->brush();
        };
        reset();
        const QString at = QStringLiteral("page %1").arg(index);
        if (!frame->holdsRead(index)) {
            problems << at + QStringLiteral(": did not read the filled records");
            continue;
        }
        // A plain Save: nothing edited, nothing refused.
        const QString plain = save(inputs.first().second.paramId);
        if (!plain.isEmpty() && !plain.startsWith(QLatin1String("nothing sent")))
            problems << at + QStringLiteral(", plain Save refused: ") + plain;
        for (const auto &[owner, b] : inputs) {
            reset();
            auto *edit = qobject_cast<QLineEdit *>(b.input.data());
            if (!refusalReachable(edit, page))
                continue;
            const QString field = QStringLiteral("%1 input at %2 (%3 to %4)").arg(at)
                                      .arg(b.fields.value(0).offset).arg(b.minimum)
                                      .arg(b.maximum);
            ++fields;
            // Within its range: sent, whatever the other numbers hold.
            QString inside;
            for (qint64 v : {b.minimum, b.maximum, (b.minimum + b.maximum) / 2}) {
                const QString text = QString::number(v);
                if (text != edit->text() && refusalTypeable(edit, text)) {
                    inside = text;
                    break;
                }
            }
            if (!inside.isEmpty()) {
                typeInto(edit, inside);
                const QString outcome = save(b.paramId);
                if (!outcome.isEmpty())
                    problems << field + QStringLiteral(", ") + inside + QStringLiteral(": ")
                                    + outcome;
                reset();
                // Typed away and back to what the device holds, then another input changed:
                // the number shows as read, so it stops nothing.
                const QString held = edit->text();
                if (QWidget *other = refusalOtherInput(page, b.input)) {
                    typeInto(edit, inside);
                    typeInto(edit, held);
                    refusalChange(other);
                    m_fleet.fixture.questions.clear();
                    frame->paramSetSlot();
                    ++typedBack;
                    if (frame->statusText().endsWith(kRefusalRangeText)) {
                        ++typedBackRefused;
                        problems << field + QStringLiteral(", %1 typed away and back, another "
                                                           "input changed: refused \"%2\"")
                                                .arg(held, frame->statusText());
                    }
                    reset();
                }
            }
            // Outside it, as far as the input lets the operator type: refused, named. Not the
            // value the device holds: typed back, that one shows as read and goes back as it
            // came.
            QString outside;
            for (qint64 v : {b.maximum + 1, b.minimum - 1, b.maximum + 2}) {
                if (QString::number(v) != edit->text().trimmed()
                    && refusalTypeable(edit, QString::number(v))) {
                    outside = QString::number(v);
                    break;
                }
            }
            if (outside.isEmpty() || !refusalReachable(edit, page))
                continue;
            typeInto(edit, outside);
            const int before = refusalSentCount(b.paramId);
            m_fleet.fixture.questions.clear();
            frame->paramSetSlot();
            ++refusals;
            const QString status = frame->statusText();
            const QString refusal = m_fleet.fixture.questions.isEmpty()
                ? status
                : m_fleet.fixture.questions.first().message;
            if (refusalSentCount(b.paramId) != before)
                problems << field + QStringLiteral(", ") + outside + QStringLiteral(": sent");
            // One form on every page: the status line, never a box of the page's own.
            else if (!m_fleet.fixture.questions.isEmpty())
                problems << field + QStringLiteral(", ") + outside
                                + QStringLiteral(": refused in a box \"%1\"").arg(refusal);
            else if (!status.endsWith(kRefusalRangeText))
                problems << field + QStringLiteral(", ") + outside
                                + QStringLiteral(": not refused (status \"%1\")").arg(status);
            else if (!refusalNamesLabel(page, refusal))
                problems << field + QStringLiteral(", ") + outside
                                + QStringLiteral(": \"%1\" names no label the page shows")
                                      .arg(refusal);
        }
    }
    m_fleet.fixture.dialog.reset();
    for (const QString &problem : std::as_const(problems))
        qInfo("%s", qPrintable(problem));
    qInfo("%s: %d pages filled, %d number fields edited, %d refusals", qPrintable(device),
          pagesFilled, fields, refusals);
    qInfo("%s: %d of %d held numbers typed away and back refused another input's Save",
          qPrintable(device), typedBackRefused, typedBack);
    QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("%1 problems").arg(problems.size())));
    QVERIFY(fields > 0);
}

// Every number input of every page of every default-fleet device, pasted and typed a table of
// hostile texts (a digit too many, signs, separators, spaces, other scripts' digits, past the
// range): the input keeps what was typed whole, and a Save writes exactly the number where it
// is one of the range, else is refused in the status line naming the field, sending nothing.
void tst_RefusalSaves::hostileNumbersAreRefusedOrWrittenWhole()
{
    QFETCH(QString, device);
    KVSimFleet *fleet = KVSimFleet::instance();
    m_fleet.keep(device);
    RemoteSetWidget *frame = m_fleet.fixture.open(device);
    const QHash<quint32, KVSimParamImage> shipped = fleet->device(device).allCurrentImages();
    QStringList problems;
    int probes = 0;
    int inputs = 0;
    for (int index = 0; index < RemoteSetWidget::PageCount; ++index) {
        if (!frame->isButtonListed(index))
            continue;
        frame->pageButton(index)->click();
        ParamDlg *page = frame->page(index);
        if (!page || frame->shownIndex() != index || !frame->saveContainer()->isVisibleTo(frame)
            || frame->needsFirstQuery(index))
            continue;
        for (const auto &[owner, b] : refusalNumberInputs(page)) {
            auto *edit = qobject_cast<QLineEdit *>(b.input.data());
            if (!refusalReachable(edit, page) || isOrderRecord(b.paramId))
                continue;
            ++inputs;
            for (const HostileNumber &h : hostileNumbers(b.minimum, b.maximum)) {
                for (const bool typed : {false, true}) {
                    fleet->editDevice(device,
                                      [&shipped](KVSimDevice &d) { d.setAllCurrentImages(shipped); });
                    frame->brush();
                    if (!refusalReachable(edit, page))
                        break;
                    edit->setFocus();
                    edit->selectAll();
                    if (typed) {
                        edit->del();
                        for (const QChar c : h.text)
                            edit->insert(QString(c));
                    } else {
                        edit->insert(h.text);
                    }
                    ++probes;
                    const QString at = QStringLiteral("page %1 input at %2 (%3 to %4), \"%5\" %6")
                                           .arg(index).arg(b.fields.value(0).offset)
                                           .arg(b.minimum).arg(b.maximum).arg(h.text)
                                           .arg(typed ? QStringLiteral("typed")
                                                      : QStringLiteral("pasted"));
                    if (edit->text() != h.text) {
                        problems << at + QStringLiteral(": the input shows \"%1\"")
                                             .arg(edit->text());
                        continue;
                    }
                    const int before = refusalSentCount(b.paramId);
                    m_fleet.fixture.questions.clear();
                    frame->paramSetSlot();
                    const bool sent = refusalSentCount(b.paramId) != before;
                    const QString status = frame->statusText();
                    if (!h.taken) {
                        if (sent)
                            problems << at + QStringLiteral(": sent");
                        else if (!status.endsWith(kRefusalRangeText)
                                 || !refusalNamesLabel(page, status))
                            problems << at + QStringLiteral(": refused without naming the "
                                                            "field (status \"%1\")").arg(status);
                        continue;
                    }
                    const int item = b.item == RecordEdits::ShownItem
                        ? owner->edits().shownItem(b.paramId) : b.item;
                    const QByteArray record = PageRules::recordAt(
                        fleet->device(device).currentImage(b.paramId), item);
                    const RecordEdits::Field f = b.fields.value(0);
                    if (!sent)
                        problems << at + QStringLiteral(": not sent (status \"%1\")").arg(status);
                    else if (b.fields.size() == 1 && f.width <= 4
                             && record.size() >= f.offset + f.width
                             && refusalFieldValue(record, f) != h.value)
                        problems << at + QStringLiteral(": the device holds %1")
                                             .arg(refusalFieldValue(record, f));
                }
            }
        }
    }
    fleet->editDevice(device, [&shipped](KVSimDevice &d) { d.setAllCurrentImages(shipped); });
    m_fleet.fixture.dialog.reset();
    for (const QString &problem : std::as_const(problems))
        qInfo("%s", qPrintable(problem));
    qInfo("%s: %d number inputs, %d hostile numbers, %d faults", qPrintable(device), inputs,
          probes, int(problems.size()));
    QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("%1 problems").arg(problems.size())));
}

int main(int argc, char **argv)
{
    // Texts read "t<id>", so a refusal shows which text and which label it names.
    prepareHome(QStringLiteral("vexacfgrefusals"));
    QApplication app(argc, argv);
    tst_RefusalSaves tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_refusalsaves.moc"
