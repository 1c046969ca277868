#include "ValueRules.h"
#include "FieldHint.h"
#include "LanguageTable.h"
#include "CloudEmailPage.h"
#include "CloudStoragePage.h"
#include "ComboBox.h"
#include "DateEdit.h"
#include "GeneralPage.h"
#include "GeneralRules.h"
#include "NetworkPage.h"
#include "NetworkRules.h"
#include "InputSweep.h"
#include "PageRules.h"
#include "TimeEdit.h"
#include "UsersPage.h"

#include <QtEndian>
#include <QtTest>

using namespace ConfigTestEnv;
using namespace RecordSweep;
using namespace InputSweep;

namespace {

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

// The inputs an operator can change on the page that neither edit a field nor choose what the
// page shows: whatever is typed or picked there would never reach the device.
QStringList unboundInputs(ParamDlg *page)
{
    QStringList list;
    for (QWidget *w : page->findChildren<QWidget *>()) {
        if (!qobject_cast<QCheckBox *>(w) && !qobject_cast<QComboBox *>(w)
            && !qobject_cast<QLineEdit *>(w) && !qobject_cast<QAbstractSlider *>(w)
            && !qobject_cast<QDateTimeEdit *>(w))
            continue;
        bool inner = false;
        ParamDlg *owner = page;
        for (QWidget *p = w->parentWidget(); p && p != page; p = p->parentWidget()) {
            // A list's own editor, or a spin box's line: part of another input.
            inner = inner || qobject_cast<QAbstractItemView *>(p)
                || qobject_cast<QAbstractSpinBox *>(p) || qobject_cast<QComboBox *>(p);
            // A container's child page keeps the bindings of its own inputs.
            if (auto *child = qobject_cast<ParamDlg *>(p); child && owner == page)
                owner = child;
        }
        if (inner || !reachable(w, page) || owner->edits().bindingOf(w)
            || owner->edits().isSelector(w))
            continue;
        if (auto *edit = qobject_cast<QLineEdit *>(w); edit && edit->isReadOnly())
            continue;
        list << QStringLiteral("%1 %2").arg(QString::fromLatin1(w->metaObject()->className()),
                                            w->objectName());
    }
    return list;
}

// A bound input of a page and what opens it.
struct Target
{
    QPointer<ParamDlg> owner;
    QPointer<QWidget> input;
    Recipe recipe;

    const RecordEdits::Binding *binding() const
    {
        return owner ? owner->edits().bindingOf(input) : nullptr;
    }
};

// A field of a record as the sweep expects it changed: a binding's fields at an item.
using Expected = PageRules::Place;

Expected expectedOf(const Target &t)
{
    const RecordEdits::Binding *b = t.binding();
    if (!b)
        return {};
    const int item = b->item == RecordEdits::ShownItem ? t.owner->edits().shownItem(b->paramId)
                                                       : b->item;
    return {b->paramId, item, b->fields};
}

// The field of the input's twin (a password's confirmation): the operator types both, and
// the sweep does, so both fields are the operator's edit.
QList<Expected> twinField(const Target &t)
{
    QWidget *twin = t.owner ? t.owner->edits().twinOf(t.input) : nullptr;
    if (!twin)
        return {};
    return {expectedOf({t.owner, twin, {}})};
}

// Whether the device holds anything new in the expected field.
bool fieldChanged(const QHash<quint32, KVSimParamImage> &before,
                  const QHash<quint32, KVSimParamImage> &after, const Expected &e)
{
    const QByteArray a = PageRules::recordAt(before.value(e.paramId), e.item);
    const QByteArray b = PageRules::recordAt(after.value(e.paramId), e.item);
    for (const RecordEdits::Field &f : e.fields) {
        if (a.mid(f.offset, f.width) != b.mid(f.offset, f.width))
            return true;
    }
    return false;
}

// The field against the binding's encoding: a number is the field's little-endian value, a
// text fills its field whole (its bytes, then zeros), so no byte of the old value is left.
QString encodingFault(const Target &t, const Expected &e,
                      const QHash<quint32, KVSimParamImage> &after)
{
    const RecordEdits::Binding *b = t.binding();
    auto *edit = qobject_cast<QLineEdit *>(t.input.data());
    if (!b || !edit || e.fields.size() != 1)
        return QString();
    const RecordEdits::Field f = e.fields.first();
    const QByteArray field =
        PageRules::recordAt(after.value(e.paramId), e.item).mid(f.offset, f.width);
    if (field.size() != f.width)
        return QString();
    if (b->kind == RecordEdits::Kind::Number && f.width <= 8) {
        quint64 value = 0;
        for (int k = f.width - 1; k >= 0; --k)
            value = (value << 8) | quint8(field[k]);
        if (QString::number(value) != edit->text().trimmed())
            return QStringLiteral("holds %1, the input shows %2").arg(value).arg(edit->text());
    } else if (b->kind == RecordEdits::Kind::Text) {
        QByteArray text = edit->text().toUtf8().left(f.width);
        text.append(QByteArray(f.width - text.size(), '\0'));
        if (field != text)
            return QStringLiteral("holds \"%1\", not the text whole")
                .arg(QString::fromLatin1(field.toHex(' ')));
    }
    return QString();
}

// A refusal a page's rule makes for what it shows now, with the question it asks: such a
// change is refused with a question to the operator, not lost. Empty `why`: none applies.
struct RuleRefusal
{
    int titleId = 0;
    QString why;
};

// The page rules that refuse a Save the operator's change leads to:
// - the general page's daylight-saving rule by date whose start comes after its end (a start
//   stepped past an end the device never held);
// - the network page's static mode with no address (0.0.0.0 or 255.255.255.255), once the
//   operator chose the mode or typed the address;
// - the Users page's password switched on with no password typed.
RuleRefusal refusedByRule(ParamDlg *page)
{
    if (auto *general = qobject_cast<GeneralPage *>(page)) {
        if (general->dstRuleCombo()->currentIndex() == 1
            && GeneralRules::dateRuleRefused(general->ruleDateEdit(false)->date(),
                                             general->ruleTimeEdit(true, false)->time(),
                                             general->ruleDateEdit(true)->date(),
                                             general->ruleTimeEdit(true, true)->time()))
            return {1631, QStringLiteral("a daylight-saving start after its end")};
    }
    if (auto *network = qobject_cast<NetworkPage *>(page)) {
        // Refused at the field (no question: title 0) by the rules of a device's address and
        // of the gateway beside it, judged again when the address or the mask changes.
        const QString ip = network->rowEdit(NetworkRules::Ip)->text();
        const QString mask = network->rowEdit(NetworkRules::Mask)->text();
        const QString gateway = network->rowEdit(NetworkRules::Gateway)->text();
        const bool ipChanged = network->inputChanged(network->rowEdit(NetworkRules::Ip));
        const bool maskChanged = network->inputChanged(network->rowEdit(NetworkRules::Mask));
        if (network->modeCombo()->currentData().toInt() == 2
            && ValueRules::deviceAddressRefusal(ip, mask) != 0
            && (network->inputChanged(network->modeCombo()) || ipChanged))
            return {0, QStringLiteral("a static mode without an address")};
        if ((ipChanged || maskChanged)
            && ValueRules::gatewayRefusal(gateway, ip, mask) != 0)
            return {0, QStringLiteral("an address or mask the gateway beside it does not fit")};
    }
    if (auto *users = qobject_cast<UsersPage *>(page)) {
        if (users->passwordSwitch()->currentIndex() == 1 && users->passwordEdited()
            && users->newPasswordField()->text().isEmpty())
            return {1631, QStringLiteral("a password switched on without one typed")};
    }
    return {};
}

// What the sweep found of a device's inputs.
struct Coverage
{
    int bound = 0;
    int firstShown = 0; // reachable as the page first shows, without opening anything
    int reached = 0;
    QMap<QString, int> unreachable;
    QMap<QString, int> notDriven; // reachable, yet the sweep could not drive them
    QMap<QString, int> refused;   // driven, and the Save refused as the page's rule says

    int reachable() const
    {
        int n = bound;
        for (int v : unreachable)
            n -= v;
        return n;
    }
};

QString reasonsOf(const QMap<QString, int> &reasons)
{
    QStringList list;
    for (auto it = reasons.cbegin(); it != reasons.cend(); ++it)
        list << QStringLiteral("%1 %2").arg(it.value()).arg(it.key());
    return list.join(QStringLiteral("; "));
}

// The fields the page rules excuse for the operator's edits `edited` on page `index`: each
// named by a rule of the table whose check holds for what the device now holds. What the
// page showed changed with the edits (`seen`) is excused only where a rule names it.
QList<Expected> byPageRules(int index, const QList<Expected> &edited,
                            const QHash<quint32, KVSimParamImage> &after,
                            const QList<Expected> &seen)
{
    return PageRules::excused(index, edited, after, seen);
}

} // namespace

// Every input an operator can reach on every page of every default-fleet device, opened the
// way the operator opens it: one change and a Save write that input's field alone and whole;
// a change set back writes nothing; two changes write their two fields alone.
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
    void checkerTakesOnlyWhatARuleNames_data();
    void checkerTakesOnlyWhatARuleNames();

private:
    // One page of the open dialog: its targets found, opened and driven.
    void sweepPage(int index, Coverage *coverage, QStringList *problems);
    QList<Target> findTargets(ParamDlg *page, Coverage *coverage);
    void open(ParamDlg *page, QList<Target> *targets, Coverage *coverage);
    bool applyRecipe(const Recipe &recipe, QWidget *page);
    void revertRecipe(const Recipe &recipe);
    // The device and the page back as they were read, the openers as they first were.
    void resetPage(bool deviceChanged);
    void save();
    QList<Expected> recipeFields(const Recipe &recipe, ParamDlg *page) const;
    void note(const QString &problem, int index, quint32 paramId);

    RecordSweep::Fleet m_fleet;
    QString m_device;
    RemoteSetWidget *m_frame = nullptr;
    QHash<quint32, KVSimParamImage> m_stored;
    QHash<QWidget *, int> m_initial;
    QList<QPointer<ParamDlg>> m_enabledAtFirst;
    QStringList *m_problems = nullptr;
    QString m_tag;
};

void tst_InputSaves::initTestCase()
{
    // The words the operator reads: a refusal at a field is checked by what its hint and the
    // status line say, and with no language loaded every reason reads empty.
    loadLanguage(QStringLiteral(VEXA_PROGRAM_DIR "/Language/ENU.xml"));
    QVERIFY(!getText(ValueRules::SubnetText).isEmpty());
    QVERIFY(m_fleet.start());
}

void tst_InputSaves::eachInputChangesItsFieldAlone_data()
{
    // VEXA_INPUT_SWEEP_PART=k/n takes every n-th device from the k-th (from 1), so that
    // several processes share the walk.
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("fill");
    int part = 0;
    int parts = 1;
    const QStringList split = qEnvironmentVariable("VEXA_INPUT_SWEEP_PART").split(QLatin1Char('/'));
    if (split.size() == 2) {
        part = split[0].toInt() - 1;
        parts = qMax(1, split[1].toInt());
    }
    for (int k = 0; k < m_fleet.devices.size(); ++k) {
        if (k % parts == part)
            addFillRows(m_fleet.devices[k]);
    }
}

void tst_InputSaves::note(const QString &problem, int, quint32)
{
    *m_problems << m_tag + problem;
}

bool tst_InputSaves::applyRecipe(const Recipe &recipe, QWidget *page)
{
    for (const Opening &o : recipe) {
        if (!applyOpening(o, page))
            return false;
    }
    return true;
}

void tst_InputSaves::revertRecipe(const Recipe &recipe)
{
    for (int k = int(recipe.size()) - 1; k >= 0; --k) {
        QWidget *w = recipe[k].widget;
        if (w && m_initial.contains(w) && openerState(w) != m_initial.value(w))
            applyOpening({w, m_initial.value(w)}, m_frame);
    }
}

void tst_InputSaves::resetPage(bool deviceChanged)
{
    // Tabs and lists that choose what shows go back first: their pages may store the shown
    // channel when it is left.
    for (auto it = m_initial.cbegin(); it != m_initial.cend(); ++it) {
        if (it.key() && openerState(it.key()) != it.value())
            applyOpening({it.key(), it.value()}, m_frame);
    }
    KVSimFleet *fleet = KVSimFleet::instance();
    if (deviceChanged) {
        fleet->editDevice(m_device,
                          [this](KVSimDevice &d) { d.setAllCurrentImages(m_stored); });
    }
    fleet->clearJournal();
    m_frame->brush();
    settlePage(m_frame, m_enabledAtFirst);
}

void tst_InputSaves::save()
{
    m_frame->paramSetSlot();
}

// What every bound input of the page shows, by input.
// What each bound input shows, and whether the operator sees it.
struct Shown
{
    QString value;
    bool visible = false;
};

QHash<QWidget *, Shown> shownInputs(ParamDlg *page)
{
    QHash<QWidget *, Shown> shown;
    for (ParamDlg *owner : pagesOf(page)) {
        for (const RecordEdits::Binding &b : owner->edits().bindings()) {
            if (b.input)
                shown.insert(b.input, {shownOf(b.input), b.input->isVisibleTo(page)});
        }
    }
    return shown;
}

// The fields of the inputs the page changed itself with the operator's changes (a list
// refilled, a rate that comes with a codec, an entry brought onto the screen), shown to the
// operator, or changed and taken off
// the screen in the same act (a traps box cleared and hidden with the last version). They are
// what a page rule of type Shown may write (PageRules.h): excused only where the table names
// them. An input changed while hidden all along is never excused.
QList<Expected> consequences(ParamDlg *page, const QHash<QWidget *, Shown> &before,
                             const QList<QWidget *> &changed)
{
    QList<Expected> list;
    for (ParamDlg *owner : pagesOf(page)) {
        for (const RecordEdits::Binding &b : owner->edits().bindings()) {
            if (!b.input || changed.contains(b.input) || !before.contains(b.input))
                continue;
            const Shown was = before.value(b.input);
            const bool visible = b.input->isVisibleTo(page);
            // Brought onto the screen with what it holds (a rate entry a mode shows) is a
            // change the operator saw, as is a value changed where it shows.
            if ((visible && !was.visible)
                || ((visible || was.visible) && was.value != shownOf(b.input)))
                list << expectedOf({owner, b.input, {}});
        }
    }
    return list;
}

QList<Expected> tst_InputSaves::recipeFields(const Recipe &recipe, ParamDlg *page) const
{
    QList<Expected> list;
    for (const Opening &o : recipe) {
        for (ParamDlg *owner : pagesOf(page)) {
            if (owner->edits().bindingOf(o.widget))
                list << expectedOf({owner, o.widget, {}});
        }
    }
    return list;
}

// Every bound input of the page, those the device decides or that are drawn set apart.
QList<Target> tst_InputSaves::findTargets(ParamDlg *page, Coverage *coverage)
{
    QList<Target> targets;
    for (ParamDlg *owner : pagesOf(page)) {
        for (const RecordEdits::Binding &b : owner->edits().bindings()) {
            if (!b.input)
                continue;
            ++coverage->bound;
            if (deviceOwned(b.paramId, b.fields.value(0).offset))
                ++coverage->unreachable[QStringLiteral("fields the device decides")];
            else if (b.kind == RecordEdits::Kind::Area)
                ++coverage->unreachable[QStringLiteral("drawn areas (their own tests)")];
            else
                targets.append({owner, b.input, {}});
        }
    }
    return targets;
}

// Finds for each target that does not show at first the steps that open it: each opener of
// the page tried in each state, then each opener those open.
void tst_InputSaves::open(ParamDlg *page, QList<Target> *targets, Coverage *coverage)
{
    const auto driveable = [page](const Target &t) {
        const RecordEdits::Binding *b = t.binding();
        return b && reachable(t.input, page) && unchangeable(*b).isEmpty();
    };
    QList<int> waiting;
    for (int k = 0; k < targets->size(); ++k) {
        if (driveable(targets->at(k)))
            ++coverage->firstShown;
        else
            waiting << k;
    }
    QList<Recipe> frontier{Recipe()};
    for (int depth = 0; depth < 2 && !waiting.isEmpty() && !frontier.isEmpty(); ++depth) {
        QList<Recipe> next;
        for (const Recipe &base : std::as_const(frontier)) {
            if (waiting.isEmpty())
                break;
            if (!applyRecipe(base, page)) {
                resetPage(false);
                continue;
            }
            QList<QWidget *> used;
            for (const Opening &o : base)
                used << o.widget;
            const QList<Opening> openings = openingsOf(page, used);
            for (const Opening &o : openings) {
                if (!m_initial.contains(o.widget))
                    m_initial.insert(o.widget, openerState(o.widget));
            }
            resetPage(false);
            for (const Opening &o : openings) {
                if (waiting.isEmpty())
                    break;
                const Recipe recipe = base + Recipe{o};
                if (applyRecipe(recipe, page)) {
                    bool opened = false;
                    for (int k = int(waiting.size()) - 1; k >= 0; --k) {
                        Target &t = (*targets)[waiting[k]];
                        if (!driveable(t))
                            continue;
                        t.recipe = recipe;
                        waiting.removeAt(k);
                        opened = true;
                    }
                    if (opened)
                        next << recipe;
                }
                resetPage(false);
            }
        }
        frontier = next;
    }
    // A hidden box that edits the same field as a box the operator reaches: one of a board's
    // boxes the page hides past the device's channels or outputs.
    const auto boardBox = [&](const Target &t) {
        const RecordEdits::Binding *b = t.binding();
        if (!b || !qobject_cast<QCheckBox *>(t.input.data()) || !t.input->isHidden())
            return false;
        for (int k = 0; k < targets->size(); ++k) {
            const Target &o = targets->at(k);
            const RecordEdits::Binding *ob = o.binding();
            if (waiting.contains(k) || !ob || ob->paramId != b->paramId
                || !qobject_cast<QCheckBox *>(o.input.data()))
                continue;
            for (const RecordEdits::Field &f : ob->fields) {
                for (const RecordEdits::Field &g : b->fields) {
                    if (f.offset == g.offset && f.width == g.width)
                        return true;
                }
            }
        }
        return false;
    };
    for (int k : std::as_const(waiting)) {
        Target &t = (*targets)[k];
        const RecordEdits::Binding *b = t.binding();
        QString why;
        if (!b)
            why = QStringLiteral("bindings dropped by the page");
        else if (!t.input->isVisibleTo(page) && boardBox(t))
            why = QStringLiteral("boxes of a board past the device's channels or outputs");
        else if (!t.input->isVisibleTo(page) && t.input->isHidden())
            why = QStringLiteral("hidden by the page on this device");
        else if (!t.input->isVisibleTo(page))
            why = QStringLiteral("in a part the page hides on this device");
        else if (!t.input->isEnabled())
            why = QStringLiteral("disabled on this device, no opener enables them");
        else
            why = unchangeable(*b);
        ++coverage->unreachable[why];
        t.input = nullptr;
    }
}

void tst_InputSaves::sweepPage(int index, Coverage *coverage, QStringList *problems)
{
    m_problems = problems;
    KVSimFleet *fleet = KVSimFleet::instance();
    ParamDlg *page = m_frame->page(index);
    m_initial.clear();
    m_enabledAtFirst = enabledPagesOf(page);
    viewSwitches().clear();
    for (CloudStoragePage *storage : page->findChildren<CloudStoragePage *>()) {
        if (auto *email = page->findChild<CloudEmailPage *>())
            viewSwitches().insert(storage->emailButton(), email->backButton());
    }
    for (const QString &input : unboundInputs(page))
        note(QStringLiteral("page %1: %2 edits no field").arg(index).arg(input), index, 0);
    QList<Target> targets = findTargets(page, coverage);
    open(page, &targets, coverage);
    targets.removeIf([](const Target &t) { return !t.input; });

    // One change, Save: that field alone, whole, and the page read again shows it.
    QList<Target> driven;
    for (const Target &t : std::as_const(targets)) {
        resetPage(false);
        const QHash<quint32, KVSimParamImage> before = recordsAsRead(m_device);
        if (!applyRecipe(t.recipe, page) || !reachable(t.input, page)) {
            ++coverage->notDriven[QStringLiteral("closed again by the page")];
            continue;
        }
        const RecordEdits::Binding *b = t.binding();
        const QString at = QStringLiteral("page %1 %2 (param %3 at %4%5)").arg(index)
                               .arg(QString::fromLatin1(t.input->metaObject()->className()))
                               .arg(b->paramId).arg(b->fields.value(0).offset)
                               .arg(b->kind == RecordEdits::Kind::Text ? QStringLiteral(", text")
                                                                       : QString());
        const QString shownBefore = shownOf(t.input);
        const QHash<QWidget *, Shown> shown = shownInputs(page);
        changeInput(*b, t.owner->edits());
        const Expected own = expectedOf(t);
        const QString edited = shownOf(t.input);
        // The operator's own fields: the input's, its twin's and its openers'.
        const QList<Expected> operatorFields =
            recipeFields(t.recipe, page) + QList<Expected>{own} + twinField(t);
        QList<Expected> expected = operatorFields;
        const QList<Expected> seen =
            consequences(page, shown, {t.input, t.owner->edits().twinOf(t.input)});
        const qsizetype asked = m_fleet.fixture.questions.size();
        const RuleRefusal ruled = refusedByRule(page);
        save();
        // A refusal at the field says its reason twice: in the hint at the field and in the
        // status line, in the same words.
        const FieldHint *hint = FieldHint::shownIn(page->window());
        const bool refused = !ruled.why.isEmpty()
            && (ruled.titleId == 0
                    ? m_fleet.fixture.questions.size() == asked && hint
                        && !hint->text().isEmpty() && m_frame->statusText() == hint->text()
                    : m_fleet.fixture.questions.size() > asked
                        && m_fleet.fixture.questions.last().titleId == ruled.titleId);
        ++coverage->reached;
        driven << t;
        const QHash<quint32, KVSimParamImage> after = fleet->device(m_device).allCurrentImages();
        expected << byPageRules(index, operatorFields, after, seen);
        const QStringList stray = strayBytes(before, after, expected);
        if (!stray.isEmpty())
            note(at + QStringLiteral(": one change also wrote ")
                     + stray.mid(0, 3).join(QStringLiteral(", ")), index, b->paramId);
        if (refused && edited != shownBefore && !fieldChanged(before, after, own))
            ++coverage->refused[ruled.why];
        else if (edited != shownBefore && !fieldChanged(before, after, own))
            note(at + QStringLiteral(": the change never reached the device (%1)")
                     .arg(m_frame->statusText()), index, b->paramId);
        else if (const QString fault = encodingFault(t, own, after); !fault.isEmpty())
            note(at + QStringLiteral(": the field ") + fault, index, b->paramId);
        m_frame->brush();
        applyRecipe(t.recipe, page);
        if (!refused && t.input && shownOf(t.input) != edited)
            note(at + QStringLiteral(": shows %1 after the read, not %2")
                     .arg(shownOf(t.input), edited), index, b->paramId);
        resetPage(true);

        // The change set back, and the openers too: nothing changes.
        const QHash<quint32, KVSimParamImage> first = recordsAsRead(m_device);
        if (applyRecipe(t.recipe, page) && reachable(t.input, page)) {
            const QString was = shownOf(t.input);
            const QHash<QWidget *, Shown> shownFirst = shownInputs(page);
            const Change c = changeInput(*t.binding(), t.owner->edits());
            // Inputs the page saves at once (the image page's flips and modes) sent the change
            // before any Save: setting them back is a second save, and the bytes the device
            // held before the first are gone from it. Their fields (the input's and its
            // openers') go out as they show at the end; any other byte is still a fault.
            QList<Expected> savedAtOnce;
            const QHash<quint32, KVSimParamImage> sent = fleet->device(m_device).allCurrentImages();
            const QList<Expected> mine = QList<Expected>{expectedOf(t)}
                                         + recipeFields(t.recipe, page);
            for (const Expected &e : mine) {
                if (fieldChanged(first, sent, e))
                    savedAtOnce << e;
            }
            // A change the page took back itself (the last channel of a board) is not set back.
            if (shownOf(t.input) != was)
                setBack(c, t.owner->edits());
            revertRecipe(t.recipe);
            // What the page shows otherwise now (a board the "all" box cleared) goes out as
            // shown where a page rule says so; the input itself shows what it showed.
            save();
            const QHash<quint32, KVSimParamImage> now = fleet->device(m_device).allCurrentImages();
            const QList<Expected> shownOtherwise =
                byPageRules(index, mine, now, consequences(page, shownFirst, {})) + savedAtOnce;
            const QStringList changed = strayBytes(first, now, shownOtherwise);
            if (!changed.isEmpty())
                note(at + QStringLiteral(": a change set back wrote ")
                         + changed.mid(0, 3).join(QStringLiteral(", ")), index, b->paramId);
            resetPage(true);
        }
    }

    // Two changes, Save: their two fields alone. Each input goes with the next one the
    // openers of both leave shown.
    for (int k = 0; k + 1 < driven.size(); k += 2) {
        const Target &a = driven[k];
        const Target &b = driven[k + 1];
        if (!a.binding() || !b.binding() || a.owner->edits().twinOf(a.input) == b.input)
            continue;
        resetPage(false);
        const QHash<quint32, KVSimParamImage> before = recordsAsRead(m_device);
        if (!applyRecipe(a.recipe, page) || !reachable(a.input, page))
            continue;
        const QHash<QWidget *, Shown> shown = shownInputs(page);
        changeInput(*a.binding(), a.owner->edits());
        const Expected first = expectedOf(a);
        QList<Expected> seen =
            consequences(page, shown, {a.input, a.owner->edits().twinOf(a.input)});
        if (!applyRecipe(b.recipe, page) || !reachable(b.input, page)) {
            resetPage(false);
            continue;
        }
        const QHash<QWidget *, Shown> between = shownInputs(page);
        changeInput(*b.binding(), b.owner->edits());
        const Expected second = expectedOf(b);
        seen << consequences(page, between, {b.input, b.owner->edits().twinOf(b.input)});
        const QList<Expected> edited = recipeFields(a.recipe + b.recipe, page)
            + QList<Expected>{first, second} + twinField(a) + twinField(b);
        QList<Expected> expected = edited;
        save();
        const QHash<quint32, KVSimParamImage> after = fleet->device(m_device).allCurrentImages();
        expected << byPageRules(index, edited, after, seen);
        const QStringList stray = strayBytes(before, after, expected);
        const QString at = QStringLiteral("page %1 params %2 at %3 and %4 at %5").arg(index)
                               .arg(first.paramId).arg(first.fields.value(0).offset)
                               .arg(second.paramId).arg(second.fields.value(0).offset);
        if (!stray.isEmpty())
            note(at + QStringLiteral(": two changes also wrote ")
                     + stray.mid(0, 3).join(QStringLiteral(", ")), index, first.paramId);
        resetPage(true);
    }
    resetPage(false);
}

// Every input of every page, opened as the operator opens it, with the records as shipped
// and with every record filled with values outside every list and range.
void tst_InputSaves::eachInputChangesItsFieldAlone()
{
    QFETCH(QString, device);
    QFETCH(int, fill);
    m_device = device;
    QVERIFY(m_fleet.prepare(device, fill, &m_stored));
    m_tag = fill >= 0 ? QStringLiteral("%1 ").arg(fill, 2, 16, QLatin1Char('0')) : QString();
    m_frame = m_fleet.fixture.open(device);
    QStringList problems;
    Coverage coverage;
    for (int index = 0; index < RemoteSetWidget::PageCount; ++index) {
        if (ConfigPageFixture::openSavablePage(m_frame, index))
            sweepPage(index, &coverage, &problems);
    }
    m_fleet.fixture.dialog.reset();
    m_frame = nullptr;
    qInfo("%s: inputs bound %d, reachable %d, shown at first %d, reached %d (%.1f %%)",
          qPrintable(QTest::currentDataTag()), coverage.bound, coverage.reachable(),
          coverage.firstShown, coverage.reached,
          coverage.reachable() ? 100.0 * coverage.reached / coverage.reachable() : 100.0);
    qInfo("  not reachable: %s", qPrintable(reasonsOf(coverage.unreachable)));
    if (!coverage.notDriven.isEmpty())
        qInfo("  reachable, not driven: %s", qPrintable(reasonsOf(coverage.notDriven)));
    if (!coverage.refused.isEmpty())
        qInfo("  driven, the Save refused as the page's rule says: %s",
              qPrintable(reasonsOf(coverage.refused)));
    for (const QString &p : std::as_const(problems))
        qInfo("%s", qPrintable(p));
    QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("%1 faults").arg(problems.size())));
    QVERIFY(coverage.reached > 0);
    QVERIFY2(coverage.reached * 100 >= coverage.reachable() * 95,
             qPrintable(QStringLiteral("%1 of %2 reachable inputs driven")
                            .arg(coverage.reached).arg(coverage.reachable())));
}

// A small faulty page as the checker sees it: the records before and after a Save of one edit.
// A copy of the edit into every channel passes only where a page rule names the copy and it
// holds exactly; the same copy elsewhere, or partial, or of another value, is a fault.
void tst_InputSaves::checkerTakesOnlyWhatARuleNames_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<quint32>("paramId");
    QTest::addColumn<int>("item");      // the edited record (-1: the header)
    QTest::addColumn<int>("offset");    // the edited one-byte field
    QTest::addColumn<int>("copyAt");    // where the faulty page copies it in the items (-1: no)
    QTest::addColumn<int>("copies");    // into how many of the four items
    QTest::addColumn<int>("copyValue"); // the value copied (-1: the edited one)
    QTest::addColumn<bool>("fault");
    // The live page's header choice every channel keeps a copy of: its rule.
    QTest::newRow("live choice copied as its rule says") << 0 << 501u << -1 << 4 << 10 << 4
                                                         << -1 << false;
    QTest::newRow("live choice copied to three of four") << 0 << 501u << -1 << 4 << 10 << 3
                                                         << -1 << true;
    QTest::newRow("live choice copied, another value") << 0 << 501u << -1 << 4 << 10 << 4 << 9
                                                       << true;
    QTest::newRow("live choice copied to another byte") << 0 << 501u << -1 << 4 << 9 << 4 << -1
                                                        << true;
    // A channel's own field copied into every other channel with the same value: no rule.
    QTest::newRow("motion field copied to every channel") << 15 << 516u << 0 << 8 << 8 << 4
                                                          << -1 << true;
    QTest::newRow("alarm field copied to every channel") << 16 << 518u << 1 << 17 << 17 << 4
                                                         << -1 << true;
    QTest::newRow("motion field alone") << 15 << 516u << 0 << 8 << -1 << 0 << -1 << false;
}

void tst_InputSaves::checkerTakesOnlyWhatARuleNames()
{
    QFETCH(int, page);
    QFETCH(quint32, paramId);
    QFETCH(int, item);
    QFETCH(int, offset);
    QFETCH(int, copyAt);
    QFETCH(int, copies);
    QFETCH(int, copyValue);
    QFETCH(bool, fault);
    const int edited = item < 0 ? RecordEdits::Header : item;
    KVSimParamImage was;
    was.header = QByteArray(16, '\0');
    for (int k = 0; k < 4; ++k)
        was.items << QByteArray(64, '\0');
    KVSimParamImage now = was;
    const char value = 1;
    (edited == RecordEdits::Header ? now.header : now.items[edited])[offset] = value;
    for (int k = 0, done = 0; copyAt >= 0 && k < now.items.size() && done < copies; ++k) {
        if (k == edited)
            continue;
        now.items[k][copyAt] = copyValue < 0 ? value : char(copyValue);
        ++done;
    }
    const QHash<quint32, KVSimParamImage> before{{paramId, was}};
    const QHash<quint32, KVSimParamImage> after{{paramId, now}};
    const QList<Expected> own{Expected{paramId, edited, {{offset, 1}}}};
    const QStringList stray =
        strayBytes(before, after, own + byPageRules(page, own, after, {}));
    QCOMPARE(!stray.isEmpty(), fault);
}

QTEST_MAIN(tst_InputSaves)
#include "tst_inputsaves.moc"
