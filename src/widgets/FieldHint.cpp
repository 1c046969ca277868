#include "FieldHint.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTextEdit>
#include <QTimer>

namespace {
constexpr int kShownMs = 10000;
// Between the field and the hint, and the least room kept to the window's edges.
constexpr int kGap = 2;
// The narrowest a hint is broken to beside its field before it moves left of the field.
constexpr int kLeastWidth = 120;
// The narrowest a hint is broken to over its field's caption.
constexpr int kLeastCaptionWidth = 80;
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

int FieldHint::coveredArea(const QRect &at) const
{
    // The controls the operator reads or presses: a hint over one hides the next field or the
    // button that sends the form. Labels and frames may lie under it.
    int area = 0;
    QWidget *window = parentWidget();
    const QList<QWidget *> widgets = window->findChildren<QWidget *>();
    for (const QWidget *w : widgets) {
        if (w == this || w == m_field || !w->isVisibleTo(window) || m_field->isAncestorOf(w)
            || w->isAncestorOf(m_field))
            continue;
        const bool control = qobject_cast<const QAbstractButton *>(w)
                             || qobject_cast<const QLineEdit *>(w)
                             || qobject_cast<const QComboBox *>(w)
                             || qobject_cast<const QAbstractSpinBox *>(w)
                             || qobject_cast<const QTextEdit *>(w);
        if (!control || qobject_cast<const QLineEdit *>(w->parentWidget())
            || qobject_cast<const QComboBox *>(w->parentWidget()))
            continue;
        const QRect r = QRect(w->mapTo(window, QPoint(0, 0)), w->size()).intersected(at);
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
    // From the field's left edge to the window's; only a field too near the edge for that
    // moves the hint left.
    const int room = qMax(0, window->width() - 2 * kGap);
    const int besideField = window->width() - kGap - field.left();
    Place under = sized(besideField >= kLeastWidth ? besideField : room);
    const int x = qMax(kGap, qMin(field.left(), window->width() - kGap - under.rect.width()));
    under.rect.moveTo(x, field.bottom() + 1 + kGap);
    Place above = under;
    above.rect.moveTo(x, field.top() - kGap - under.rect.height());
    QList<Place> places{under, above};
    const int rightRoom = window->width() - kGap - (field.right() + 1 + kGap);
    if (rightRoom >= kLeastWidth) {
        Place beside = sized(rightRoom);
        beside.rect.moveTo(field.right() + 1 + kGap, field.top());
        places << beside;
    }
    // Over the field's own caption on its left, in a form whose rows leave no room between them.
    const int leftRoom = field.left() - 2 * kGap;
    if (leftRoom >= kLeastCaptionWidth) {
        Place caption = sized(leftRoom);
        caption.rect.moveTo(field.left() - kGap - caption.rect.width(), field.top());
        places << caption;
    }
    // Under the field, else above it, else beside it: the first place inside the window that
    // hides no other control; where every place hides one, the one that hides least.
    const QRect inside = window->rect();
    const Place *best = nullptr;
    int bestCover = 0;
    for (const Place &p : std::as_const(places)) {
        if (!inside.contains(p.rect))
            continue;
        const int cover = coveredArea(p.rect);
        if (!best || cover < bestCover) {
            best = &p;
            bestCover = cover;
        }
        if (cover == 0)
            break;
    }
    if (!best)
        best = &places.first();
    setWordWrap(best->wrap);
    setGeometry(best->rect);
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
