#pragma once

#include <QList>
#include <QString>

// Which right each kind of page needs, from the rights table: the one rule the shell applies to
// every tile, menu entry, command, open page and restored session alike. A page kind needs
// either one of some function rights, or one channel right on at least one channel of the
// group tree (a tree without channels refuses nothing: there is nothing to refuse yet).
// Account, file and control-panel pages need no right.
class KVPageRights
{
public:
    // True when the logged-in user may use pages of that view type (no user: nothing needs a
    // right yet).
    static bool permits(int viewType);
    // Why not, for a tool tip or a refusal toast: the refusal and the right that is missing.
    static QString refusal(int viewType);
    // The language texts naming the rights of which one is needed; empty for a kind that needs
    // none.
    static QList<int> rightTextIds(int viewType);
};
