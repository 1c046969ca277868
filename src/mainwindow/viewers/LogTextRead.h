#pragma once

#include "FileReadThread.h"
#include "GuardedFileReader.h"

#include <QList>
#include <QString>

#include <utility>

// The text of a log file the operator chose, made ready on a thread of its own: read guarded (a
// regular file under the viewer's limit), decoded from GBK, in lower case, each run of bytes that
// are no text (control bytes, invalid sequences, characters no font draws) shown as one marker
// that says how many bytes it stands for, and cut into the rows
// the viewer draws. A line longer than PieceChars goes on over as many rows of that width as it
// needs, so none of its text lies hidden and no row costs more than a moment to lay out. The
// rows stay one text, with where each begins: the window's thread takes them over whole, and
// draws only the rows on screen.
class LogTextRead : public FileReadThread
{
    Q_OBJECT

public:
    static constexpr int PieceChars = 200;

    // The rows: `text` with a line end after each row but the last, `starts` the offset of each
    // row in it (none for an empty text), `widestColumns` the widest row's width in columns (a
    // wide character, as of Chinese, takes two).
    struct Lines
    {
        QString text;
        QList<quint32> starts;
        int widestColumns = 0;
    };

    LogTextRead(const QString &path, qint64 maxBytes, QObject *parent = nullptr);
    ~LogTextRead() override;

    void start() override;

    // After finished(): the rows of the text, or why the file was not read (the operator's
    // words; empty when cancelled).
    bool ok() const { return m_refusal == GuardedFileReader::Refusal::None && !isCancelled(); }
    QString why() const;
    // Hands the rows over; the reader keeps none.
    Lines takeLines() { return std::exchange(m_lines, Lines()); }

    // Text characters between two bytes that are no text that do not end a run of them: a
    // short stretch of characters among such bytes is part of the run (random bytes decode to
    // such stretches), a line of text is not.
    static constexpr int RunGapChars = 32;

    // GBK bytes as text (invalid sequences become U+FFFD).
    static QString decodeGbk(const QByteArray &bytes);
    // Whether the character at `at` is text: not a control character other than a tab or a line
    // end, not U+FFFD (an invalid sequence), not of the private-use area, no half of a pair.
    static bool isText(QStringView text, qsizetype at);
    // Decoded GBK text with each run of what is no text replaced by `marker` with %1 the bytes
    // the run held in the file. A run ends at a line end, and at RunGapChars characters of text.
    static QString markNonText(QString text, const QString &marker);
    // `text` as rows: every line longer than `pieceChars` broken into rows of that width (never
    // between the two halves of a character), the carriage return of a line's end left out.
    static Lines cut(const QString &text, int pieceChars = PieceChars);
    // The columns `row` takes on screen.
    static int columns(QStringView row);

private:
    QString m_path;
    qint64 m_maxBytes;
    QString m_marker;
    GuardedFileReader::Refusal m_refusal = GuardedFileReader::Refusal::CannotOpen;
    Lines m_lines;
};
