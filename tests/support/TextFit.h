#pragma once

// Whether a label of a fixed size shows the whole of a text: every line of it, as the label
// breaks it at its own font, drawn inside the label's contents, and no other shown control of
// its window lying over the label. A text cut at the label's edge, or under a button of its
// bar, leaves the operator the half of a sentence.

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QString>
#include <QTextDocument>
#include <QWidget>

namespace TextFit {

// The rectangle the label's words take when it shows `text`, in the label's coordinates.
inline QRect drawnRect(const QLabel *label, const QString &text)
{
    const int m = label->margin();
    const QRect room = label->contentsRect().adjusted(m, m, -m, -m);
    if (Qt::mightBeRichText(text) && label->textFormat() != Qt::PlainText) {
        QTextDocument doc;
        doc.setDefaultFont(label->font());
        doc.setDocumentMargin(0);
        doc.setHtml(text);
        if (label->wordWrap())
            doc.setTextWidth(room.width());
        const QSize size = doc.size().toSize();
        return QRect(room.topLeft(), size);
    }
    const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
    return QFontMetrics(label->font()).boundingRect(room, flags, text);
}

// Empty when the label shows the whole text; else what is cut, in words for the failure.
inline QString spill(const QLabel *label, const QString &text)
{
    const int m = label->margin();
    const QRect room = label->contentsRect().adjusted(m, m, -m, -m);
    const QRect drawn = drawnRect(label, text);
    if (room.contains(drawn))
        return QString();
    return QStringLiteral("\"%1\" takes %2x%3 at %4,%5 in a label of %6x%7 (font %8 %9pt)")
        .arg(text)
        .arg(drawn.width()).arg(drawn.height()).arg(drawn.x()).arg(drawn.y())
        .arg(room.width()).arg(room.height())
        .arg(QFontInfo(label->font()).family())
        .arg(QFontInfo(label->font()).pointSizeF());
}

// The shown buttons of the label's window that lie over the label.
inline QStringList coveringButtons(const QLabel *label)
{
    QStringList found;
    const QWidget *window = label->window();
    const QRect at(label->mapTo(window, QPoint(0, 0)), label->size());
    for (const QAbstractButton *b : window->findChildren<QAbstractButton *>()) {
        if (!b->isVisibleTo(window) || b->size().isEmpty())
            continue;
        const QRect r(b->mapTo(window, QPoint(0, 0)), b->size());
        if (r.intersects(at))
            found << QStringLiteral("\"%1\" at %2,%3 %4x%5").arg(b->text())
                         .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    return found;
}

} // namespace TextFit
