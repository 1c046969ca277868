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
    // A page's heading says what the page is for, not which of its fields is meant: a refusal
    // named after it ran over the status line.
    if (label->objectName() == QLatin1String("info"))
        return nullptr;
    return label;
}

// The label left of item `index` of the layout: the form row's label, the nearest label to
// the left in the grid row, or the nearest label before it in a box.
QString labelLeftOf(QLayout *layout, int index)
{
    QLayoutItem *at = layout->itemAt(index);
    if (auto *form = qobject_cast<QFormLayout *>(layout)) {
        QWidget *label = at->widget() ? form->labelForField(at->widget())
                                      : form->labelForField(at->layout());
        const QLabel *shown = shownLabel(label);
        return shown ? cleaned(shown->text()) : QString();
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

// The label of the widget in `layout`: left of it where it stands, else left of the nested
// layout that holds it (an input in a row of its own inside a grid cell), outwards.
QString searchLayout(QLayout *layout, const QWidget *w, bool *found)
{
    for (int k = 0; layout && k < layout->count(); ++k) {
        QLayoutItem *item = layout->itemAt(k);
        bool here = item->widget() == w;
        if (!here && item->layout()) {
            const QString inner = searchLayout(item->layout(), w, &here);
            if (!inner.isEmpty()) {
                *found = true;
                return inner;
            }
        }
        if (here) {
            *found = true;
            return labelLeftOf(layout, k);
        }
    }
    return QString();
}

QString fromLayout(const QWidget *input)
{
    const QWidget *parent = input->parentWidget();
    bool found = false;
    return parent ? searchLayout(parent->layout(), input, &found) : QString();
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
