#pragma once

#include "Widget_DialogBase.h"

class QLabel;

// The supplier's contact details as one picture, chosen by the interface language. The dialog
// has no buttons: its title bar closes it.
class ContactUs : public Widget_DialogBase
{
    Q_OBJECT

public:
    explicit ContactUs(QWidget *parent = nullptr);

    // The picture's name for a language ("function-customize/LanguageCurrent").
    static QString pictureName(uint language);
    QLabel *label() const { return m_pLabel; }

private:
    QLabel *m_pLabel = nullptr;
};
