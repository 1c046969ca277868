#pragma once

// The input sweep's operator: what an input shows, how it is changed and set back, and how
// the inputs a page hides or disables at first are opened (a tab chosen, a box ticked, a
// channel or an entry picked), found by trying each such opener on the page.

#include "AnalyticsRulePage.h"
#include "CheckBox.h"
#include "ComboBox.h"
#include "ConfigPageFixture.h"
#include "FormKit.h"
#include "DragPushButton.h"
#include "NewNVRLiveVideoWidget.h"
#include "OSCPage.h"
#include "PEAPage.h"
#include "PrivacyZonePage.h"
#include "RecScheduleBox.h"
#include "RecordEdits.h"
#include "RecordSweep.h"
#include "RubberWidget.h"
#include "WidgetMouse.h"

#include "ValueInput.h"

#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

namespace InputSweep {

using ConfigTestEnv::clickBox;
using ConfigTestEnv::pickEntry;
using ConfigTestEnv::typeInto;

// The page and the child pages a container shows in it.
inline QList<ParamDlg *> pagesOf(ParamDlg *page)
{
    return QList<ParamDlg *>{page} + page->findChildren<ParamDlg *>();
}

// The page and child pages enabled as the page first shows, for settlePage().
inline QList<QPointer<ParamDlg>> enabledPagesOf(ParamDlg *page)
{
    QList<QPointer<ParamDlg>> enabled;
    for (ParamDlg *owner : pagesOf(page)) {
        if (owner->isEnabled())
            enabled << owner;
    }
    return enabled;
}

// Once the device was read again: a page that runs a test of what was saved (the cloud page)
// stays disabled until the device answers it, and is read again then, so that the sweep goes
// on from the page as the operator finds it.
inline void settlePage(RemoteSetWidget *frame, const QList<QPointer<ParamDlg>> &enabledAtFirst)
{
    const auto settled = [&enabledAtFirst] {
        for (const QPointer<ParamDlg> &owner : enabledAtFirst) {
            if (owner && !owner->isEnabled())
                return false;
        }
        return true;
    };
    if (settled())
        return;
    (void)QTest::qWaitFor(settled, 5000);
    KVSimFleet::instance()->clearJournal();
    frame->brush();
}

// What an input shows, to compare after the device was read again.
inline QString shownOf(QWidget *input)
{
    if (!input)
        return QString();
    if (auto *box = qobject_cast<QCheckBox *>(input))
        return box->isChecked() ? QStringLiteral("ticked") : QStringLiteral("clear");
    if (auto *group = qobject_cast<QGroupBox *>(input))
        return group->isChecked() ? QStringLiteral("ticked") : QStringLiteral("clear");
    if (auto *combo = qobject_cast<QComboBox *>(input)) {
        // The entry and its text: entries may share a text (or have none where the test's
        // language table lacks it).
        return QStringLiteral("%1: %2").arg(combo->currentIndex()).arg(combo->currentText());
    }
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
    // A picture's cells (its areas are the page's, and show in what a Save writes).
    if (auto *cells = qobject_cast<RubberWidget *>(input)) {
        if (!cells->hasGrid())
            return QString();
        const int bytes = (cells->rows() * cells->columns() + 7) / 8;
        QByteArray mask(reinterpret_cast<const char *>(cells->cellMask()), bytes);
        if (const int spare = bytes * 8 - cells->rows() * cells->columns())
            mask[bytes - 1] = char(quint8(mask[bytes - 1]) & (0xFFu >> spare));
        return QString::fromLatin1(mask.toHex());
    }
    return QString();
}

// A number in the input's range other than the one it shows.
inline QString otherNumber(const RecordEdits::Binding &b, const QString &shown)
{
    for (qint64 v : {b.maximum, b.minimum, b.minimum + 1, (b.minimum + b.maximum) / 2}) {
        if (v >= b.minimum && v <= b.maximum && QString::number(v) != shown.trimmed())
            return QString::number(v);
    }
    return QString();
}

inline void clickGroup(QGroupBox *group)
{
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(group, &enter);
    group->setChecked(!group->isChecked());
    emit group->clicked(group->isChecked());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(group, &leave);
}

// A clock's field stepped as the operator does it: the kit counts a change only while the
// clock has the focus. The field is `section` where one is named (taking the focus chooses
// the first field), else the one the focus chose.
inline void stepClock(QDateTimeEdit *time, int steps,
                      QDateTimeEdit::Section section = QDateTimeEdit::NoSection)
{
    time->setFocus();
    QFocusEvent in(QEvent::FocusIn);
    QCoreApplication::sendEvent(time, &in);
    if (section != QDateTimeEdit::NoSection)
        time->setCurrentSection(section);
    time->stepBy(steps);
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(time, &out);
}

inline void stepSlider(QAbstractSlider *slider, bool up)
{
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(slider, &enter);
    slider->triggerAction(up ? QAbstractSlider::SliderSingleStepAdd
                             : QAbstractSlider::SliderSingleStepSub);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(slider, &leave);
}

// How an input was changed, so that it can be set back as the operator would.
struct Change
{
    QPointer<QWidget> input;
    int index = -1;     // a list's entry before
    QString text;       // a text's before
    bool up = true;     // a slider's or a clock's step
};

// An input the operator reaches on the page now: shown and enabled.
inline bool reachable(const QWidget *input, const QWidget *page)
{
    return input && input->isVisibleTo(page) && input->isEnabled();
}

// The box a drawn area sits in that is off (the area held disabled by it alone), where the
// operator reaches it: ticking it is the way to draw there. Null otherwise.
inline QGroupBox *offSwitchOf(QWidget *area, const QWidget *page)
{
    if (!area || !area->isVisibleTo(page) || area->isEnabled())
        return nullptr;
    for (QWidget *w = area; w && w != page; w = w->parentWidget()) {
        auto *group = qobject_cast<QGroupBox *>(w);
        if (w != area && group && group->isCheckable() && !group->isChecked())
            return reachable(group, page) ? group : nullptr;
        // Disabled by the page itself, not by a box above it.
        if (w->testAttribute(Qt::WA_ForceDisabled))
            return nullptr;
    }
    return nullptr;
}

// The input as the sweep can drive it now: reachable, or a drawn area whose box is off.
inline bool drivable(const RecordEdits::Binding &b, const QWidget *page)
{
    return reachable(b.input, page)
        || (b.kind == RecordEdits::Kind::Area && offSwitchOf(b.input, page));
}

// The rules an analytics page holds drawn: lines and closed perimeters, or areas.
inline int drawnRuleCount(const AnalyticsRulePage *page)
{
    if (auto *pea = qobject_cast<const PEAPage *>(page))
        return qPopulationCount(quint32(pea->drawnRules()));
    int count = 0;
    if (auto *osc = qobject_cast<const OSCPage *>(page)) {
        for (int rule = 0; rule < OSCPage::RuleCount; ++rule)
            count += qPopulationCount(quint32(osc->presentMask(rule)));
    }
    return count;
}

// Rules or zones the sweep drew on a page's video that the page did not take (no rule or zone
// more once the drawing ended): a test checks it stays 0, so that a probe's bytes are those
// of a drawing and not only of the room made for one.
inline int &drawingsNotTaken()
{
    static int missed = 0;
    return missed;
}

// Where every rule of an analytics page is taken (every line or perimeter drawn, every area
// the shown rule may hold drawn or none ticked), the operator makes room before drawing, on
// the page's rule view: the first rule's type turned over and back (its drawing goes), or the
// shown rule's areas cleared (choosing a rule selects its areas) and a free area's box ticked.
// The view shown before is shown again.
inline void makeRoomForRule(AnalyticsRulePage *page)
{
    const bool ruleView = page->ruleCombo()->isVisibleTo(page);
    if (!ruleView)
        page->ruleSetButton()->click();
    const int rule = qMax(0, page->ruleCombo()->currentIndex());
    if (auto *pea = qobject_cast<PEAPage *>(page); pea && pea->drawnRules() == 0x0F) {
        if (!page->ruleTypeCombo()->isEnabled())
            pickEntry(page->ruleSwitchCombo(), 1);
        const int type = page->ruleTypeCombo()->currentIndex();
        pickEntry(page->ruleTypeCombo(), 1 - type);
        pickEntry(page->ruleTypeCombo(), type);
    } else if (auto *osc = qobject_cast<OSCPage *>(page)) {
        constexpr quint8 all = (1 << OSCPage::AreaCount) - 1;
        if ((osc->presentMask(rule) & all) == all) {
            pickEntry(page->ruleCombo(), rule == 0 ? 1 : 0);
            pickEntry(page->ruleCombo(), rule);
            page->clearButton()->click();
        }
        const quint8 free = ~osc->presentMask(rule) & all;
        if (!(free & osc->enableMask(rule))) {
            for (int k = 0; k < OSCPage::AreaCount; ++k) {
                if ((free >> k) & 1) {
                    clickBox(osc->areaBox(k));
                    break;
                }
            }
        }
    }
    if (!ruleView)
        page->alarmSetButton()->click();
}

// The privacy page whose preview `area` is, or null.
inline PrivacyZonePage *privacyPageOf(const QWidget *area)
{
    for (QWidget *up = area ? area->parentWidget() : nullptr; up; up = up->parentWidget()) {
        if (auto *privacy = qobject_cast<PrivacyZonePage *>(up))
            return privacy->previewArea() == area ? privacy : nullptr;
    }
    return nullptr;
}

// A drawn area changed as the operator draws: a strip's or board's first button pressed, a
// drag across the middle of a picture (a zone, a region), or the name box dragged on the live
// page. An area whose box is off is switched on first, as the operator must; a privacy
// channel whose zone slots are all taken has them cleared first; an analytics page's video
// takes a rule, once there is room for one: a press, six moves and the release, which make a line from the
// first point to the last, or close a perimeter's eight points. On a motion picture the drag
// goes over its top left corner: it selects the cells there, or draws a rectangle beside the
// area a device may hold in the middle (a press inside an area would select it, which changes
// nothing the device holds).
inline void drawArea(QWidget *area)
{
    QWidget *page = area->window();
    if (QGroupBox *off = offSwitchOf(area, page))
        clickGroup(off);
    if (auto *strip = qobject_cast<RecScheduleBox *>(area)) {
        if (strip->buttonCount() > 0) {
            QTest::mousePress(strip->button(0), Qt::LeftButton);
            QTest::mouseRelease(strip->button(0), Qt::LeftButton);
        }
        return;
    }
    // The name's place on the live page: the name box is what the operator grabs, and the
    // drag takes it towards the middle of the picture (or aside, where it is there already).
    if (auto *osd = qobject_cast<NewNVRLiveVideoWidget *>(area)) {
        QLabel *name = osd->nameLabel();
        const QPoint grab = name->rect().center();
        QPoint by = osd->rect().center() - name->geometry().center();
        if (by.manhattanLength() < 20)
            by = QPoint(name->x() > osd->width() / 2 ? -40 : 40, 30);
        // The pointer's points on the picture, given to the box where it stands at each one
        // (it follows the pointer).
        const QPoint start = name->mapTo(osd, grab);
        WidgetMouse::mouse(name, QEvent::MouseButtonPress, grab);
        for (const QPoint &p : {start + by / 2, start + by})
            WidgetMouse::mouse(name, QEvent::MouseMove, p - name->pos());
        WidgetMouse::mouse(name, QEvent::MouseButtonRelease, start + by - name->pos());
        return;
    }
    const int w = area->width();
    const int h = area->height();
    const bool corner = qobject_cast<RubberWidget *>(area) != nullptr;
    const QPoint from = corner ? QPoint(w / 16, h / 16) : QPoint(w / 4, h / 4);
    const QPoint to = corner ? QPoint(w / 5, h / 5) : QPoint(w * 3 / 5, h * 3 / 5);
    QList<QPoint> path{(from + to) / 2, to};
    AnalyticsRulePage *rules = nullptr;
    for (QWidget *up = area->parentWidget(); up && !rules; up = up->parentWidget())
        rules = qobject_cast<AnalyticsRulePage *>(up);
    const bool rulePanel = rules && rules->videoPanel() == area;
    int drawnBefore = 0;
    // Every zone slot of the channel taken (the zones a device holds come selected): the
    // operator clears them to draw another.
    PrivacyZonePage *privacy = privacyPageOf(area);
    if (privacy && privacy->shapes().size() >= privacy->maxZones())
        privacy->clearButton()->click();
    if (privacy)
        drawnBefore = int(privacy->shapes().size());
    if (rulePanel) {
        makeRoomForRule(rules);
        drawnBefore = drawnRuleCount(rules);
        path = {{w / 2, h / 5}, {w * 3 / 4, h / 4}, {w * 4 / 5, h / 2}, {w * 3 / 4, h * 3 / 4},
                {w / 2, h * 4 / 5}, to};
    }
    WidgetMouse::mouse(area, QEvent::MouseButtonPress, from);
    for (const QPoint &p : std::as_const(path))
        WidgetMouse::mouse(area, QEvent::MouseMove, p);
    WidgetMouse::mouse(area, QEvent::MouseButtonRelease, to);
    if ((rulePanel && drawnRuleCount(rules) != drawnBefore + 1)
        || (privacy && privacy->shapes().size() != drawnBefore + 1))
        ++drawingsNotTaken();
}

// Why an input offers the sweep nothing to change to (empty: it does).
inline QString unchangeable(const RecordEdits::Binding &b)
{
    QWidget *input = b.input;
    if (b.kind == RecordEdits::Kind::Area) {
        auto *strip = qobject_cast<RecScheduleBox *>(input);
        if ((strip && strip->buttonCount() == 0) || input->width() < 8 || input->height() < 8)
            return QStringLiteral("a drawn area with nothing to draw on");
        // A motion picture whose record's size is neither a grid nor areas (a size the device
        // holds that no grid has) takes no drawing.
        auto *cells = qobject_cast<RubberWidget *>(input);
        const bool areas = cells && cells->rows() == cells->columns()
            && (cells->rows() == 200 || cells->rows() == 201);
        if (cells && !cells->hasGrid() && !areas)
            return QStringLiteral("a motion picture of %1 x %2 cells, neither a grid nor areas")
                .arg(cells->rows()).arg(cells->columns());
        return QString();
    }
    if (auto *combo = qobject_cast<QComboBox *>(input)) {
        const int entries = combo->count() - (FormKit::showsOtherValue(combo) ? 1 : 0);
        if (entries < 1 || (entries < 2 && !FormKit::showsOtherValue(combo)))
            return QStringLiteral("a list of one entry");
        return QString();
    }
    if (auto *edit = qobject_cast<QLineEdit *>(input)) {
        if (edit->isReadOnly())
            return QStringLiteral("read only");
        if (b.kind == RecordEdits::Kind::Number && otherNumber(b, edit->text()).isEmpty())
            return QStringLiteral("a range of one number");
        return QString();
    }
    if (qobject_cast<QCheckBox *>(input) || qobject_cast<QGroupBox *>(input)
        || qobject_cast<QDateTimeEdit *>(input) || qobject_cast<QAbstractSlider *>(input))
        return QString();
    return QStringLiteral("an input kind the sweep does not drive (%1)")
        .arg(QString::fromLatin1(input->metaObject()->className()));
}

// Another gateway in the subnet of the address and mask bound beside it in the record: the
// first host of the subnet that is neither the address nor the gateway shown.
inline QString otherGateway(const RecordEdits::Binding &g, const RecordEdits &edits)
{
    quint32 address = 0, mask = 0, shown = 0;
    bool haveAddress = false, haveMask = false;
    for (const RecordEdits::Binding &o : edits.bindings()) {
        if (o.input == g.input)
            break;
        if (o.paramId != g.paramId || o.item != g.item || !o.input)
            continue;
        const QString text = ValueInput::textOf(o.input);
        if (ValueInput::kindOf(o.input) == ValueRules::Kind::Address
            || ValueInput::kindOf(o.input) == ValueRules::Kind::DeviceAddress)
            haveAddress = ValueRules::addressValue(text.trimmed(), &address);
    }
    for (const RecordEdits::Binding &o : edits.bindings()) {
        if (o.paramId == g.paramId && o.item == g.item && o.input
            && ValueInput::kindOf(o.input) == ValueRules::Kind::Mask)
            haveMask = ValueRules::isMask(ValueInput::textOf(o.input).trimmed())
                && ValueRules::addressValue(ValueInput::textOf(o.input).trimmed(), &mask);
    }
    ValueRules::addressValue(ValueInput::textOf(g.input).trimmed(), &shown);
    if (!haveAddress || !haveMask)
        return shown == 0x0A010203u ? QStringLiteral("10.3.2.1") : QStringLiteral("10.1.2.3");
    quint32 pick = (address & mask) + 1;
    while (pick == address || pick == shown)
        ++pick;
    return QStringLiteral("%1.%2.%3.%4").arg(pick >> 24).arg((pick >> 16) & 0xFF)
        .arg((pick >> 8) & 0xFF).arg(pick & 0xFF);
}

// Changes the input as the operator would. A value typed twice (a password and its
// confirmation) is typed into both.
inline Change changeInput(const RecordEdits::Binding &b, const RecordEdits &edits)
{
    Change c;
    QWidget *input = b.input;
    c.input = input;
    if (b.kind == RecordEdits::Kind::Area) {
        drawArea(input);
    } else if (auto *box = qobject_cast<QCheckBox *>(input)) {
        clickBox(box);
    } else if (auto *group = qobject_cast<QGroupBox *>(input)) {
        clickGroup(group);
    } else if (auto *combo = qobject_cast<QComboBox *>(input)) {
        // The next entry the list offers (an "other" entry stands for the device's value).
        c.index = combo->currentIndex();
        const int entries = combo->count() - (FormKit::showsOtherValue(combo) ? 1 : 0);
        const int next = FormKit::showsOtherValue(combo) ? 0
                                                        : (combo->currentIndex() + 1) % entries;
        pickEntry(combo, next);
    } else if (auto *edit = qobject_cast<QLineEdit *>(input)) {
        c.text = edit->text();
        QString text;
        switch (b.kind) {
        case RecordEdits::Kind::Number:
            text = otherNumber(b, edit->text());
            break;
        case RecordEdits::Kind::Address:
            // A value of the input's kind, so that the Save goes out (the kinds' refusals
            // have a sweep of their own): a contiguous mask, a gateway beside the one shown.
            if (ValueInput::kindOf(edit) == ValueRules::Kind::Mask) {
                text = edit->text() == QLatin1String("255.255.254.0")
                    ? QStringLiteral("255.255.252.0") : QStringLiteral("255.255.254.0");
            } else if (ValueInput::kindOf(edit) == ValueRules::Kind::Gateway) {
                text = otherGateway(b, edits);
            } else {
                text = edit->text() == QLatin1String("10.1.2.3") ? QStringLiteral("10.3.2.1")
                                                                : QStringLiteral("10.1.2.3");
            }
            break;
        default:
            if (ValueInput::kindOf(edit) == ValueRules::Kind::Email) {
                text = edit->text() == QLatin1String("zq7@mail.test")
                    ? QStringLiteral("qz8@mail.test") : QStringLiteral("zq7@mail.test");
                break;
            }
            // Six characters: short passwords are refused.
            text = edit->text() == QLatin1String("zq7zq7") ? QStringLiteral("qz8qz8")
                                                          : QStringLiteral("zq7zq7");
            break;
        }
        typeInto(edit, text);
        if (auto *twin = qobject_cast<QLineEdit *>(edits.twinOf(edit)))
            typeInto(twin, text);
    } else if (auto *time = qobject_cast<QDateTimeEdit *>(input)) {
        c.up = time->dateTime() < time->maximumDateTime();
        stepClock(time, c.up ? 1 : -1);
    } else if (auto *slider = qobject_cast<QAbstractSlider *>(input)) {
        c.up = slider->value() < slider->maximum();
        stepSlider(slider, c.up);
    }
    return c;
}

// The input set back to what it showed before `c`, as the operator would.
inline void setBack(const Change &c, const RecordEdits &edits)
{
    QWidget *input = c.input;
    if (!input)
        return;
    if (auto *box = qobject_cast<QCheckBox *>(input)) {
        clickBox(box);
    } else if (auto *group = qobject_cast<QGroupBox *>(input)) {
        clickGroup(group);
    } else if (auto *combo = qobject_cast<QComboBox *>(input)) {
        if (c.index >= 0 && c.index < combo->count())
            pickEntry(combo, c.index);
    } else if (auto *edit = qobject_cast<QLineEdit *>(input)) {
        typeInto(edit, c.text);
        if (auto *twin = qobject_cast<QLineEdit *>(edits.twinOf(edit)))
            typeInto(twin, c.text);
    } else if (auto *time = qobject_cast<QDateTimeEdit *>(input)) {
        stepClock(time, c.up ? -1 : 1);
    } else if (auto *slider = qobject_cast<QAbstractSlider *>(input)) {
        stepSlider(slider, !c.up);
    }
}

// A step that opens inputs: a tab chosen, a box ticked or cleared, an entry picked.
struct Opening
{
    QPointer<QWidget> widget;
    int value = 0; // the tab or entry chosen; for a box, 1 ticked and 0 cleared

    bool operator==(const Opening &o) const { return widget == o.widget && value == o.value; }
};
using Recipe = QList<Opening>;

// Buttons that switch a page to another view of its inputs, each with the button there that
// switches back (the operator's way in and out; other buttons send or ask).
inline QHash<QWidget *, QPointer<QWidget>> &viewSwitches()
{
    static QHash<QWidget *, QPointer<QWidget>> switches;
    return switches;
}

// The row of a list or table an operator clicks (its first column).
inline QRect rowRect(QAbstractItemView *view, int row)
{
    const QModelIndex index = view->model() ? view->model()->index(row, 0) : QModelIndex();
    return index.isValid() ? view->visualRect(index) : QRect();
}

inline int openerState(QWidget *w)
{
    if (viewSwitches().contains(w)) {
        QWidget *back = viewSwitches().value(w);
        return back && back->isVisibleTo(w->window()) ? 1 : 0;
    }
    if (auto *view = qobject_cast<QAbstractItemView *>(w))
        return view->currentIndex().row();
    if (auto *tabs = qobject_cast<QTabWidget *>(w))
        return tabs->currentIndex();
    if (auto *box = qobject_cast<QCheckBox *>(w))
        return box->isChecked() ? 1 : 0;
    if (auto *group = qobject_cast<QGroupBox *>(w))
        return group->isChecked() ? 1 : 0;
    if (auto *combo = qobject_cast<QComboBox *>(w))
        return combo->currentIndex();
    return -1;
}

// Puts the opener in the state, as the operator would; false when it is not reachable or
// cannot take that state.
inline bool applyOpening(const Opening &o, const QWidget *page)
{
    QWidget *w = o.widget;
    if (w && viewSwitches().contains(w)) {
        if (openerState(w) == o.value)
            return true;
        QWidget *button = o.value ? w : viewSwitches().value(w).data();
        if (!reachable(button, page))
            return false;
        static_cast<QPushButton *>(button)->click();
        return openerState(w) == o.value;
    }
    if (!reachable(w, page))
        return false;
    if (openerState(w) == o.value)
        return true;
    if (auto *view = qobject_cast<QAbstractItemView *>(w)) {
        const QRect rect = rowRect(view, o.value);
        if (rect.isEmpty())
            return false;
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    } else if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
        if (o.value >= tabs->count() || !tabs->isTabEnabled(o.value))
            return false;
        tabs->setCurrentIndex(o.value);
    } else if (auto *box = qobject_cast<QCheckBox *>(w)) {
        clickBox(box);
    } else if (auto *group = qobject_cast<QGroupBox *>(w)) {
        clickGroup(group);
    } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
        if (o.value >= combo->count())
            return false;
        pickEntry(combo, o.value);
    }
    return openerState(w) == o.value;
}

// The openers an operator can use on the page now, each with the states it can take other
// than its present one. A list of many entries (channels) is tried at every entry.
inline QList<Opening> openingsOf(QWidget *page, const QList<QWidget *> &exclude)
{
    QList<Opening> list;
    for (QWidget *w : page->findChildren<QWidget *>()) {
        if (exclude.contains(w) || !reachable(w, page))
            continue;
        bool inner = false;
        for (QWidget *p = w->parentWidget(); p && p != page && !inner; p = p->parentWidget())
            inner = inner || qobject_cast<QAbstractItemView *>(p)
                || qobject_cast<QAbstractSpinBox *>(p) || qobject_cast<QComboBox *>(p);
        if (inner)
            continue;
        const int now = openerState(w);
        if (viewSwitches().contains(w)) {
            list.append({w, now ? 0 : 1});
        } else if (auto *view = qobject_cast<QAbstractItemView *>(w)) {
            // A list that chooses what the rest of the page shows (a user, a channel row).
            const int rows = view->model() ? qMin(view->model()->rowCount(), 8) : 0;
            for (int k = 0; k < rows; ++k) {
                if (k != now)
                    list.append({w, k});
            }
        } else if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
            for (int k = 0; k < tabs->count(); ++k) {
                if (k != now && tabs->isTabEnabled(k))
                    list.append({w, k});
            }
        } else if (auto *group = qobject_cast<QGroupBox *>(w); qobject_cast<QCheckBox *>(w)
                                                                || (group && group->isCheckable())) {
            list.append({w, now ? 0 : 1});
        } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            const int entries = combo->count() - (FormKit::showsOtherValue(combo) ? 1 : 0);
            for (int k = 0; k < entries; ++k) {
                if (k != now)
                    list.append({w, k});
            }
        }
    }
    return list;
}

} // namespace InputSweep
