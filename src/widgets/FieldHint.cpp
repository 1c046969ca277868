#include "FieldHint.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTimer>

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
    place();
    QLabel::show();
    raise();
    m_pTimer->start(kShownMs);
}

void FieldHint::place()
{
    QWidget *window = parentWidget();
    if (!m_field || !window)
        return;
    const QRect field(m_field->mapTo(window, QPoint(0, 0)), m_field->size());
    // From the field's left edge: on one line while it fits before the window's edge, else
    // broken to that width; only a field too near the edge for that moves the hint left.
    const int room = qMax(0, window->width() - 2 * kGap);
    const int besideField = window->width() - kGap - field.left();
    const int width = besideField >= kLeastWidth ? besideField : room;
    setWordWrap(false);
    QSize size = sizeHint();
    if (size.width() > width) {
        setWordWrap(true);
        size = QSize(width, heightForWidth(width));
    }
    const int x = qMax(kGap, qMin(field.left(), window->width() - kGap - size.width()));
    // Under the field; above it where the window ends first.
    int y = field.bottom() + 1 + kGap;
    if (y + size.height() > window->height() - kGap && field.top() - kGap - size.height() >= 0)
        y = field.top() - kGap - size.height();
    setGeometry(x, y, size.width(), size.height());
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
