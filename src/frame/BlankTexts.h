#pragma once

#include <QList>

// The text ids that are meant to be empty where the client uses them, each with the reason. The
// language table does not warn about these, and the empty-text listing leaves them out: every
// other id the client looks up must have words in the English file.
struct BlankText
{
    int id;
    const char *reason;
};

namespace BlankTexts {
QList<BlankText> all();
bool contains(int id);
// Puts another list in place of the client's own and returns the one it replaces: a test of the
// warning needs an entry whatever the client lists today.
QList<BlankText> install(const QList<BlankText> &texts);
} // namespace BlankTexts
