#pragma once

#include "FileReadThread.h"
#include "GuardedFileReader.h"

#include <QString>
#include <QStringList>

// The text of a log file the operator chose, made ready on a thread of its own: read guarded (a
// regular file under the viewer's limit), decoded from GBK, in lower case, and cut into what the
// window lays out in a moment. A line longer than PieceChars goes on over as many lines of that
// width as it needs, so none of its text lies hidden past the edge and no single line holds the
// window while it is laid out. The text comes in parts of about PartChars, each ending at a
// line's end, which the viewer adds one turn of its loop at a time.
class LogTextRead : public FileReadThread
{
    Q_OBJECT

public:
    static constexpr int PieceChars = 200;
    static constexpr int PartChars = 16 * 1024;

    LogTextRead(const QString &path, qint64 maxBytes, QObject *parent = nullptr);
    ~LogTextRead() override;

    void start() override;

    // After finished(): the parts of the text, or why the file was not read (the operator's
    // words; empty when cancelled).
    bool ok() const { return m_refusal == GuardedFileReader::Refusal::None && !isCancelled(); }
    QString why() const;
    const QStringList &parts() const { return m_parts; }

    // GBK bytes as text (invalid sequences become U+FFFD).
    static QString decodeGbk(const QByteArray &bytes);
    // `text` with every line longer than `pieceChars` broken into lines of that width (never
    // between the two halves of a character), in parts of at most about `partChars`, each
    // ending at a line's end.
    static QStringList cut(const QString &text, int pieceChars = PieceChars,
                           int partChars = PartChars);

private:
    QString m_path;
    qint64 m_maxBytes;
    GuardedFileReader::Refusal m_refusal = GuardedFileReader::Refusal::CannotOpen;
    QStringList m_parts;
};
