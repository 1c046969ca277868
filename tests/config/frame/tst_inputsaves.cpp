#include "ConfigPageFixture.h"
#include "FormKit.h"
#include "RecordEdits.h"
#include "RecordSweep.h"

#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QRegularExpression>
#include <QtTest>

using namespace ConfigTestEnv;
using namespace RecordSweep;

namespace {

// What an input shows, to compare after the device was read again.
QString shownOf(QWidget *input)
{
    if (auto *box = qobject_cast<QCheckBox *>(input))
        return box->isChecked() ? QStringLiteral("ticked") : QStringLiteral("clear");
    if (auto *combo = qobject_cast<QComboBox *>(input))
        return combo->currentText();
    if (auto *edit = qobject_cast<QLineEdit *>(input)) {
        // An address reads the same with or without leading zeros ("010.001.002.003").
        static const QRegularExpression dotted(QStringLiteral("^\\d+(\\.\\d+){3}$"));
        if (!dotted.match(edit->text().trimmed()).hasMatch())
            return edit->text();
        QStringList groups;
        for (const QString &g : edit->text().trimmed().split(QLatin1Char('.')))
            groups << QString::number(g.toInt());
        return groups.join(QLatin1Char('.'));
    }
    if (auto *time = qobject_cast<QDateTimeEdit *>(input))
        return time->dateTime().toString(Qt::ISODate);
    if (auto *slider = qobject_cast<QAbstractSlider *>(input))
        return QString::number(slider->value());
    return QString();
}

// A number in the input's range other than the one it shows.
QString otherNumber(const RecordEdits::Binding &b, const QString &shown)
{
    for (qint64 v : {b.maximum, b.minimum, b.minimum + 1, (b.minimum + b.maximum) / 2}) {
        if (v >= b.minimum && v <= b.maximum && QString::number(v) != shown.trimmed())
            return QString::number(v);
    }
    return QString();
}

// The device's records as the page last read them: what it answered where it was asked, its
// stored records elsewhere.
QHash<quint32, KVSimParamImage> recordsAsRead(const QString &device)
{
    KVSimFleet *fleet = KVSimFleet::instance();
    QHash<quint32, KVSimParamImage> images = fleet->device(device).allCurrentImages();
    for (auto it = images.begin(); it != images.end(); ++it) {
        const KVSimParamImage answered = fleet->answered(device, it.key());
        if (!answered.header.isEmpty())
            it->header = answered.header;
        for (int k = 0; k < answered.items.size() && k < it->items.size(); ++k) {
            if (!answered.items[k].isEmpty())
                it->items[k] = answered.items[k];
        }
    }
    return images;
}

// Changes the input as the operator would; false when it offers nothing else to choose. A
// value typed twice (a password and its confirmation) is typed into both.
bool changeInput(const RecordEdits::Binding &b, const RecordEdits &edits)
{
    QWidget *input = b.input;
    if (auto *box = qobject_cast<QCheckBox *>(input)) {
        clickBox(box);
        return true;
    }
    if (auto *combo = qobject_cast<QComboBox *>(input)) {
        // The next entry the list offers (an "other" entry stands for the device's value).
        const int entries = combo->count() - (FormKit::showsOtherValue(combo) ? 1 : 0);
        if (entries < 2 && !(entries == 1 && FormKit::showsOtherValue(combo)))
            return false;
        const int next = FormKit::showsOtherValue(combo) ? 0
                                                        : (combo->currentIndex() + 1) % entries;
        pickEntry(combo, next);
        return true;
    }
    if (auto *edit = qobject_cast<QLineEdit *>(input)) {
        QString text;
        switch (b.kind) {
        case RecordEdits::Kind::Number:
            text = otherNumber(b, edit->text());
            break;
        case RecordEdits::Kind::Address:
            text = edit->text() == QLatin1String("10.1.2.3") ? QStringLiteral("10.3.2.1")
                                                            : QStringLiteral("10.1.2.3");
            break;
        default:
            // Six characters: short passwords are refused.
            text = edit->text() == QLatin1String("zq7zq7") ? QStringLiteral("qz8qz8")
                                                          : QStringLiteral("zq7zq7");
            break;
        }
        if (text.isEmpty())
            return false;
        typeInto(edit, text);
        if (auto *twin = qobject_cast<QLineEdit *>(edits.twinOf(edit)))
            typeInto(twin, text);
        return true;
    }
    if (auto *time = qobject_cast<QDateTimeEdit *>(input)) {
        // The kit counts a clock's change only while one has the focus.
        time->setFocus();
        QFocusEvent in(QEvent::FocusIn);
        QCoreApplication::sendEvent(time, &in);
        time->stepBy(1);
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(time, &out);
        return true;
    }
    if (auto *slider = qobject_cast<QAbstractSlider *>(input)) {
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QCoreApplication::sendEvent(slider, &enter);
        slider->triggerAction(slider->value() < slider->maximum()
                                  ? QAbstractSlider::SliderSingleStepAdd
                                  : QAbstractSlider::SliderSingleStepSub);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(slider, &leave);
        return true;
    }
    return false;
}

// The page an input belongs to: its nearest page, the container's child page where it has one.
ParamDlg *ownerPage(QWidget *input, ParamDlg *page)
{
    for (QWidget *p = input->parentWidget(); p && p != page; p = p->parentWidget()) {
        if (auto *child = qobject_cast<ParamDlg *>(p))
            return child;
    }
    return page;
}

// The page and the child pages a container shows in it.
QList<ParamDlg *> pagesOf(ParamDlg *page)
{
    return QList<ParamDlg *>{page} + page->findChildren<ParamDlg *>();
}

// The inputs an operator can change on the page that neither edit a field nor choose what the
// page shows: whatever is typed or picked there would never reach the device.
QStringList unboundInputs(ParamDlg *page)
{
    QStringList list;
    const auto reachable = [page](QWidget *w) {
        for (QWidget *p = w->parentWidget(); p && p != page; p = p->parentWidget()) {
            // A list's own editor, or a spin box's line: part of another input.
            if (qobject_cast<QAbstractItemView *>(p) || qobject_cast<QAbstractSpinBox *>(p)
                || qobject_cast<QComboBox *>(p))
                return false;
        }
        return w->isVisibleTo(page) && w->isEnabled();
    };
    QList<QWidget *> inputs;
    for (QWidget *w : page->findChildren<QWidget *>()) {
        if (qobject_cast<QCheckBox *>(w) || qobject_cast<QComboBox *>(w)
            || qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractSlider *>(w)
            || qobject_cast<QDateTimeEdit *>(w))
            inputs << w;
    }
    for (QWidget *w : std::as_const(inputs)) {
        // A container's child page keeps the bindings of its own inputs.
        const RecordEdits &edits = ownerPage(w, page)->edits();
        if (!reachable(w) || edits.bindingOf(w) || edits.isSelector(w))
            continue;
        if (auto *edit = qobject_cast<QLineEdit *>(w); edit && edit->isReadOnly())
            continue;
        list << QStringLiteral("%1 %2").arg(QString::fromLatin1(w->metaObject()->className()),
                                            w->objectName());
    }
    return list;
}

// The bytes of the device's records that differ from `before` and lie outside every field
// the page counted as changed, and whether the input's own field changed at all.
QStringList strayBytes(const QHash<quint32, KVSimParamImage> &before,
                       const QHash<quint32, KVSimParamImage> &after, const RecordEdits &edits,
                       const RecordEdits::Binding &own, int ownItem)
{
    const auto ownField = [&own, ownItem](quint32 id, int item, int k) {
        if (id != own.paramId || item != ownItem)
            return false;
        for (const RecordEdits::Field &f : own.fields) {
            if (k >= f.offset && k < f.offset + f.width)
                return true;
        }
        return false;
    };
    QStringList list;
    const auto check = [&](quint32 id, int item, const QByteArray &a, const QByteArray &b) {
        if (a.size() != b.size()) {
            list << QStringLiteral("param %1 item %2: size %3 -> %4").arg(id).arg(item)
                        .arg(a.size()).arg(b.size());
            return;
        }
        for (int k = 0; k < a.size(); ++k) {
            if (a[k] != b[k] && !edits.isEdited(id, item, {k, 1}) && !deviceOwned(id, k)
                && !ownField(id, item, k))
                list << QStringLiteral("param %1 item %2 byte %3").arg(id).arg(item).arg(k);
        }
    };
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (isOrderRecord(it.key()))
            continue;
        const KVSimParamImage old = before.value(it.key());
        check(it.key(), RecordEdits::Header, old.header, it.value().header);
        for (int k = 0; k < it.value().items.size(); ++k)
            check(it.key(), k, old.items.value(k), it.value().items[k]);
    }
    return list;
}

} // namespace

// Every input an operator can reach on every page of every default-fleet device: one change
// and a Save write that input's field whole and nothing else.
class tst_InputSaves : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { m_fleet.fixture.stop(); }
    void init() { m_fleet.fixture.reset(); }
    void cleanup() { m_fleet.restore(); }

    void eachInputChangesItsFieldAlone_data();
    void eachInputChangesItsFieldAlone();

private:
    RecordSweep::Fleet m_fleet;
};

void tst_InputSaves::initTestCase()
{
    QVERIFY(m_fleet.start());
}

void tst_InputSaves::eachInputChangesItsFieldAlone_data()
{
    QTest::addColumn<QString>("device");
    for (const QString &name : std::as_const(m_fleet.devices))
        QTest::newRow(qPrintable(name)) << name;
}

// Every input the operator can reach on every page: one change and a Save write that input's
// field whole and nothing else, and the page read again shows the change.
void tst_InputSaves::eachInputChangesItsFieldAlone()
{
    QFETCH(QString, device);
    KVSimFleet *fleet = KVSimFleet::instance();
    const QHash<quint32, KVSimParamImage> original = m_fleet.keep(device);
    RemoteSetWidget *frame = m_fleet.fixture.open(device);
    QStringList problems;
    int changed = 0;
    for (int index = 0; index < RemoteSetWidget::PageCount; ++index) {
        if (!frame->isButtonListed(index))
            continue;
        frame->pageButton(index)->click();
        ParamDlg *page = frame->page(index);
        if (!page || frame->shownIndex() != index || !frame->saveContainer()->isVisibleTo(frame)
            || frame->needsFirstQuery(index))
            continue;
        for (const QString &input : unboundInputs(page))
            problems << QStringLiteral("page %1: %2 edits no field").arg(index).arg(input);
        // A container page and the child pages it shows: each binds its own inputs.
        int n = -1;
        for (ParamDlg *owner : pagesOf(page)) {
            const QList<RecordEdits::Binding> bindings = owner->edits().bindings();
            for (const RecordEdits::Binding &b : bindings) {
                ++n;
                QWidget *input = b.input;
                if (!input || !input->isVisibleTo(page) || !input->isEnabled()
                    || b.kind == RecordEdits::Kind::Area)
                    continue;
                const QString at =
                    QStringLiteral("page %1 input %2 (%3 at %4)").arg(index).arg(n)
                        .arg(QString::fromLatin1(input->metaObject()->className()))
                        .arg(b.fields.value(0).offset);
                if (deviceOwned(b.paramId, b.fields.value(0).offset))
                    continue;
                const QHash<quint32, KVSimParamImage> stored = fleet->device(device)
                                                                   .allCurrentImages();
                const QHash<quint32, KVSimParamImage> before = recordsAsRead(device);
                const int item = b.item == RecordEdits::ShownItem
                    ? owner->edits().shownItem(b.paramId)
                    : b.item;
                const int writesBefore = callCount(QStringLiteral("SetParam"));
                if (!changeInput(b, owner->edits()))
                    continue;
                const QString edited = shownOf(input);
                // Some inputs save at once (the image page's flips and modes): the change is
                // then on the device already, and that save cleared the page's marks.
                const bool savedAtOnce = callCount(QStringLiteral("SetParam")) > writesBefore;
                if (!savedAtOnce && !owner->edits().isEdited(b.paramId, item, b.fields.value(0)))
                    problems << at + QStringLiteral(": the change was not noted");
                // What the page counts as changed, before the Save forgets it.
                const RecordEdits marks = owner->edits();
                frame->paramSetSlot();
                ++changed;
                const QHash<quint32, KVSimParamImage> after = fleet->device(device)
                                                                  .allCurrentImages();
                const QStringList stray = strayBytes(before, after, marks, b, item);
                if (!stray.isEmpty())
                    problems << at + QStringLiteral(": also wrote ") + stray.mid(0, 4).join(
                                    QStringLiteral(", "));
                frame->brush();
                if (input && shownOf(input) != edited)
                    problems << at + QStringLiteral(": shows %1 after the read, not %2")
                                         .arg(shownOf(input), edited);
                // The device and the page back as they were for the next input.
                fleet->editDevice(device,
                                  [&stored](KVSimDevice &d) { d.setAllCurrentImages(stored); });
                frame->brush();
            }
        }
    }
    m_fleet.fixture.dialog.reset();
    for (const QString &problem : std::as_const(problems))
        qInfo("%s", qPrintable(problem));
    QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("%1 of %2 inputs")
                                                .arg(problems.size()).arg(changed)));
    QVERIFY(changed > 0);
}

QTEST_MAIN(tst_InputSaves)
#include "tst_inputsaves.moc"
