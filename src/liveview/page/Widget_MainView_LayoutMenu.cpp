/*
 * Shows the grid layouts as a pop-up of captioned icons and reports the index of the one clicked.
 * The constructor sets only name, size and window flags; button() and setVisible() both go through
 * ensureButtons, which builds the buttons once from kButtons. A row's position in that table is
 * also its place in the menu and the number the signal carries, so reordering the table changes
 * what a click means to the receiver.
 */
#include "Widget_MainView_LayoutMenu.h"

#include "LanguageTable.h"
#include "Model_ServiceLocator.h"

#include <QGridLayout>
#include <QIcon>
#include <QToolButton>

namespace {

struct ButtonSpec
{
    const char *icon;
    int textId; // 0: the fixed caption
    const char *caption;
};

// In index order, six to a row. The second 10- and 13-cell layouts keep their bare numbers.
const ButtonSpec kButtons[Widget_MainView_LayoutMenu::ButtonCount] = {
    {"mainview-fullscreen_2", 1602, nullptr}, {"mainview-layout4_2", 1603, nullptr},
    {"mainview-layout6", 1604, nullptr},      {"mainview-layout8", 1605, nullptr},
    {"mainview-layout9", 1606, nullptr},      {"mainview-layout10", 1607, nullptr},
    {"mainview-layout10-1", 0, "10"},         {"mainview-layout13", 1608, nullptr},
    {"mainview-layout13-1", 0, "13"},         {"mainview-layout14", 1609, nullptr},
    {"mainview-layout16", 1610, nullptr},     {"mainview-layout17", 1611, nullptr},
    {"mainview-layout19", 1612, nullptr},     {"mainview-layout22", 1613, nullptr},
    {"mainview-layout25", 1614, nullptr},     {"mainview-layout32", 1615, nullptr},
    {"mainview-layout64", 1616, nullptr},     {"mainview-layout128", 1617, nullptr},
};

} // namespace

Widget_MainView_LayoutMenu::Widget_MainView_LayoutMenu(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("Widget_MainView_LayoutMenu"));
    setFixedSize(255, 140);
    setWindowFlags(Qt::Popup);
}

QToolButton *Widget_MainView_LayoutMenu::button(int index)
{
    // The index is not checked: it must lie between 0 and ButtonCount - 1.
    ensureButtons();
    return m_buttons[index];
}

void Widget_MainView_LayoutMenu::setVisible(bool visible)
{
    // The buttons are made before the base class shows the frame, so the first opening already has
    // them.
    if (visible)
        ensureButtons();
    QFrame::setVisible(visible);
}

void Widget_MainView_LayoutMenu::ensureButtons()
{
    // The first slot doubles as the built flag. A second run would try to give the frame another
    // layout, which Qt refuses.
    if (m_buttons[0])
        return;
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < ButtonCount; ++i) {
        auto *button = new QToolButton(this);
        button->setIconSize(QSize(24, 24));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setIcon(iconNamed(QString::fromLatin1(kButtons[i].icon)));
        button->setText(kButtons[i].textId ? getText(kButtons[i].textId)
                                           : QString::fromLatin1(kButtons[i].caption));
        button->setObjectName(QStringLiteral("toolbutton"));
        // Index 8 lands in row 1, column 2.
        grid->addWidget(button, i / 6, i % 6);
        // A choice is made: the menu goes, so the grid it chose is seen whole.
        connect(button, &QToolButton::clicked, this, [this, i]() {
            hide();
            emit currentIndexChanged(i);
        });
        m_buttons[i] = button;
    }
}
