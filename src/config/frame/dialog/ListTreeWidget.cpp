#include "ListTreeWidget.h"

#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "PageCatalogue.h"

#include <QIcon>
#include <QPushButton>
#include <QVBoxLayout>

ListTreeWidget::ListTreeWidget(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ListTreeWidget"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QFont font;
    font.setPointSize(13);
    for (int s = 0; s < SectionCount; ++s) {
        auto *header = new QPushButton(this);
        header->setCheckable(true);
        header->setFixedHeight(HeaderHeight);
        header->setObjectName(QStringLiteral("treeList"));
        header->setFont(font);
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
        setSectionVisible(s, PageCatalogue::sectionVisibleAtStart(s));
    }
    layout->addStretch();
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
    for (QPushButton *h : m_headers)
        h->setFont(font);
}

void ListTreeWidget::setHeaderIconSize(const QSize &size)
{
    for (QPushButton *h : m_headers)
        h->setIconSize(size);
}

void ListTreeWidget::setPanelObjectName(const QString &name)
{
    for (QWidget *p : m_panels)
        p->setObjectName(name);
}
