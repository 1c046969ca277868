/*
 * Relays Qt's own state change as a signal that also carries the box.
 */
#include "KvCheckBox.h"

KvCheckBox::KvCheckBox(const QString &text, QWidget *parent)
    : QCheckBox(text, parent)
{
    connect(this, &QCheckBox::stateChanged, this, &KvCheckBox::stateChangedResponse);
}

void KvCheckBox::stateChangedResponse(int state)
{
    emit stateChanged(this, state);
}
