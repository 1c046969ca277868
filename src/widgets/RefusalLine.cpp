/*
 * Shows why an input was refused, in a label of fixed height, and leads the operator back to the
 * field.
 */
#include "RefusalLine.h"

#include "FieldHint.h"

#include <QComboBox>
#include <QLineEdit>

RefusalLine::RefusalLine(QWidget *parent)
    : QLabel(parent)
{
    setObjectName(QStringLiteral("refusalLine"));
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Ignored keeps a long text from widening the form.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Two lines of its font, kept while empty, so a refusal moves nothing of the form.
    setFixedHeight(2 * fontMetrics().lineSpacing() + 2);
}

void RefusalLine::refuse(QWidget *field, const QString &text)
{
    setText(text);
    // A refusal that belongs to no single field ends with the text in the line.
    if (!field)
        return;
    field->setFocus(Qt::OtherFocusReason);
    QLineEdit *edit = qobject_cast<QLineEdit *>(field);
    // A combo box that is not editable has no line edit, so nothing is selected.
    if (auto *combo = qobject_cast<QComboBox *>(field))
        edit = combo->lineEdit();
    if (edit)
        edit->selectAll();
    FieldHint::show(field, text);
}

void RefusalLine::clearRefusal()
{
    clear();
}
