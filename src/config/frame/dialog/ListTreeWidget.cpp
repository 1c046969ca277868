/*
 * Stacks ten header and panel pairs in one column and keeps the header titles within the list's
 * width. The constructor fills the arrays by section, and the accessors hand the pieces to the
 * frame. A panel's visibility follows from both the section's flag and its header's checked state.
 * A resize, a new font and a new icon size all end in fitHeaderFont, which measures afresh.
 */
#include "ListTreeWidget.h"

#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "PageCatalogue.h"

#include <QIcon>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>

ListTreeWidget::ListTreeWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ListTreeWidget"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_headerFont.setPointSize(13);
    for (int s = 0; s < SectionCount; ++s) {
        auto *header = new QPushButton(this);
        header->setCheckable(true);
        header->setFixedHeight(HeaderHeight);
        header->setObjectName(QStringLiteral("treeList"));
        header->setIconSize(QSize(35, 35));
        const QString icon = PageCatalogue::sectionIconName(s);
        if (!icon.isEmpty())
            header->setIcon(iconNamed(icon));
        if (const int id = PageCatalogue::sectionTextId(s))
            header->setText(getText(id));
        auto *panel = new QWidget(this);
        panel->setFixedHeight(0);
        auto *panelLayout = new QVBoxLayout(panel);
        panelLayout->setContentsMargins(0, 0, 0, 0);
        panelLayout->setSpacing(0);
        layout->addWidget(header);
        layout->addWidget(panel);
        m_headers[s] = header;
        m_panels[s] = panel;
        m_panelLayouts[s] = panelLayout;
        m_sectionVisible[s] = true;
        // Must follow the array assignments, because it dereferences the section's header and
        // panel. The new header is unchecked, so the panel starts hidden as well as flat.
        setSectionVisible(s, PageCatalogue::sectionVisibleAtStart(s));
    }
    // Takes up the spare height, so the headers stay together at the top.
    layout->addStretch();
    fitHeaderFont();
}

QPushButton *ListTreeWidget::header(int section) const
{
    return section >= 0 && section < SectionCount ? m_headers[section] : nullptr;
}

QWidget *ListTreeWidget::panel(int section) const
{
    return section >= 0 && section < SectionCount ? m_panels[section] : nullptr;
}

QVBoxLayout *ListTreeWidget::panelLayout(int section) const
{
    return section >= 0 && section < SectionCount ? m_panelLayouts[section] : nullptr;
}

// Only pointers are compared, so an object that is not one of the headers simply gives -1.
int ListTreeWidget::sectionOf(const QObject *header) const
{
    for (int s = 0; s < SectionCount; ++s) {
        if (m_headers[s] == header)
            return s;
    }
    return -1;
}

void ListTreeWidget::setSectionVisible(int section, bool visible)
{
    if (section < 0 || section >= SectionCount)
        return;
    // Kept apart from QWidget::isVisible(), which is false for a child while its window is not
    // shown.
    m_sectionVisible[section] = visible;
    m_headers[section]->setVisible(visible);
    m_panels[section]->setVisible(visible && m_headers[section]->isChecked());
}

bool ListTreeWidget::isSectionVisible(int section) const
{
    return section >= 0 && section < SectionCount && m_sectionVisible[section];
}

void ListTreeWidget::setHeaderFont(const QFont &font)
{
    m_headerFont = font;
    fitHeaderFont();
}

void ListTreeWidget::setHeaderIconSize(const QSize &size)
{
    for (QPushButton *h : m_headers)
        h->setIconSize(size);
    fitHeaderFont();
}

void ListTreeWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitHeaderFont();
}

void ListTreeWidget::fitHeaderFont()
{
    // Works on a copy: m_headerFont keeps the size asked for, so the titles can grow again when
    // the list gets wider.
    QFont font = m_headerFont;
    // From 13 points the sizes 13 down to 7 are measured; 6 is the floor and is used without
    // measuring. A font given in pixels has point size -1, skips the loop and is applied as it is.
    for (; font.pointSize() > 6; font.setPointSize(font.pointSize() - 1)) {
        const QFontMetrics metrics(font);
        bool fits = true;
        // Hidden sections are measured too, so showing one later needs no new fit.
        for (const QPushButton *h : m_headers) {
            QStyleOptionButton option;
            option.initFrom(h);
            option.rect = QRect(0, 0, width(), HeaderHeight);
            option.text = h->text();
            const int room =
                h->style()->subElementRect(QStyle::SE_PushButtonContents, &option, h).width();
            // The icon's width and a gap of 4 come off the room for the title: a 35 pixel icon in
            // 200 pixels of room leaves 161.
            const int icon = h->icon().isNull() ? 0 : h->iconSize().width() + 4;
            fits = fits && metrics.horizontalAdvance(h->text()) + icon <= room;
        }
        if (fits)
            break;
    }
    for (QPushButton *h : m_headers)
        h->setFont(font);
}

void ListTreeWidget::setPanelObjectName(const QString &name)
{
    for (QWidget *p : m_panels)
        p->setObjectName(name);
}
