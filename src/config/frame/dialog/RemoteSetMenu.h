#pragma once

#include "PageCatalogue.h"
#include "PageProtocol.h"

#include <QVector>

class ListTreeWidget;
class QPushButton;
class QVBoxLayout;
class QWidget;
class RemoteConfigPages;

// The remote configuration's page list: a button for every catalogue page, those the catalogue
// lists for the device placed in the sections of the list, and which of them the operator
// sees. The frame connects the buttons and the section headers.
class RemoteSetMenu
{
public:
    enum { PageCount = RemoteConfig::PageCount };

    // Makes the buttons (children of `owner`) and places the registered pages the catalogue
    // lists for the device; a section without one is not listed, and the list is as high as
    // its headers.
    void build(QWidget *owner, ListTreeWidget *list, const DeviceFacts &facts,
               const PageCatalogue::Environment &env, const RemoteConfigPages *registry,
               int deviceType);

    // The page's button, or null (out of range, or before build()).
    QPushButton *button(int index) const;
    // Placed and not hidden: the operator sees the button once its section is open.
    bool isListed(int index) const;
    // The placed buttons of a section, in panel order.
    QVector<int> sectionButtons(const ListTreeWidget *list, int section) const;
    // Checks the page's button and unchecks every other, without their signals.
    void checkOnly(int index) const;
    // A section header pressed: its panel opens or closes and the list grows or shrinks by it.
    static void toggleSection(ListTreeWidget *list, QPushButton *header);

private:
    static void addButton(QPushButton *button, const QString &text, QWidget *panel,
                          QVBoxLayout *panelLayout);

    QPushButton *m_buttons[PageCount] = {};
    bool m_listed[PageCount] = {};
};
