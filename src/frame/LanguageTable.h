#pragma once

#include <QString>
#include <QStringList>

class QIODevice;

// The user-visible texts, by numeric id: text n is the n-th "string" element of a language file,
// at any depth, in document order.
class LanguageTable
{
public:
    // Reads the file into the table; a missing, unreadable or malformed file keeps what was read
    // (nothing, or the texts before the error) and says so in the debug output.
    void parse(const QString &path);
    // The same from an open device, for texts that do not come from a file.
    void parse(QIODevice *device);

    // Larger language files are refused: the largest real one is well under a megabyte.
    static constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;
    // A real one nests two levels and holds a few thousand texts; reading stops at an element
    // beyond either limit, keeping the texts before it.
    static constexpr int kMaxDepth = 32;
    static constexpr qint64 kMaxElements = 200000;
    // The text with that index, or an empty string when it is out of range.
    QString text(int index) const;
    void clear();
    int count() const { return m_count; }

private:
    int m_count = 0;
    QStringList m_texts;
};

// Loads a language file as the process-wide table (replacing any earlier one).
void loadLanguage(const QString &path);
// The text with that id from the process-wide table; empty when none is loaded or the id is out
// of range. While a table with texts is loaded, an id that finds no words (empty or missing) and
// is not listed in BlankTexts is warned about once in the frame's category, with
// kNoWordsWarning followed by the id. Lock-free on the found path: the table only changes while
// no other thread runs.
QString getText(int id);
// Frees the process-wide table; lookups then yield empty strings.
void unloadLanguage();

namespace LanguageTexts {
// The start of the warning for a text without words; the test support fails a test on it.
inline constexpr char kNoWordsWarning[] = "language text without words:";
} // namespace LanguageTexts
