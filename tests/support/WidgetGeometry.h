#pragma once

// What a user can see of a form: whether a control lies inside its window, and the walk that
// lists every shown widget lying (even partly) outside its parent's rectangle, where it is cut
// off or not drawn at all.

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QLabel>
#include <QHeaderView>
#include <QHash>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionSpinBox>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QToolButton>
#include <QToolTip>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QTableView>
#include <QTextDocument>
#include <QTreeView>
#include <QRect>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace WidgetGeometry {

// Shown, not empty, and inside every parent up to `window`: a user can see and reach it.
inline bool visibleInside(const QWidget *w, const QWidget *window)
{
    if (!w || !window || !w->isVisible() || w->size().isEmpty())
        return false;
    const QRect onWindow(w->mapTo(window, QPoint(0, 0)), w->size());
    if (!window->rect().contains(onWindow))
        return false;
    for (const QWidget *p = w; p && p != window; p = p->parentWidget()) {
        const QWidget *parent = p->parentWidget();
        if (!parent || p->isWindow() || !parent->rect().contains(p->geometry()))
            return false;
    }
    return true;
}

inline QString describe(const QWidget *w)
{
    QString name = w->objectName();
    if (name.isEmpty()) {
        if (const QString text = w->property("text").toString(); !text.isEmpty())
            name = QLatin1Char('"') + text.left(24) + QLatin1Char('"');
    }
    const QRect g = w->geometry();
    return QStringLiteral("%1 %2 at %3,%4 %5x%6 in %7 %8 (%9x%10)")
        .arg(QLatin1String(w->metaObject()->className()), name)
        .arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height())
        .arg(QLatin1String(w->parentWidget()->metaObject()->className()),
             w->parentWidget()->objectName())
        .arg(w->parentWidget()->width()).arg(w->parentWidget()->height());
}

// Every widget under `root` that the user would see (shown, with a size) but that reaches past
// its parent's rectangle. What scrolls inside a scroll area's viewport may be larger while its
// scroll bar is there, and other windows (menus, pop-ups) have no parent rectangle to keep to.
inline QStringList outsideParents(const QWidget *root)
{
    QStringList found;
    const QList<QWidget *> all = root->findChildren<QWidget *>();
    for (const QWidget *w : all) {
        const QWidget *parent = w->parentWidget();
        if (!parent || w->isWindow() || !w->isVisibleTo(root) || w->size().isEmpty())
            continue;
        if (const auto *area = qobject_cast<const QAbstractScrollArea *>(parent->parentWidget());
            area && area->viewport() == parent) {
            // What scrolls is cut only where neither a scroll bar nor the wheel reaches it
            // (the shell window's own area leaves the wheel to the pages).
            const bool wheel = !area->inherits("KvScrollArea");
            const auto reaches = [wheel](const QScrollBar *bar) {
                return bar->isVisible() || (wheel && bar->maximum() > 0);
            };
            const bool cutAcross = w->width() > parent->width()
                                   && !reaches(area->horizontalScrollBar());
            const bool cutDown = w->height() > parent->height()
                                 && !reaches(area->verticalScrollBar());
            if (cutAcross || cutDown)
                found << describe(w);
            continue;
        }
        if (!parent->rect().contains(w->geometry()))
            found << describe(w);
    }
    return found;
}

// The room a combo box leaves its current text: the style's edit field less the pixel it keeps
// on each side.
inline int comboTextRoom(const QComboBox *combo)
{
    if (combo->isEditable() && combo->lineEdit())
        return combo->lineEdit()->width() - 4;
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = false;
    option.currentText = combo->currentText();
    option.currentIcon = combo->itemIcon(combo->currentIndex());
    option.iconSize = combo->iconSize();
    int room = combo->style()
                   ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField,
                                    combo)
                   .width()
               - 2;
    if (!option.currentIcon.isNull())
        room -= option.iconSize.width() + 4;
    return room;
}

// The longest text a spin or date field can show: its latest date in its display format, or
// its bounds with prefix and suffix.
inline QString widestValue(const QAbstractSpinBox *spin)
{
    if (const auto *date = qobject_cast<const QDateTimeEdit *>(spin)) {
        // Two-digit months, days and hours, whatever the latest date allowed is.
        const QDateTime widest(QDate(date->maximumDate().year(), 12, 28), QTime(23, 58, 58));
        return date->locale().toString(widest, date->displayFormat());
    }
    if (const auto *box = qobject_cast<const QSpinBox *>(spin)) {
        const QString low = QString::number(box->minimum());
        const QString high = QString::number(box->maximum());
        return box->prefix() + (low.size() > high.size() ? low : high) + box->suffix();
    }
    return spin->text();
}

// Qt's own file chooser shows the operator's folders in its path box, elided as they need: a
// long folder is not a cut word of ours.
inline bool insideFileChooser(const QWidget *w, const QWidget *root)
{
    for (const QWidget *p = w; p && p != root; p = p->parentWidget()) {
        if (qobject_cast<const QFileDialog *>(p))
            return true;
    }
    return qobject_cast<const QFileDialog *>(root) != nullptr;
}

// Every shown label, check box, radio button, option box and spin or date field under `root`
// whose words need more room than it has: on screen they are cut ("Backlight Compen", a date
// without its seconds, "1(" for channel 10). Labels that wrap or show rich text lay out their
// words otherwise.
inline QStringList cutTexts(const QWidget *root)
{
    QStringList found;
    const QList<QWidget *> all = root->findChildren<QWidget *>();
    for (const QWidget *w : all) {
        if (w->isWindow() || !w->isVisibleTo(root) || w->size().isEmpty()
            || insideFileChooser(w, root))
            continue;
        QString text;
        int room = 0;
        if (const auto *label = qobject_cast<const QLabel *>(w)) {
            if (Qt::mightBeRichText(label->text()))
                continue;
            if (label->wordWrap()) {
                // Wrapped words need the height of their lines at the label's width.
                const int needed = label->heightForWidth(label->width());
                if (label->text().trimmed().isEmpty() || needed <= label->height())
                    continue;
                found << QStringLiteral("%1 %2 \"%3\" needs %4 px high, has %5 px")
                             .arg(QLatin1String(w->metaObject()->className()), w->objectName(),
                                  label->text().left(40))
                             .arg(needed)
                             .arg(label->height());
                continue;
            }
            text = label->text();
            room = label->contentsRect().width() - 2 * qMax(0, label->margin());
            // A label of several lines needs the room of its widest line.
            int widest = 0;
            for (const QString &line : text.split(QLatin1Char('\n')))
                widest = qMax(widest, label->fontMetrics().horizontalAdvance(line));
            if (widest <= room)
                continue;
        } else if (qobject_cast<const QCheckBox *>(w) || qobject_cast<const QRadioButton *>(w)) {
            // The words get what the style leaves beside the indicator.
            text = w->property("text").toString();
            QStyleOptionButton option;
            option.initFrom(w);
            option.text = text;
            const bool check = qobject_cast<const QCheckBox *>(w);
            room = w->style()
                       ->subElementRect(check ? QStyle::SE_CheckBoxContents
                                              : QStyle::SE_RadioButtonContents,
                                        &option, w)
                       .width();
            if (text.isEmpty() || w->fontMetrics().horizontalAdvance(text) <= room)
                continue;
        } else if (const auto *push = qobject_cast<const QPushButton *>(w)) {
            // The words and icon get what the style leaves inside the button's frame.
            text = push->text();
            if (text.isEmpty())
                continue;
            QStyleOptionButton option;
            option.initFrom(push);
            option.text = text;
            option.icon = push->icon();
            option.iconSize = push->iconSize();
            room = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push)
                       .width();
            int needed = push->fontMetrics().horizontalAdvance(text);
            if (!push->icon().isNull())
                needed += push->iconSize().width() + 4;
            if (needed <= room)
                continue;
        } else if (const auto *tool = qobject_cast<const QToolButton *>(w)) {
            text = tool->text();
            if (text.isEmpty() || tool->toolButtonStyle() == Qt::ToolButtonIconOnly
                || (tool->toolButtonStyle() == Qt::ToolButtonFollowStyle
                    && !tool->icon().isNull()))
                continue;
            room = tool->width() - 6;
            int needed = tool->fontMetrics().horizontalAdvance(text);
            if (tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon && !tool->icon().isNull())
                needed += tool->iconSize().width() + 4;
            if (needed <= room)
                continue;
        } else if (const auto *edit = qobject_cast<const QLineEdit *>(w);
                   edit && !qobject_cast<const QComboBox *>(w->parentWidget())
                   && !qobject_cast<const QAbstractSpinBox *>(w->parentWidget())) {
            // A field too narrow for its words scrolls them to its end and cuts their start
            // ("inese (Simplified)"); the field keeps two pixels on each side.
            if (edit->echoMode() != QLineEdit::Normal)
                continue;
            text = edit->text();
            QStyleOptionFrame option;
            option.initFrom(edit);
            option.lineWidth = edit->hasFrame()
                                   ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth,
                                                                &option, edit)
                                   : 0;
            const QMargins margins = edit->textMargins();
            room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit)
                       .width()
                   - margins.left() - margins.right() - 4;
            if (text.isEmpty() || edit->fontMetrics().horizontalAdvance(text) <= room)
                continue;
        } else if (const auto *combo = qobject_cast<const QComboBox *>(w)) {
            text = combo->currentText();
            room = comboTextRoom(combo);
            if (combo->fontMetrics().horizontalAdvance(text) <= room)
                continue;
        } else if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(w)) {
            // The field's own line edit, frameless, keeps two pixels on each side. What it must
            // hold is its widest value, not only today's: a date field that shows 1:05 today
            // cuts the seconds of 12:05.
            const QLineEdit *edit = spin->findChild<QLineEdit *>();
            if (!edit)
                continue;
            text = widestValue(spin);
            room = edit->width() - 4;
            if (edit->fontMetrics().horizontalAdvance(text) <= room)
                continue;
        } else {
            continue;
        }
        if (text.trimmed().isEmpty())
            continue;
        found << QStringLiteral("%1 %2 \"%3\" has %4 px")
                     .arg(QLatin1String(w->metaObject()->className()), w->objectName(), text)
                     .arg(room);
    }
    return found;
}

// The tool tip a view shows with the pointer resting at a point of its viewport (empty: none).
inline QString toolTipShown(const QAbstractItemView *view, const QPoint &at)
{
    QToolTip::hideText();
    QWidget *viewport = view->viewport();
    QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
    QCoreApplication::sendEvent(viewport, &help);
    const QString text = QToolTip::isVisible() ? QToolTip::text() : QString();
    QToolTip::hideText();
    return text;
}

// The cells of every shown item view under `root` whose contents (check box, icon and words)
// need more room than their column gives them ("192.168.77.1..." for a device's name, a check
// box laid over the number of its row), and header sections cut the same way. Only the rows
// in view are looked at.
inline QStringList cutCells(const QWidget *root)
{
    QStringList found;
    const QList<QAbstractItemView *> views = root->findChildren<QAbstractItemView *>();
    for (const QAbstractItemView *view : views) {
        if (!view->isVisibleTo(root) || !view->model() || insideFileChooser(view, root)
            || view->viewport()->size().isEmpty())
            continue;
        const QAbstractItemModel *model = view->model();
        const QString name = view->objectName().isEmpty()
                                 ? QLatin1String(view->metaObject()->className())
                                 : view->objectName();
        const QRect shown = view->viewport()->rect();
        const std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
            for (int row = 0; row < model->rowCount(parent); ++row) {
                for (int column = 0; column < model->columnCount(parent); ++column) {
                    const QModelIndex index = model->index(row, column, parent);
                    const QRect cell = view->visualRect(index);
                    if (!cell.isValid() || !shown.intersects(cell) || cell.width() <= 0)
                        continue;
                    QStyleOptionViewItem option;
                    option.initFrom(view);
                    option.rect = cell;
                    option.decorationSize = view->iconSize().isValid() ? view->iconSize()
                                                                       : QSize(16, 16);
                    option.features |= QStyleOptionViewItem::HasDisplay;
                    const QSize wanted = view->itemDelegateForIndex(index)->sizeHint(option,
                                                                                     index);
                    const QString text = index.data(Qt::DisplayRole).toString();
                    const bool fixedByModel = index.data(Qt::SizeHintRole).isValid();
                    // What the operator sees of the cell: the viewport cuts a column wider
                    // than itself ("192.168.77.12:707").
                    const QRect seen = cell.intersected(shown);
                    // A cut path or name is in reach when resting the pointer on it shows
                    // the whole text.
                    const bool told = !text.isEmpty()
                                      && wanted.width() > seen.width() + 1
                                      && toolTipShown(view, seen.center()).contains(text);
                    // A table that wraps its words shows them whole in a row high enough.
                    bool wrapsWhole = false;
                    if (const auto *table = qobject_cast<const QTableView *>(view);
                        table && table->wordWrap() && !text.isEmpty()) {
                        const int room = cell.width() - 6;
                        const QRect lines = view->fontMetrics().boundingRect(
                            QRect(0, 0, qMax(1, room), 100000), Qt::TextWordWrap, text);
                        wrapsWhole = lines.width() <= room && lines.height() <= cell.height()
                                     && !index.data(Qt::CheckStateRole).isValid();
                    }
                    if (!fixedByModel && !told && !wrapsWhole && wanted.width() > seen.width() + 1
                        && (!text.isEmpty() || index.data(Qt::CheckStateRole).isValid()))
                        found << QStringLiteral("cell of %1 (%2, %3) \"%4\" needs %5 px, has %6")
                                     .arg(name)
                                     .arg(row)
                                     .arg(column)
                                     .arg(text.left(40))
                                     .arg(wanted.width())
                                     .arg(seen.width());
                }
                if (const auto *tree = qobject_cast<const QTreeView *>(view);
                    tree && tree->isExpanded(model->index(row, 0, parent)))
                    walk(model->index(row, 0, parent));
            }
        };
        walk(view->rootIndex());
        // Header sections that cut their titles.
        const QHeaderView *headers[] = {nullptr, nullptr};
        if (const auto *table = qobject_cast<const QTableView *>(view))
            headers[0] = table->horizontalHeader();
        else if (const auto *tree = qobject_cast<const QTreeView *>(view))
            headers[0] = tree->header();
        for (const QHeaderView *header : headers) {
            if (!header || !header->isVisibleTo(root))
                continue;
            for (int section = 0; section < header->count(); ++section) {
                if (header->isSectionHidden(section) || header->sectionSize(section) <= 0)
                    continue;
                const QString title =
                    model->headerData(section, header->orientation()).toString();
                if (title.isEmpty())
                    continue;
                // The style's margins on both sides of the title, as the header itself reckons.
                const int margin =
                    header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
                if (header->fontMetrics().horizontalAdvance(title) + 2 * margin
                    > header->sectionSize(section) + 1)
                    found << QStringLiteral("header of %1 \"%2\" has %3 px")
                                 .arg(name, title)
                                 .arg(header->sectionSize(section));
            }
        }
    }
    return found;
}

// Tool tips that name a value and leave it out ("State:" with nothing after it): on the shown
// widgets under `root` and on the rows in view of its item views.
inline QStringList emptyToolTipValues(const QWidget *root)
{
    QStringList found;
    const auto check = [&found](const QString &where, const QString &tip) {
        for (const QString &line : tip.split(QLatin1Char('\n'))) {
            if (line.trimmed().endsWith(QLatin1Char(':')))
                found << QStringLiteral("tool tip of %1 leaves a value out: \"%2\"")
                             .arg(where, tip.simplified());
        }
    };
    const QList<QWidget *> all = root->findChildren<QWidget *>();
    for (const QWidget *w : all) {
        if (!w->isVisibleTo(root) || w->toolTip().isEmpty())
            continue;
        check(QLatin1String(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName(),
              w->toolTip());
    }
    const QList<QAbstractItemView *> views = root->findChildren<QAbstractItemView *>();
    for (const QAbstractItemView *view : views) {
        if (!view->isVisibleTo(root) || !view->model())
            continue;
        const QAbstractItemModel *model = view->model();
        const std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
            for (int row = 0; row < model->rowCount(parent); ++row) {
                const QModelIndex index = model->index(row, 0, parent);
                if (!view->visualRect(index).intersects(view->viewport()->rect()))
                    continue;
                check(QLatin1String(view->metaObject()->className()),
                      index.data(Qt::ToolTipRole).toString());
                walk(index);
            }
        };
        walk(view->rootIndex());
    }
    return found;
}

// The buttons of `parent` itself (not of its children) that are shown under `root`.
inline QList<const QAbstractButton *> shownChildButtons(const QWidget *parent,
                                                         const QWidget *root)
{
    QList<const QAbstractButton *> buttons;
    for (const QObject *child : parent->children()) {
        const auto *b = qobject_cast<const QAbstractButton *>(child);
        if (b && !b->isWindow() && b->isVisibleTo(root) && !b->size().isEmpty())
            buttons << b;
    }
    return buttons;
}

// Buttons side by side that lie over one another: one of them cannot be seen or pressed
// whole.
inline QStringList overlappingButtons(const QWidget *root)
{
    QStringList found;
    QList<const QWidget *> parents{root};
    for (const QWidget *w : root->findChildren<QWidget *>())
        parents << w;
    for (const QWidget *parent : std::as_const(parents)) {
        if (!parent->isVisibleTo(root) && parent != root)
            continue;
        const QList<const QAbstractButton *> buttons = shownChildButtons(parent, root);
        for (int i = 0; i < buttons.size(); ++i) {
            for (int j = i + 1; j < buttons.size(); ++j) {
                if (buttons.at(i)->geometry().intersects(buttons.at(j)->geometry()))
                    found << QStringLiteral("%1 lies over %2").arg(describe(buttons.at(i)),
                                                                     describe(buttons.at(j)));
            }
        }
    }
    return found;
}

// How many pixels of `rect` stand out from the colour most of it has: what is drawn on the
// rectangle's ground.
inline QRect inkIn(const QImage &image, const QRect &rect)
{
    QHash<QRgb, int> counts;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x)
            ++counts[image.pixel(x, y)];
    }
    QRgb ground = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            ground = it.key();
        }
    }
    QRect ink;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (qAbs(qRed(c) - qRed(ground)) + qAbs(qGreen(c) - qGreen(ground))
                    + qAbs(qBlue(c) - qBlue(ground))
                > 90)
                ink |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

// Every shown spin or date field under `root` narrower than what its contents ask for (its
// size hint: the widest value and both step buttons), or whose step buttons show no arrow
// (squeezed to two bare bars, where the operator cannot tell up from down). An arrow is ink
// at least 4 px wide and 2 px high inside its button, clear of the button's edges.
inline QStringList squeezedSpinBoxes(const QWidget *root)
{
    QStringList found;
    const QList<QAbstractSpinBox *> all = root->findChildren<QAbstractSpinBox *>();
    for (QAbstractSpinBox *spin : all) {
        if (!spin->isVisibleTo(root) || spin->size().isEmpty() || insideFileChooser(spin, root))
            continue;
        const QString name = QLatin1String(spin->metaObject()->className()) + QLatin1Char(' ')
                             + spin->objectName();
        if (spin->width() < spin->sizeHint().width())
            found << QStringLiteral("%1 is %2 px wide, its contents need %3 px")
                         .arg(name)
                         .arg(spin->width())
                         .arg(spin->sizeHint().width());
        // A date field with a calendar shows one drop-down arrow instead of two steps.
        const auto *date = qobject_cast<const QDateTimeEdit *>(spin);
        if (spin->buttonSymbols() != QAbstractSpinBox::UpDownArrows
            || (date && date->calendarPopup()))
            continue;
        QStyleOptionSpinBox option;
        option.initFrom(spin);
        option.subControls = QStyle::SC_All;
        option.buttonSymbols = spin->buttonSymbols();
        option.frame = spin->hasFrame();
        const QImage look = spin->grab().toImage();
        for (const QStyle::SubControl step : {QStyle::SC_SpinBoxUp, QStyle::SC_SpinBoxDown}) {
            const QRect button =
                spin->style()->subControlRect(QStyle::CC_SpinBox, &option, step, spin);
            // A button the style gives no room (a date field that opens a calendar instead)
            // is no squeezed one.
            if (button.width() <= 0 || button.height() <= 0)
                continue;
            const QRect inside = button.adjusted(2, 2, -2, -2) & look.rect();
            const QRect ink = inside.isValid() ? inkIn(look, inside) : QRect();
            if (ink.width() < 4 || ink.height() < 2)
                found << QStringLiteral("%1 shows no %2 arrow in its %3x%4 button")
                             .arg(name,
                                  step == QStyle::SC_SpinBoxUp ? QStringLiteral("up")
                                                               : QStringLiteral("down"))
                             .arg(button.width())
                             .arg(button.height());
        }
    }
    return found;
}

// Where a one-line label's words stand inside it, as its alignment puts them.
inline QRect labelWords(const QLabel *label)
{
    const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(),
                                                      -label->margin(), -label->margin());
    const QRect words = label->fontMetrics().boundingRect(room, int(label->alignment()),
                                                          label->text());
    return words.translated(label->pos()) & label->geometry();
}

// Shown labels whose words lie under or over a shown neighbour in the same parent (a field,
// a button, another label): part of them is hidden or the two run into each other.
inline QStringList labelsOverNeighbours(const QWidget *root)
{
    QStringList found;
    const QList<QLabel *> labels = root->findChildren<QLabel *>();
    for (const QLabel *label : labels) {
        if (!label->isVisibleTo(root) || label->size().isEmpty() || label->wordWrap()
            || label->text().trimmed().isEmpty() || Qt::mightBeRichText(label->text())
            || insideFileChooser(label, root) || !label->parentWidget())
            continue;
        const QRect words = labelWords(label);
        if (!words.isValid())
            continue;
        for (const QObject *child : label->parentWidget()->children()) {
            const auto *other = qobject_cast<const QWidget *>(child);
            if (!other || other == label || other->isWindow() || !other->isVisibleTo(root)
                || other->size().isEmpty())
                continue;
            const bool control = qobject_cast<const QAbstractButton *>(other)
                                 || qobject_cast<const QAbstractSpinBox *>(other)
                                 || qobject_cast<const QComboBox *>(other)
                                 || qobject_cast<const QLineEdit *>(other);
            const auto *otherLabel = qobject_cast<const QLabel *>(other);
            QRect theirs;
            if (control)
                theirs = other->geometry();
            else if (otherLabel && !otherLabel->text().trimmed().isEmpty()
                     && !otherLabel->wordWrap() && !Qt::mightBeRichText(otherLabel->text()))
                theirs = labelWords(otherLabel);
            if (theirs.isValid() && words.intersects(theirs))
                found << QStringLiteral("label \"%1\" at %2..%3 runs into %4")
                             .arg(label->text().left(40))
                             .arg(words.left())
                             .arg(words.right())
                             .arg(describe(other));
        }
    }
    return found;
}

// Shown inputs (fields, option boxes, buttons) and group boxes of one parent that lie over one
// another: rows that run into each other, where the lower hides part of the upper.
inline QStringList overlappingControls(const QWidget *root)
{
    QStringList found;
    const auto input = [](const QWidget *w) {
        return qobject_cast<const QAbstractButton *>(w)
               || qobject_cast<const QAbstractSpinBox *>(w)
               || qobject_cast<const QComboBox *>(w) || qobject_cast<const QLineEdit *>(w)
               || w->inherits("QGroupBox");
    };
    QList<const QWidget *> parents{root};
    for (const QWidget *w : root->findChildren<QWidget *>())
        parents << w;
    for (const QWidget *parent : std::as_const(parents)) {
        if ((parent != root && !parent->isVisibleTo(root))
            || qobject_cast<const QComboBox *>(parent)
            || qobject_cast<const QAbstractSpinBox *>(parent) || insideFileChooser(parent, root))
            continue;
        QList<const QWidget *> shown;
        for (const QObject *child : parent->children()) {
            const auto *w = qobject_cast<const QWidget *>(child);
            if (w && !w->isWindow() && w->isVisibleTo(root) && !w->size().isEmpty() && input(w))
                shown << w;
        }
        for (int i = 0; i < shown.size(); ++i) {
            for (int j = i + 1; j < shown.size(); ++j) {
                // Two buttons are the button check's.
                if (qobject_cast<const QAbstractButton *>(shown[i])
                    && qobject_cast<const QAbstractButton *>(shown[j]))
                    continue;
                if (shown[i]->geometry().intersects(shown[j]->geometry()))
                    found << QStringLiteral("%1 lies over %2")
                                 .arg(describe(shown[i]), describe(shown[j]));
            }
        }
    }
    return found;
}

// The labels and controls of the window a shown field hint lies over (other than its own
// field): a hint under a field hid the next field or the button that sends the form, one over
// a caption the name of the field ("Password:").
inline QStringList controlsUnderHint(const QWidget *hint, const QWidget *field)
{
    const auto readable = [hint](const QWidget *w) {
        if (const auto *label = qobject_cast<const QLabel *>(w))
            return w != hint && (!label->text().trimmed().isEmpty() || !label->pixmap().isNull());
        return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLineEdit *>(w)
               || qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w)
               || qobject_cast<const QAbstractSlider *>(w)
               || qobject_cast<const QAbstractItemView *>(w);
    };
    QStringList found;
    const QWidget *window = hint->parentWidget();
    const QRect at = hint->geometry();
    for (const QWidget *w : window->findChildren<QWidget *>()) {
        if (w == hint || w == field || !w->isVisibleTo(window) || w->size().isEmpty()
            || field->isAncestorOf(w) || w->isAncestorOf(field) || !readable(w))
            continue;
        // The parts of a control (a combo box's edit, a spin box's) count as the control.
        bool part = false;
        for (const QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget())
            part = part || (readable(p) && !qobject_cast<const QLabel *>(p));
        if (part)
            continue;
        if (QRect(w->mapTo(window, QPoint(0, 0)), w->size()).intersects(at))
            found << describe(w);
    }
    return found;
}

// The buttons on the tabs of every shown tab bar under `root` (a page tab's close button) that
// are not whole in sight: cut by the bar's edge, or lying under another widget beside the bar
// (the overflow arrow of the hidden tabs).
inline QStringList cutTabButtons(const QWidget *root)
{
    QStringList found;
    const QList<QTabBar *> bars = root->findChildren<QTabBar *>();
    for (const QTabBar *bar : bars) {
        if (!bar->isVisibleTo(root) || bar->size().isEmpty() || !bar->parentWidget())
            continue;
        const QWidget *row = bar->parentWidget();
        for (int i = 0; i < bar->count(); ++i) {
            for (const QTabBar::ButtonPosition side : {QTabBar::LeftSide, QTabBar::RightSide}) {
                const QWidget *button = bar->tabButton(i, side);
                if (!button || !button->isVisibleTo(root) || button->size().isEmpty())
                    continue;
                const QRect onBar = button->geometry();
                const QString tab = QStringLiteral("tab \"%1\" of %2: its button at %3..%4")
                                        .arg(bar->tabText(i), describe(bar))
                                        .arg(onBar.left())
                                        .arg(onBar.right());
                if (!bar->rect().contains(onBar)) {
                    found << tab + QStringLiteral(" is cut by the bar's edge (0..%1)")
                                       .arg(bar->width() - 1);
                    continue;
                }
                // The bar's own scroll arrows, when it shows them, lie over its tabs.
                for (const QObject *child : bar->children()) {
                    const auto *arrow = qobject_cast<const QToolButton *>(child);
                    if (arrow && arrow != button && arrow->isVisibleTo(root)
                        && arrow->geometry().intersects(onBar))
                        found << tab + QStringLiteral(" lies under the bar's scroll arrow");
                }
                const QRect onRow(bar->mapTo(row, onBar.topLeft()), onBar.size());
                for (const QObject *child : row->children()) {
                    const auto *other = qobject_cast<const QWidget *>(child);
                    if (!other || other == bar || other->isWindow() || !other->isVisibleTo(root)
                        || other->size().isEmpty() || !other->geometry().intersects(onRow))
                        continue;
                    found << tab + QStringLiteral(" lies under ") + describe(other);
                }
            }
        }
    }
    return found;
}

} // namespace WidgetGeometry
