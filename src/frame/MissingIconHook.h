#pragma once

#include <QString>

// Called with the name of an icon the set lacks when `iconPath` is asked for it (a blank button
// or menu entry on screen); tests install it to find every one a window asks for.
using MissingIconHook = void (*)(const QString &name);
void setMissingIconHook(MissingIconHook hook);
