#pragma once

// What a user can see of a form: whether a control lies inside its window, and the walk that
// lists every shown widget lying (even partly) outside its parent's rectangle, where it is cut
// off or not drawn at all.

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTextDocument>
#include <QRect>
#include <QStringList>
#include <QWidget>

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
            if (label->wordWrap() || Qt::mightBeRichText(label->text()))
                continue;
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

} // namespace WidgetGeometry
