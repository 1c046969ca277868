#pragma once

#include <QString>

class QApplication;

// The gray skin: the application style sheet and the text colours every widget shares.
class KVSkin
{
public:
    // Sets the skin's palette and style sheet on the application, and opens drop-down lists at
    // their fields (ComboListPlacement); false (and the client runs unstyled, with the palette
    // alone) when the sheet is missing from the resources.
    static bool apply(QApplication *app);
    static QString styleSheet();
};
