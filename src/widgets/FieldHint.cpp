#include "FieldHint.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {
constexpr int kShownMs = 10000;
// Between the field and the hint, and the least room kept to the window's edges.
constexpr int kGap = 2;
// The narrowest a hint is broken to beside its field before it moves left of the field.
constexpr int kLeastWidth = 120;
}

FieldHint::FieldHint(QWidget *window)
    : QLabel(window)
{
    setObjectName(QStringLiteral("fieldHint"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pTimer = new QTimer(this);
    m_pTimer->setSingleShot(true);
    connect(m_pTimer, &QTimer::timeout, this, &FieldHint::dismiss);
    hide();
}

FieldHint *FieldHint::shownIn(const QWidget *window)
{
    if (!window)
        return nullptr;
    auto *hint = window->findChild<FieldHint *>(QStringLiteral("fieldHint"),
                                                Qt::FindDirectChildrenOnly);
    return hint && hint->isVisible() ? hint : nullptr;
}

FieldHint *FieldHint::show(QWidget *field, const QString &text)
{
    if (!field)
        return nullptr;
    QWidget *window = field->window();
    auto *hint = window->findChild<FieldHint *>(QStringLiteral("fieldHint"),
                                                Qt::FindDirectChildrenOnly);
    if (!hint)
        hint = new FieldHint(window);
    hint->attach(field, text);
    return hint;
}

void FieldHint::attach(QWidget *field, const QString &text)
{
    if (m_field)
        m_field->removeEventFilter(this);
    disconnect(m_edited);
    m_field = field;
    setText(text);
    field->installEventFilter(this);
    // The operator starts to put the input right: the hint has done its work.
    QLineEdit *edit = qobject_cast<QLineEdit *>(field);
    if (auto *combo = qobject_cast<QComboBox *>(field))
        edit = combo->lineEdit();
    if (edit)
        m_edited = connect(edit, &QLineEdit::textEdited, this, &FieldHint::dismiss);
    // A refused password is not shown, so the operator cannot see what to put right: what he
    // types next replaces it, in the field the hint is about and in the one he types into.
    for (QWidget *w : {field, field->window()->focusWidget()}) {
        auto *typed = qobject_cast<QLineEdit *>(w);
        if (typed && typed->echoMode() != QLineEdit::Normal)
            typed->selectAll();
    }
    place();
    QLabel::show();
    raise();
    m_pTimer->start(kShownMs);
}

QList<QRect> FieldHint::obstacles() const
{
    // What the operator reads or presses: a hint over a control hides the next field or the
    // button that sends the form, over a label the name of a field. Frames and panes may lie
    // under it; the parts a control is built of count as the control.
    QList<QRect> found;
    QWidget *window = parentWidget();
    const QList<QWidget *> widgets = window->findChildren<QWidget *>();
    for (const QWidget *w : widgets) {
        if (w == this || w == m_field || !w->isVisibleTo(window) || w->size().isEmpty()
            || m_field->isAncestorOf(w) || w->isAncestorOf(m_field))
            continue;
        if (!isObstacle(w))
            continue;
        bool part = false;
        for (const QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget())
            part = part || (isObstacle(p) && !qobject_cast<const QLabel *>(p));
        if (!part)
            found << QRect(w->mapTo(window, QPoint(0, 0)), w->size());
    }
    return found;
}

bool FieldHint::isObstacle(const QWidget *w)
{
    if (const auto *label = qobject_cast<const QLabel *>(w)) {
        const bool shows = !label->text().trimmed().isEmpty() || !label->pixmap().isNull();
        return shows && label->objectName() != QLatin1String("fieldHint");
    }
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLineEdit *>(w)
           || qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w)
           || qobject_cast<const QAbstractSlider *>(w) || qobject_cast<const QTextEdit *>(w)
           || qobject_cast<const QPlainTextEdit *>(w)
           || qobject_cast<const QAbstractItemView *>(w);
}

int FieldHint::coveredArea(const QRect &at, const QList<QRect> &obstacles)
{
    int area = 0;
    for (const QRect &o : obstacles) {
        const QRect r = o.intersected(at);
        area += r.isEmpty() ? 0 : r.width() * r.height();
    }
    return area;
}

void FieldHint::place()
{
    QWidget *window = parentWidget();
    if (!m_field || !window)
        return;
    const QRect field(m_field->mapTo(window, QPoint(0, 0)), m_field->size());
    const QRect inside = window->rect().adjusted(kGap, kGap, -kGap, -kGap);
    const QList<QRect> blocked = obstacles();
    struct Place
    {
        QRect rect;
        bool wrap;
    };
    setWordWrap(false);
    const QSize oneLine = sizeHint();
    // The size at most `width` wide: on one line while it fits, else broken to that width.
    const auto sized = [this, oneLine](int width) {
        if (oneLine.width() <= width)
            return Place{QRect(QPoint(), oneLine), false};
        setWordWrap(true);
        const Place p{QRect(0, 0, width, heightForWidth(width)), true};
        setWordWrap(false);
        return p;
    };
    // The widest place from `x` at the height `y` (the bottom at `y` when `upwards`) that no
    // label or control lies in: narrowed to the first one in its way, as long as the words
    // still break to a readable width.
    const auto freeAt = [&](int x, int y, bool upwards, Place *out) {
        int width = inside.right() + 1 - x;
        for (int tries = 0; tries < 8 && width >= kLeastWidth; ++tries) {
            Place p = sized(width);
            p.rect.moveTo(x, upwards ? y - p.rect.height() : y);
            if (!inside.contains(p.rect))
                return false;
            int narrower = width;
            bool clear = true;
            for (const QRect &o : blocked) {
                if (!o.intersects(p.rect))
                    continue;
                clear = false;
                if (o.left() <= x)
                    return false;
                narrower = qMin(narrower, o.left() - kGap - x);
            }
            if (clear) {
                *out = p;
                return true;
            }
            width = qMin(narrower, p.rect.width() - 1);
        }
        return false;
    };
    // Under the field from its left edge, else above it, else beside it on the right; then
    // anywhere under or above it that leaves every label and control in sight, the nearest to
    // the field first.
    QList<int> xs{field.left(), field.right() + 1 + kGap, inside.left()};
    QList<int> belowYs{field.bottom() + 1 + kGap};
    QList<int> aboveYs{field.top() - kGap};
    for (const QRect &o : blocked) {
        xs << o.right() + 1 + kGap;
        if (o.top() > field.bottom())
            belowYs << o.bottom() + 1 + kGap;
        if (o.bottom() < field.top())
            aboveYs << o.top() - kGap;
    }
    std::sort(belowYs.begin(), belowYs.end());
    std::sort(aboveYs.begin(), aboveYs.end(), std::greater<int>());
    const auto distance = [&field](const QRect &r) {
        const int dx = qMax(0, qMax(field.left() - r.right(), r.left() - field.right()));
        const int dy = qMax(0, qMax(field.top() - r.bottom(), r.top() - field.bottom()));
        return dx + dy;
    };
    Place chosen;
    // Set once a place is chosen; `chosen` holds it.
    bool placed = freeAt(field.left(), belowYs.first(), false, &chosen)
                  || freeAt(field.left(), aboveYs.first(), true, &chosen)
                  || freeAt(field.right() + 1 + kGap, field.top(), false, &chosen);
    if (!placed) {
        Place found;
        int bestDistance = 0;
        const auto consider = [&](const Place &p) {
            const int d = distance(p.rect);
            if (!placed || d < bestDistance) {
                chosen = p;
                placed = true;
                bestDistance = d;
            }
        };
        for (int x : std::as_const(xs)) {
            for (int y : std::as_const(belowYs)) {
                if (freeAt(x, y, false, &found))
                    consider(found);
            }
            for (int y : std::as_const(aboveYs)) {
                if (freeAt(x, y, true, &found))
                    consider(found);
            }
        }
    }
    if (!placed) {
        // Every place hides something: the one under the field, at least inside the window.
        Place under = sized(qMax(kLeastWidth, inside.right() + 1 - field.left()));
        const int x = qMax(inside.left(), qMin(field.left(), inside.right() + 1
                                                                 - under.rect.width()));
        under.rect.moveTo(x, field.bottom() + 1 + kGap);
        if (under.rect.bottom() > inside.bottom())
            under.rect.moveBottom(inside.bottom());
        chosen = under;
        // The least hidden of the places beside it, where one hides less.
        Place above = under;
        above.rect.moveBottom(field.top() - kGap);
        if (inside.contains(above.rect)
            && coveredArea(above.rect, blocked) < coveredArea(under.rect, blocked))
            chosen = above;
    }
    setWordWrap(chosen.wrap);
    setGeometry(chosen.rect);
}

void FieldHint::dismiss()
{
    m_pTimer->stop();
    hide();
}

bool FieldHint::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            if (isVisible())
                place();
            break;
        case QEvent::Hide:
            dismiss();
            break;
        case QEvent::FocusOut: {
            // The operator moved on to another field, which the hint may cover; the window
            // losing the focus as a whole keeps it.
            const Qt::FocusReason why = static_cast<QFocusEvent *>(event)->reason();
            if (why == Qt::TabFocusReason || why == Qt::BacktabFocusReason
                || why == Qt::MouseFocusReason)
                dismiss();
            break;
        }
        default:
            break;
        }
    }
    return QLabel::eventFilter(watched, event);
}
