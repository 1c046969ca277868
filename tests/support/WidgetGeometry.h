#pragma once

// What a user can see of a form: whether a control lies inside its window, and the walk that
// lists every shown widget lying (even partly) outside its parent's rectangle, where it is cut
// off or not drawn at all.

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QScrollBar>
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

// Every shown label, check box and radio button under `root` whose words need more room than
// it has: on screen they are cut ("Backlight Compen"). Labels that wrap or show rich text lay
// out their words otherwise.
inline QStringList cutTexts(const QWidget *root)
{
    QStringList found;
    const QList<QWidget *> all = root->findChildren<QWidget *>();
    for (const QWidget *w : all) {
        if (w->isWindow() || !w->isVisibleTo(root) || w->size().isEmpty())
            continue;
        QString text;
        int room = 0;
        if (const auto *label = qobject_cast<const QLabel *>(w)) {
            if (label->wordWrap() || Qt::mightBeRichText(label->text()))
                continue;
            text = label->text();
            room = label->contentsRect().width() - 2 * qMax(0, label->margin());
            if (label->fontMetrics().horizontalAdvance(text) <= room)
                continue;
        } else if (qobject_cast<const QCheckBox *>(w) || qobject_cast<const QRadioButton *>(w)) {
            text = w->property("text").toString();
            room = w->width();
            if (text.isEmpty() || w->sizeHint().width() <= room)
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
