#pragma once

#include <QString>
#include <QXmlStreamReader>

class QFile;
class QIODevice;

// A reader of an XML file that comes from outside (a language file, a log backup, a device
// list): it walks the document without recursion and stops with an error as soon as the
// document nests deeper or holds more elements than its reader ever needs, so a hostile file
// costs neither the stack nor time growing with the square of its depth. The file's size is
// checked by the caller before it opens it.
class BoundedXmlReader
{
public:
    struct Limits
    {
        int maxDepth;        // elements open at once, the root counting 1
        qint64 maxElements;  // start elements in the whole document
    };

    // Why a file was not read whole.
    enum class Refusal {
        None,       // read whole
        CannotOpen, // missing, not a regular file, or not readable
        TooLarge,   // larger than the reader's size limit
        TooDeep,    // nested deeper than maxDepth
        TooMany,    // more than maxElements elements
        Malformed,  // not well-formed XML
    };

    BoundedXmlReader(QIODevice *device, const Limits &limits);

    // Opens `path` for reading when it is a regular file of at most maxBytes (looked at first:
    // a FIFO in its place would block the reader for ever).
    static Refusal openFile(QFile &file, const QString &path, qint64 maxBytes);
    // What stopped the reading so far.
    Refusal refusal() const;
    // The operator's words for a refusal: what about the file, with the limit it broke.
    static QString refusalText(Refusal refusal, qint64 maxBytes, const Limits &limits,
                               qint64 line = 0);

    // The next token; an element beyond the limits ends the document with an error.
    QXmlStreamReader::TokenType readNext();
    // Skips to the next start element; false at the end of the current element or the
    // document (or on an error).
    bool nextStartElement();
    // On a start element: the text of it and of every element inside it, up to its end
    // element, read in one loop (the reader then stands on that end element). Empty on an
    // error.
    QString readElementText();
    // Reads the rest of the document, so a malformed end still counts as an error.
    void readToEnd();

    bool atEnd() const { return m_xml.atEnd(); }
    bool hasError() const { return m_xml.hasError(); }
    // True when the error was one of the limits.
    bool overLimit() const { return m_overLimit; }
    QString errorString() const { return m_xml.errorString(); }
    qint64 lineNumber() const { return m_xml.lineNumber(); }
    int depth() const { return m_depth; }
    QXmlStreamReader &xml() { return m_xml; }

private:
    QXmlStreamReader m_xml;
    Limits m_limits;
    int m_depth = 0;
    qint64 m_elements = 0;
    bool m_overLimit = false;
};
