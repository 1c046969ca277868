#include "FieldLabel.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QVariant>

namespace {

QString cleaned(QString text)
{
    text.remove(QLatin1Char('&'));
    text = text.simplified();
    while (text.endsWith(QLatin1Char(':')) || text.endsWith(QChar(0xFF1A)))
        text.chop(1);
    return text.trimmed();
}

const QLabel *shownLabel(const QWidget *w)
{
    const auto *label = qobject_cast<const QLabel *>(w);
    if (!label || label->isHidden() || cleaned(label->text()).isEmpty())
        return nullptr;
    return label;
}

// The layout (at any depth below `layout`) that holds the widget directly.
QLayout *layoutHolding(QLayout *layout, const QWidget *w, int *index)
{
    if (!layout)
        return nullptr;
    for (int k = 0; k < layout->count(); ++k) {
        QLayoutItem *item = layout->itemAt(k);
        if (item->widget() == w) {
            *index = k;
            return layout;
        }
        if (QLayout *inner = layoutHolding(item->layout(), w, index))
            return inner;
    }
    return nullptr;
}

QString fromLayout(const QWidget *input)
{
    const QWidget *parent = input->parentWidget();
    int index = -1;
    QLayout *layout = parent ? layoutHolding(parent->layout(), input, &index) : nullptr;
    if (!layout)
        return QString();
    if (auto *form = qobject_cast<QFormLayout *>(layout)) {
        if (const QLabel *label = shownLabel(form->labelForField(const_cast<QWidget *>(input))))
            return cleaned(label->text());
        return QString();
    }
    if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(index, &row, &column, &rows, &columns);
        for (int c = column - 1; c >= 0; --c) {
            QLayoutItem *item = grid->itemAtPosition(row, c);
            if (const QLabel *label = shownLabel(item ? item->widget() : nullptr))
                return cleaned(label->text());
        }
        return QString();
    }
    if (qobject_cast<QBoxLayout *>(layout)) {
        for (int k = index - 1; k >= 0; --k) {
            if (const QLabel *label = shownLabel(layout->itemAt(k)->widget()))
                return cleaned(label->text());
        }
    }
    return QString();
}

// The label shown nearest on the input's left, on its line, among the widgets of its window.
QString fromPlace(const QWidget *input)
{
    const QWidget *top = input->window();
    const QRect at(input->mapTo(top, QPoint(0, 0)), input->size());
    const QLabel *best = nullptr;
    int bestGap = 0;
    for (const QLabel *label : top->findChildren<QLabel *>()) {
        if (!shownLabel(label) || !label->isVisibleTo(top))
            continue;
        const QRect r(label->mapTo(top, QPoint(0, 0)), label->size());
        const int middle = r.center().y();
        if (middle < at.top() || middle > at.bottom() || r.left() >= at.left())
            continue;
        const int gap = at.left() - r.right();
        if (!best || gap < bestGap) {
            best = label;
            bestGap = gap;
        }
    }
    return best ? cleaned(best->text()) : QString();
}

} // namespace

namespace FieldLabel {

QString of(const QWidget *input)
{
    if (!input)
        return QString();
    const QString named = input->property("fieldLabel").toString();
    if (!named.isEmpty())
        return cleaned(named);
    for (const QLabel *label : input->window()->findChildren<QLabel *>()) {
        if (label->buddy() == input && shownLabel(label))
            return cleaned(label->text());
    }
    QString text = fromLayout(input);
    if (text.isEmpty())
        text = fromPlace(input);
    return text;
}

} // namespace FieldLabel
