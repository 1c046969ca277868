/*
 * Creates a button for each page index up front, then moves those the catalogue's menu names into
 * the panels of the list's sections. The lookups read the array build() fills, so build() has to
 * run before them. The list keeps a fixed height that is kept by plain arithmetic: the visible
 * headers at first, then plus or minus a panel's height as toggleSection() opens or closes it.
 */
#include "RemoteSetMenu.h"

#include "LanguageTable.h"
#include "ListTreeWidget.h"
#include "RemoteConfigPages.h"

#include <QFontMetrics>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

void RemoteSetMenu::build(QWidget *owner, ListTreeWidget *list, const DeviceFacts &facts,
                          const PageCatalogue::Environment &env,
                          const RemoteConfigPages *registry, int deviceType)
{
    QFont font;
    font.setPointSize(13);
    // An index the menu leaves out still gets its button, which stays a hidden child of the owner.
    // Callers may therefore connect to any index in range once build() has run.
    for (int k = 0; k < PageCount; ++k) {
        auto *button = new QPushButton(owner);
        button->setObjectName(QStringLiteral("listButton"));
        button->setFixedSize(148, 30);
        button->setFocusPolicy(Qt::NoFocus);
        button->setCheckable(true);
        button->setIconSize(QSize(30, 30));
        button->setFont(font);
        button->hide();
        m_buttons[k] = button;
    }

    bool sectionUsed[ListTreeWidget::SectionCount] = {};
    for (const PageCatalogue::Placement &p : PageCatalogue::menu(facts, env)) {
        if (!registry || !registry->isRegistered(p.index))
            continue;
        const int id = PageCatalogue::buttonTextId(p.index);
        const QString text = id ? getText(id) : PageCatalogue::literalText(p.index);
        addButton(m_buttons[p.index], text, list->panel(p.section),
                  list->panelLayout(p.section));
        // addButton() ends by showing the button, so the hiding has to follow it. The section
        // counts as used even when its only pages are hidden.
        if (p.hidden)
            m_buttons[p.index]->hide();
        m_listed[p.index] = !p.hidden;
        sectionUsed[p.section] = true;
    }

    list->setSectionVisible(2, facts.hybridKind == 1);
    list->setSectionVisible(8, (facts.byte230 & 0x40) != 0);
    // A section without any registered page is not listed at all.
    int height = 0;
    // The panels are closed at this point, so with five visible sections the list becomes 5 *
    // HeaderHeight high.
    for (int s = 0; s < ListTreeWidget::SectionCount; ++s) {
        if (!sectionUsed[s])
            list->setSectionVisible(s, false);
        if (list->isSectionVisible(s))
            height += ListTreeWidget::HeaderHeight;
    }
    list->setFixedHeight(height);
    // m_listed[11] may stay true here; isListed() still answers false because it also tests
    // isHidden().
    if (facts.byte223 == 1)
        m_buttons[11]->hide();
    if (env.stellwick) {
        for (int k : {0, 6, 3, 1, 4, 2, 10}) {
            const QString text = PageCatalogue::stellwickText(k);
            if (!text.isEmpty())
                m_buttons[k]->setText(text);
            const QString tip = PageCatalogue::stellwickToolTip(k, deviceType);
            if (!tip.isEmpty())
                m_buttons[k]->setToolTip(tip);
        }
    }
}

void RemoteSetMenu::addButton(QPushButton *button, const QString &text, QWidget *panel,
                              QVBoxLayout *panelLayout)
{
    button->setText(text);
    // The buttons' 13-point face was chosen for narrower system fonts; a text that does not
    // fit (the list's scroll bar takes part of the button) steps down until it does.
    QFont font = button->font();
    // A button 148 pixels wide leaves 128 for the text. A text 135 wide at 13 points is tried at
    // 12, then 11; at 8 points the loop stops even if the text is still too wide.
    while (font.pointSize() > 8
           && QFontMetrics(font).horizontalAdvance(text) > button->width() - 20) {
        font.setPointSize(font.pointSize() - 1);
    }
    button->setFont(font);
    panel->hide();
    panelLayout->addWidget(button);
    button->show();
    // A button hidden later keeps its height in the panel.
    panel->setFixedSize(button->width(), panel->height() + button->height());
}

void RemoteSetMenu::toggleSection(ListTreeWidget *list, QPushButton *header)
{
    const int section = list->sectionOf(header);
    if (section < 0)
        return;
    QWidget *panel = list->panel(section);
    // The header's check has already changed when its click arrives, so checked means open now.
    // The panel's fixed height is the same both ways, which brings the list back to its former
    // height.
    if (header->isChecked()) {
        panel->show();
        list->setFixedHeight(list->height() + panel->height());
    } else {
        panel->hide();
        list->setFixedHeight(list->height() - panel->height());
    }
}

QPushButton *RemoteSetMenu::button(int index) const
{
    return index >= 0 && index < PageCount ? m_buttons[index] : nullptr;
}

bool RemoteSetMenu::isListed(int index) const
{
    return index >= 0 && index < PageCount && m_listed[index] && m_buttons[index]
        && !m_buttons[index]->isHidden();
}

QVector<int> RemoteSetMenu::sectionButtons(const ListTreeWidget *list, int section) const
{
    QVector<int> out;
    QVBoxLayout *layout = list->panelLayout(section);
    for (int i = 0; layout && i < layout->count(); ++i) {
        QWidget *w = layout->itemAt(i)->widget();
        for (int k = 0; k < PageCount; ++k) {
            if (w && w == m_buttons[k])
                out.append(k);
        }
    }
    return out;
}

// An index that matches no button, such as -1, unchecks them all.
void RemoteSetMenu::checkOnly(int index) const
{
    for (int k = 0; k < PageCount; ++k) {
        if (QPushButton *button = m_buttons[k]) {
            const QSignalBlocker blocker(button);
            button->setChecked(k == index);
        }
    }
}
