/*
 * Sets or clears both default flags of a button together, and ignores a null one.
 */
#include "EnterKey.h"

#include <QPushButton>

void EnterKey::keepOff(QPushButton *button)
{
    if (!button)
        return;
    button->setDefault(false);
    button->setAutoDefault(false);
}

void EnterKey::pressWith(QPushButton *button)
{
    if (!button)
        return;
    button->setAutoDefault(true);
    button->setDefault(true);
}
