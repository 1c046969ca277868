/*
 * Builds a popup grid of tool buttons from one table that pairs a caption and an icon with a slot.
 * A click runs the button's slot, which the header defines inline to emit currentIndexChanged with
 * a fixed layout index, so the table itself carries no index. Its order alone decides the place in
 * the grid and in buttons().
 */
#include "Widget_local_playback_layoutMenu.h"

#include "Model_ServiceLocator.h"

#include <QGridLayout>
#include <QToolButton>

Widget_local_playback_layoutMenu::Widget_local_playback_layoutMenu(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("Widget_local_playback_layoutMenu"));
    setFixedSize(126, 91);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    setWindowTitle(QStringLiteral("Frame"));
    auto *grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);

    struct Entry
    {
        const char *text;
        const char *icon;
        void (Widget_local_playback_layoutMenu::*slot)();
    };
    // The rows stand in the order of the indices their slots emit, 0 to 11, so buttons().at(i) is
    // the button that emits i. A row moved or inserted here needs the slots to follow.
    const Entry entries[] = {
        {"1", "mainview-fullscreen_2", &Widget_local_playback_layoutMenu::layout1Response},
        {"4", "mainview-layout4_2", &Widget_local_playback_layoutMenu::layout4Response},
        {"6", "mainview-layout6", &Widget_local_playback_layoutMenu::layout6Response},
        {"8", "mainview-layout8", &Widget_local_playback_layoutMenu::layout8Response},
        {"9", "mainview-layout9", &Widget_local_playback_layoutMenu::layout9Response},
        {"10", "mainview-layout10-1", &Widget_local_playback_layoutMenu::layout10Response},
        {"13", "mainview-layout13", &Widget_local_playback_layoutMenu::layout13Response},
        {"16", "mainview-layout16", &Widget_local_playback_layoutMenu::layout16Response},
        {"17", "mainview-layout17", &Widget_local_playback_layoutMenu::layout17Response},
        {"22", "mainview-layout22", &Widget_local_playback_layoutMenu::layout22Response},
        {"25", "mainview-layout25", &Widget_local_playback_layoutMenu::layout25Response},
        {"32", "mainview-layout32", &Widget_local_playback_layoutMenu::layout32Response},
    };
    int i = 0;
    for (const Entry &e : entries) {
        auto *button = new QToolButton(this);
        button->setText(QString::fromLatin1(e.text));
        button->setIconSize(QSize(24, 24));
        button->setIcon(QIcon(iconPath(QString::fromLatin1(e.icon))));
        // The style sheet styles the buttons by this name.
        button->setObjectName(QStringLiteral("toolbutton"));
        // Four to a row: the entry "10" has i = 5 and lands in row 1, column 1.
        grid->addWidget(button, i / 4, i % 4);
        connect(button, &QToolButton::clicked, this, e.slot);
        m_buttons << button;
        ++i;
    }
    // Qt::Popup makes the frame a window of its own that a click outside closes; the parent still
    // owns it.
    setWindowFlags(windowFlags() | Qt::Popup);
}
