#include "CutInputs.h"

#include "FieldLabel.h"
#include "LanguageTable.h"
#include "TypedText.h"

#include <QLineEdit>

namespace {

// "%1 was saved as "%2". %3", and the field named where the page shows no label for it.
constexpr int SavedAsTextId = 5555;
constexpr int UnnamedFieldTextId = 5556;
// "%1 was saved shorter than it was typed. %2": a password's kept text is never shown.
constexpr int SecretSavedTextId = 5557;

} // namespace

namespace CutInputs {

QString said(const QWidget *page)
{
    if (!page)
        return QString();
    QStringList sentences;
    for (const QLineEdit *edit : page->findChildren<QLineEdit *>()) {
        const QString reason = TypedText::cutReason(edit);
        if (reason.isEmpty())
            continue;
        QString label = FieldLabel::of(edit);
        if (label.isEmpty())
            label = getText(UnnamedFieldTextId);
        if (edit->echoMode() == QLineEdit::Normal)
            sentences << getText(SavedAsTextId).arg(label, edit->text(), reason);
        else
            sentences << getText(SecretSavedTextId).arg(label, reason);
    }
    return sentences.join(QLatin1Char(' '));
}

void forget(QWidget *page)
{
    if (!page)
        return;
    for (QLineEdit *edit : page->findChildren<QLineEdit *>())
        TypedText::forgetCut(edit);
}

} // namespace CutInputs
