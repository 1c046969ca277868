#pragma once

class QPushButton;

// Which button of a dialog the Enter key presses. A dialog makes the first button of its focus
// chain that may be a default its default button, and a focused button takes Enter for itself:
// a button that resets, clears or deletes must never be the one, so an operator who confirms a
// form with Enter never loses what was typed.
class EnterKey
{
public:
    // The button never answers Enter: it is no default and does not become one by the focus.
    // Space and the mouse still press it.
    static void keepOff(QPushButton *button);
    // The button Enter presses wherever the focus is in its dialog (the form's save).
    static void pressWith(QPushButton *button);
};
