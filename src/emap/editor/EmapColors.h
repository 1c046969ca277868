#pragma once

#include <QColor>
#include <QString>

// The colours an object's name can take. Rows store the fixed English key ("Red", "Green",
// ...); the dialogs show the language's word for it. Rows written by older clients may hold
// that word instead, so every lookup accepts either, in any case.
namespace EmapColors {

constexpr int Count = 7;
// In the modify dialog's order: Red, Green, Gray, Black, Yellow, Blue, White.
QString key(int index);
int textId(int index);
QString iconName(int index);

// The index of a stored colour name (a key or a language word, any case); -1 when unknown.
int indexOf(const QString &stored);
// The key for a stored colour name; empty when unknown.
QString keyOf(const QString &stored);
// The colour to draw with: unknown names draw black.
QColor colorOf(const QString &stored);

} // namespace EmapColors
