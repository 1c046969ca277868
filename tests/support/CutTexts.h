#pragma once

// Whether the texts of a window show whole at the widths it gives them: the captions of buttons
// and boxes, single-line labels and group titles. A cut text names its widget, its width and the
// width its words need, so a failure says what to widen.

#include "KVConfig.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPair>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStringList>
#include <QToolButton>
#include <QWidget>

namespace CutTexts {

// The editions whose pages and dialogs differ in what they show, each by the company name that
// selects it in the code (the generic one by a name no edition has) and the flag it sets.
inline QList<QPair<QString, KVConfig::Edition>> editions()
{
    QList<QPair<QString, KVConfig::Edition>> list{{QStringLiteral("tarvelon"), KVConfig::Generic}};
    for (KVConfig::Edition e :
         {KVConfig::Castrow, KVConfig::Brenlow, KVConfig::Zdravin, KVConfig::Drisk})
        list.append({KVConfig::companyNameOf(e), e});
    return list;
}

// The width a button's caption is drawn in: what its style leaves inside the frame and padding
// of a push button, beside the box of a check box or radio button, the whole contents else.
inline int textRoom(const QAbstractButton *b)
{
    QStyleOptionButton option;
    option.initFrom(b);
    option.text = b->text();
    option.icon = b->icon();
    option.iconSize = b->iconSize();
    if (qobject_cast<const QPushButton *>(b))
        return b->style()->subElementRect(QStyle::SE_PushButtonContents, &option, b).width();
    if (qobject_cast<const QCheckBox *>(b))
        return b->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, b).width();
    if (qobject_cast<const QRadioButton *>(b))
        return b->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, b).width();
    return b->contentsRect().width();
}

// The width a button's caption takes: its words, and on a push button the icon drawn beside
// them with the style's four pixels between.
inline int textNeeds(const QAbstractButton *b)
{
    int needs = b->fontMetrics().size(Qt::TextShowMnemonic, b->text()).width();
    if (qobject_cast<const QPushButton *>(b) && !b->icon().isNull())
        needs += b->icon().actualSize(b->iconSize()).width() + 4;
    return needs;
}

// The shown buttons of the widget whose caption needs more room than they have.
inline QStringList cutButtons(const QWidget *root)
{
    QStringList cut;
    for (const QPushButton *b : root->findChildren<QPushButton *>()) {
        if (!b->isVisibleTo(root->window()) || b->text().isEmpty())
            continue;
        const int needs = b->sizeHint().width();
        if (b->width() < needs)
            cut << QStringLiteral("\"%1\" %2 px of %3").arg(b->text()).arg(b->width()).arg(needs);
    }
    return cut;
}

// Every shown text under root that needs more room than it has: the captions of buttons and
// boxes, single-line labels and group titles. A text the client shortened itself (it ends in
// an ellipsis) is cut on purpose when its tool tip holds the whole.
inline QStringList cutTexts(const QWidget *root, int *checked = nullptr)
{
    QStringList cut;
    const QWidget *window = root->window();
    const auto shortenedOnPurpose = [](const QWidget *w, const QString &text) {
        return text.endsWith(QChar(0x2026)) && !w->toolTip().isEmpty();
    };
    const auto where = [root](const QWidget *w) {
        return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                         : w->objectName();
    };
    for (const QAbstractButton *b : root->findChildren<QAbstractButton *>()) {
        if (!b->isVisibleTo(window) || b->text().isEmpty() || b->size().isEmpty()
            || shortenedOnPurpose(b, b->text()))
            continue;
        const auto *tool = qobject_cast<const QToolButton *>(b);
        if (tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            continue;
        const int room = textRoom(b);
        const int needs = textNeeds(b);
        if (checked)
            ++*checked;
        if (room < needs)
            cut << QStringLiteral("%1 \"%2\" %3 px of %4")
                       .arg(where(b), b->text())
                       .arg(room)
                       .arg(needs);
    }
    for (const QLabel *l : root->findChildren<QLabel *>()) {
        const QString text = l->text();
        if (!l->isVisibleTo(window) || text.isEmpty() || l->size().isEmpty() || l->wordWrap()
            || Qt::mightBeRichText(text) || shortenedOnPurpose(l, text))
            continue;
        const int m = l->margin();
        const int room = l->contentsRect().adjusted(m, m, -m, -m).width();
        const int needs = l->fontMetrics().horizontalAdvance(text.split(QLatin1Char('\n'))
                                                                  .first());
        if (checked)
            ++*checked;
        if (room < needs)
            cut << QStringLiteral("%1 \"%2\" %3 px of %4")
                       .arg(where(l), text)
                       .arg(room)
                       .arg(needs);
    }
    for (const QGroupBox *g : root->findChildren<QGroupBox *>()) {
        if (!g->isVisibleTo(window) || g->title().isEmpty())
            continue;
        const int needs = g->fontMetrics().horizontalAdvance(g->title());
        if (checked)
            ++*checked;
        if (g->width() < needs)
            cut << QStringLiteral("%1 \"%2\" %3 px of %4")
                       .arg(where(g), g->title())
                       .arg(g->width())
                       .arg(needs);
    }
    return cut;
}

} // namespace CutTexts
