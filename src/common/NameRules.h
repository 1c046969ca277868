#pragma once

#include <QString>

// The names the client keeps for itself (accounts, devices, E-maps, the groups and channels of
// the device tree): what one may hold, how long it is as the operator sees it, and when two are
// the same name. Two names the operator cannot tell apart by eye are one name: they are
// compared without white space, zero-width and direction characters. Each answer is the
// language text id of the reason (0 when taken).
namespace NameRules {

// "The name holds a control character.", "The name holds an invisible or direction
// character.", "The name holds half a character.", "The name is longer than %1 characters.";
// "Please enter a name." for a name of the device tree left empty (a device's own says so
// in its own words).
enum TextId {
    ControlText = 5530,
    InvisibleText = 5531,
    BrokenText = 5532,
    TooLongText = 5533,
    EmptyText = 5534
};

// The limits of the names the client stores, in characters as the operator sees them. A
// channel's holds the longest name the client gives one itself: its device's name with the
// words and number beside it ("%1 Channel %2").
enum {
    AccountNameLimit = 32,
    DeviceNameLimit = 64,
    EmapNameLimit = 64,
    GroupNameLimit = 64,
    ChannelNameLimit = 80
};

// Characters as the operator sees them: grapheme clusters (a letter with its marks, a joined
// emoji and a pair of surrogates are one each), not UTF-16 units.
int characters(const QString &text);
// Zero-width characters, the byte order mark and the controls of writing direction.
bool isInvisible(QChar c);
// The control characters no name holds: C0, DEL, C1, and the line and paragraph separators.
bool isControl(QChar c);
// The reason the name (as stored(), trimmed) is refused, 0 when it is taken: a control
// character, an invisible or direction character, half of a surrogate pair, or more than
// `limit` characters (a limit below 1: none). An empty name is for the caller to refuse.
int refusal(const QString &name, int limit);
// The name as it is stored and shown: without the white space around it.
QString stored(const QString &name);
// The form two names are compared in: without any white space, invisible or direction
// character.
QString comparedForm(const QString &name);
bool sameName(const QString &a, const QString &b);

} // namespace NameRules
