#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

class QLineEdit;

// The one way typed text reaches a device's field, for every text input of every page and
// dialog. Text is cut only between whole characters as the operator sees them (grapheme
// clusters: a letter keeps its marks, a joined emoji stays whole, a pair of surrogates is
// never split), and nothing is written that the operator did not type: no half character, no
// replacement character.
//
// An input's limits (the characters it takes, the UTF-8 bytes its field holds) are held here,
// never by the line's own maximum length, which cuts a character in two: an edit that passes
// one loses whole characters of what it put in, and the kit's tip at the field names the
// limit. Text the page puts in (a device's longer text) is kept whole, and an edit may bring it
// back to that length.
class TypedText : public QObject
{
    Q_OBJECT
public:
    // What the line takes, -1 for no limit: characters counted as the toolkit counts a text's
    // length, and bytes of UTF-8.
    static void setCharLimit(QLineEdit *line, int chars);
    // Under the rule without a limit of its own (a field read whole, a number, an address):
    // what is put in still loses the stand-ins of bytes that were no text.
    static void take(QLineEdit *line);
    // Whether the line is under the rule.
    static bool holds(const QLineEdit *line);
    static void setByteLimit(QLineEdit *line, int bytes);
    // The line's field holds ASCII only (a device's account names and passwords): an edit
    // loses every other character first, with the tip that says so, and only then what does
    // not fit its limits.
    static void setAsciiOnly(QLineEdit *line);
    static int charLimit(const QLineEdit *line);
    static int byteLimit(const QLineEdit *line);
    // Whether the line's last edit lost something the operator put in (a paste past a limit,
    // a character typed at it); a later edit that fits clears it. A value typed twice is not
    // taken as agreeing while either was cut.
    static bool wasCut(const QLineEdit *line);
    // What the tip at the field said of that cut (the limit it met); empty when the last edit
    // lost nothing. A Save says it again after the tip is gone, then forgets it: the text
    // saved is what the device holds, and a later Save has nothing of it to tell.
    static QString cutReason(const QLineEdit *line);
    static void forgetCut(QLineEdit *line);

    // The text's UTF-8 bytes for a field of `maxBytes`: the longest beginning in whole
    // characters, without the halves of a broken pair or the replacement character (a text
    // that held them is written without them, never with a stand-in byte).
    static QByteArray encode(const QString &text, int maxBytes);
    // The text without the halves of a broken pair and replacement characters: what stands in
    // for bytes a device held that are no text.
    static QString withoutStandIns(const QString &text);

private:
    explicit TypedText(QLineEdit *line);
    static TypedText *holdOf(QLineEdit *line);
    static const TypedText *findHold(const QLineEdit *line);
    void edited();
    bool fits(const QString &text, int bytes, int chars) const;

    QPointer<QLineEdit> m_line;
    QString m_last;
    QString m_before;
    // The text the page put in last.
    QString m_pageText;
    int m_chars = -1;
    int m_bytes = -1;
    bool m_cut = false;
    QString m_cutReason;
    bool m_editing = false;
    bool m_ascii = false;
};
