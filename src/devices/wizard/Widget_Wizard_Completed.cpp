/*
 * Builds an empty page whose only setup is its initial size.
 */
#include "Widget_Wizard_Completed.h"

Widget_Wizard_Completed::Widget_Wizard_Completed(QWidget *parent) : QWidget(parent)
{
    resize(400, 300);
}
