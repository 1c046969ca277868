#pragma once

// What the wording tests share: the ids of the texts that came back empty while pages opened.

#include <QSet>

inline QSet<int> g_emptyIds;

// The language table's hook for a text it holds no words for.
inline void noteEmpty(int id)
{
    g_emptyIds.insert(id);
}
