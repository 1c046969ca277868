#include "EmapNamePlace.h"

#include <algorithm>
#include <cstdlib>

namespace {
// The icon's picture in the object's 60 x 60 icon area, whose corner is 20 px up and left of
// the point: 30 x 30 from (15, 5).
constexpr QPoint kPictureFromPoint(-5, -15);
constexpr int kPicturePx = 30;
// Under the picture the names keep the place they always had: their bottom 40 px under the
// point. Beside it they keep this gap.
constexpr int kBelowBottomPx = 40;
constexpr int kBesideGapPx = 1;
// Shortened below this width a name says nothing: it is left to the icon's tip.
constexpr int kNarrowestPx = 12;

struct Span
{
    int from;
    int to; // inclusive
    int width() const { return to - from + 1; }
};

// The free stretches of [from, to] on the rows [top, bottom]: the buttons over those rows
// taken out.
QList<Span> freeSpans(int from, int to, int top, int bottom, const QList<QRect> &buttons)
{
    QList<Span> blocked;
    for (const QRect &b : buttons) {
        if (b.isValid() && b.top() <= bottom && b.bottom() >= top)
            blocked.append({b.left(), b.right()});
    }
    std::sort(blocked.begin(), blocked.end(),
              [](const Span &a, const Span &b) { return a.from < b.from; });
    QList<Span> free;
    int x = from;
    for (const Span &b : std::as_const(blocked)) {
        if (b.from > x)
            free.append({x, std::min(b.from - 1, to)});
        x = std::max(x, b.to + 1);
        if (x > to)
            break;
    }
    if (x <= to)
        free.append({x, to});
    return free;
}

struct Choice
{
    QRect rect;
    int cost = 0;
};
} // namespace

namespace EmapNamePlace {

QRect iconPicture(const QPoint &point)
{
    return QRect(point + kPictureFromPoint, QSize(kPicturePx, kPicturePx));
}

QRect place(const QRect &picture, const QRect &visible, const QList<QRect> &buttons,
            const QSize &names, const QPoint &point)
{
    const QRect room = visible.isNull() ? picture : picture & visible;
    if (room.isEmpty() || !room.contains(point) || names.isEmpty())
        return QRect();
    const int high = names.height();
    if (high > room.height())
        return QRect();
    const int wide = std::min(names.width(), room.width());
    const QRect icon = iconPicture(point);
    // Where the names go when nothing is in their way: centred under the picture.
    const QRect centred(icon.center().x() - (wide - 1) / 2, point.y() + kBelowBottomPx - high,
                        wide, high);
    const auto cost = [&](const QRect &r) {
        return (r.center() - centred.center()).manhattanLength();
    };

    // Each line by the icon: under and above the picture, where the names slide along the
    // line, and beside it, where they start at the picture.
    enum Line { Under, Above, Right, Left };
    const int besideTop = icon.center().y() - (high - 1) / 2;
    const struct
    {
        Line line;
        int top;
    } lines[] = {{Under, centred.top()},
                 {Above, icon.top() - high},
                 {Right, besideTop},
                 {Left, besideTop}};

    Choice best;
    Choice widest;
    bool found = false;
    for (const auto &[line, top] : lines) {
        if (top < room.top() || top + high - 1 > room.bottom())
            continue;
        const QList<Span> spans =
            freeSpans(room.left(), room.right(), top, top + high - 1, buttons);
        for (const Span &s : spans) {
            Span usable = s;
            if (line == Right) {
                const int start = icon.right() + 1 + kBesideGapPx;
                if (start < s.from || start > s.to)
                    continue;
                usable.from = start;
            } else if (line == Left) {
                const int end = icon.left() - 1 - kBesideGapPx;
                if (end < s.from || end > s.to)
                    continue;
                usable.to = end;
            }
            const int w = std::min(wide, usable.width());
            int left = 0;
            if (line == Right)
                left = usable.from;
            else if (line == Left)
                left = usable.to - w + 1;
            else
                left = std::clamp(centred.left(), usable.from, usable.to - w + 1);
            const QRect r(left, top, w, high);
            const Choice c{r, cost(r)};
            if (w == wide) {
                if (!found || c.cost < best.cost)
                    best = c;
                found = true;
            } else if (w > widest.rect.width()
                       || (w == widest.rect.width() && c.cost < widest.cost)) {
                widest = c;
            }
        }
    }
    if (found)
        return best.rect;
    // No place by the icon holds the names whole: the widest one, shortened to it.
    if (widest.rect.width() >= kNarrowestPx)
        return widest.rect;
    return QRect();
}

QPoint iconPoint(const QRect &visible, const QList<QRect> &controls, const QPoint &point)
{
    const auto offControls = [&](const QRect &icon) {
        for (const QRect &c : controls) {
            if (c.intersects(icon))
                return false;
        }
        return true;
    };
    if (offControls(iconPicture(point)))
        return point;
    // A place past a control, pushed back inside what the window shows where it stands out.
    const auto inside = [&](const QPoint &p) {
        if (visible.isNull())
            return p;
        const QRect icon = iconPicture(p);
        return p + QPoint(std::max(0, visible.left() - icon.left())
                              + std::min(0, visible.right() - icon.right()),
                          std::max(0, visible.top() - icon.top())
                              + std::min(0, visible.bottom() - icon.bottom()));
    };
    // Out past each side of each control it touches; past two of them where they stand
    // together, the nearest first.
    const QRect icon = iconPicture(point);
    QList<QPoint> tried;
    for (const QRect &c : controls) {
        if (!c.intersects(icon))
            continue;
        tried << point + QPoint(c.right() + 1 - icon.left(), 0)
              << point + QPoint(c.left() - 1 - icon.right(), 0)
              << point + QPoint(0, c.bottom() + 1 - icon.top())
              << point + QPoint(0, c.top() - 1 - icon.bottom());
    }
    const qsizetype single = tried.size();
    for (qsizetype i = 0; i < single; ++i) {
        const QRect moved = iconPicture(tried.at(i));
        for (const QRect &c : controls) {
            if (!c.intersects(moved))
                continue;
            const QPoint at = tried.at(i);
            tried << at + QPoint(c.right() + 1 - moved.left(), 0)
                  << at + QPoint(c.left() - 1 - moved.right(), 0)
                  << at + QPoint(0, c.bottom() + 1 - moved.top())
                  << at + QPoint(0, c.top() - 1 - moved.bottom());
        }
    }
    std::stable_sort(tried.begin(), tried.end(), [&](const QPoint &a, const QPoint &b) {
        return (inside(a) - point).manhattanLength() < (inside(b) - point).manhattanLength();
    });
    for (const QPoint &p : std::as_const(tried)) {
        const QPoint at = inside(p);
        if (offControls(iconPicture(at)))
            return at;
    }
    return point;
}

} // namespace EmapNamePlace
