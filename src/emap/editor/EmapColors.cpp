/*
 * Maps colour names, texts, icons and drawing colours to each other through one table. Stored text
 * goes through indexOf first, and the index then selects the entry; -1 passes through the lookups
 * as an empty or default result.
 */
#include "EmapColors.h"

#include "LanguageTable.h"

namespace {
struct Entry
{
    const char *key;
    int textId;
    const char *icon;
    Qt::GlobalColor color;
};

// The position is the index that the modify dialog's box and the hot region dialog's kCellColors
// rely on, so reordering entries would change their colours.
const Entry kEntries[EmapColors::Count] = {
    {"Red", 1620, "red-color", Qt::red},        {"Green", 1618, "green-color", Qt::green},
    {"Gray", 1622, "gray-color", Qt::gray},     {"Black", 1624, "black-color", Qt::black},
    {"Yellow", 1621, "yellow-color", Qt::yellow}, {"Blue", 1623, "blue-color", Qt::blue},
    {"White", 1619, "white-color", Qt::white},
};

bool validIndex(int index)
{
    return index >= 0 && index < EmapColors::Count;
}
} // namespace

QString EmapColors::key(int index)
{
    return validIndex(index) ? QString::fromLatin1(kEntries[index].key) : QString();
}

int EmapColors::textId(int index)
{
    return validIndex(index) ? kEntries[index].textId : 0;
}

QString EmapColors::iconName(int index)
{
    return validIndex(index) ? QString::fromLatin1(kEntries[index].icon) : QString();
}

int EmapColors::indexOf(const QString &stored)
{
    const QString name = stored.trimmed();
    if (name.isEmpty())
        return -1;
    // All keys are tried before any language word, so a key wins if a word equals another entry's
    // key. " gray " is trimmed and gives 2.
    for (int i = 0; i < Count; ++i) {
        if (name.compare(QLatin1String(kEntries[i].key), Qt::CaseInsensitive) == 0)
            return i;
    }
    for (int i = 0; i < Count; ++i) {
        const QString word = getText(kEntries[i].textId);
        if (!word.isEmpty() && name.compare(word, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString EmapColors::keyOf(const QString &stored)
{
    return key(indexOf(stored));
}

QColor EmapColors::colorOf(const QString &stored)
{
    const int index = indexOf(stored);
    return QColor(validIndex(index) ? kEntries[index].color : Qt::black);
}
