/*
 * Ties an input to the rule its text must pass and words the refusal. mark() stores the kind on
 * the widget as a property; accept() reads it back through refusalOf(), checks the current text
 * and hands any reason to the dialog's line. acceptTexts() needs no mark, as it puts every line to
 * the same control character rule.
 */
#include "ValueInput.h"

#include "LanguageTable.h"
#include "NumberText.h"
#include "RefusalLine.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QVariant>

namespace ValueInput {

namespace {
const char *const kProperty = "valueKind";
} // namespace

void mark(QWidget *input, ValueRules::Kind kind)
{
    if (input)
        input->setProperty(kProperty, int(kind));
}

ValueRules::Kind kindOf(const QWidget *input)
{
    // An input never marked has no such property, so toInt() gives 0 and the kind is the one
    // numbered 0.
    return input ? ValueRules::Kind(input->property(kProperty).toInt()) : ValueRules::Kind::None;
}

QString textOf(const QWidget *input)
{
    if (auto *edit = qobject_cast<const QLineEdit *>(input))
        return edit->text();
    if (auto *combo = qobject_cast<const QComboBox *>(input))
        return combo->currentText();
    // A spin box's text includes its prefix and suffix, so the rule sees those too.
    if (auto *spin = qobject_cast<const QAbstractSpinBox *>(input))
        return spin->text();
    return QString();
}

int refusalOf(const QWidget *input)
{
    return ValueRules::refusal(kindOf(input), textOf(input));
}

QString reasonText(int refusal)
{
    if (refusal == ValueRules::PortText)
        return NumberText::rangeMessage(QString(), ValueRules::PortMinimum,
                                        ValueRules::PortMaximum);
    return refusal ? getText(refusal) : QString();
}

QString labelledReason(const QString &label, int refusal)
{
    const QString reason = reasonText(refusal);
    return label.isEmpty() ? reason : label + QStringLiteral(": ") + reason;
}

QString nameReason(int refusal, int limit)
{
    if (refusal == 0)
        return QString();
    // The words of a limit hold it as %1 (a name's, a device ID's own).
    const QString words = getText(refusal);
    // arg() runs only where %1 is present: without a marker Qt warns and leaves the words
    // unchanged.
    return words.contains(QLatin1String("%1")) ? words.arg(limit) : words;
}

bool acceptTexts(RefusalLine *line, const QList<QLineEdit *> &edits)
{
    for (QLineEdit *edit : edits) {
        if (!edit)
            continue;
        // Stops at the first line refused, so later ones get no hint until it is mended.
        if (const int refusal = ValueRules::controlRefusal(edit->text())) {
            if (line)
                line->refuse(edit, reasonText(refusal));
            return false;
        }
    }
    return true;
}

bool accept(RefusalLine *line, QWidget *input)
{
    const int refusal = refusalOf(input);
    if (refusal == 0)
        return true;
    if (line)
        line->refuse(input, reasonText(refusal));
    return false;
}

} // namespace ValueInput
