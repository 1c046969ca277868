#pragma once

// What a user can see of a form: whether a control lies inside its window, and the walk that
// lists every shown widget lying (even partly) outside its parent's rectangle, where it is cut
// off or not drawn at all.

#include <QAbstractScrollArea>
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
// its parent's rectangle. What scrolls inside a scroll area's viewport is larger by design, and
// other windows (menus, pop-ups) have no parent rectangle to keep to.
inline QStringList outsideParents(const QWidget *root)
{
    QStringList found;
    const QList<QWidget *> all = root->findChildren<QWidget *>();
    for (const QWidget *w : all) {
        const QWidget *parent = w->parentWidget();
        if (!parent || w->isWindow() || !w->isVisibleTo(root) || w->size().isEmpty())
            continue;
        if (const auto *area = qobject_cast<const QAbstractScrollArea *>(parent->parentWidget());
            area && area->viewport() == parent)
            continue;
        if (!parent->rect().contains(w->geometry()))
            found << describe(w);
    }
    return found;
}

} // namespace WidgetGeometry
