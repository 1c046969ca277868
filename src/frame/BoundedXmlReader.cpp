/*
 * Wraps a stream reader so that walking a document is bounded in depth and in number of elements.
 * The reading methods here pull their tokens through readNext, which keeps both counters and
 * raises a reader error at the first element over a limit. That error ends the other methods'
 * loops; refusal then turns the error state and the counters into a reason, which refusalText puts
 * into words.
 */
#include "BoundedXmlReader.h"

#include "LanguageTable.h"
#include "RegularFile.h"

#include <QFile>
#include <QLocale>

namespace {
constexpr int TextCannotOpen = 4688;
constexpr int TextTooLarge = 4689;
constexpr int TextTooDeep = 4690;
constexpr int TextTooMany = 4691;
constexpr int TextMalformed = 4692;
} // namespace

BoundedXmlReader::BoundedXmlReader(QIODevice *device, const Limits &limits)
    : m_xml(device), m_limits(limits)
{
}

BoundedXmlReader::Refusal BoundedXmlReader::openFile(QFile &file, const QString &path,
                                                     qint64 maxBytes)
{
    if (!openRegularFile(file, path))
        return Refusal::CannotOpen;
    // A file of exactly maxBytes passes; on None the file stays open for the caller.
    if (file.size() > maxBytes) {
        file.close();
        return Refusal::TooLarge;
    }
    return Refusal::None;
}

BoundedXmlReader::Refusal BoundedXmlReader::refusal() const
{
    if (!m_xml.hasError())
        return Refusal::None;
    // Reading stopped on the offending element, so m_depth still shows whether depth or count was
    // exceeded; an element breaking both counts as TooDeep.
    if (m_overLimit)
        return m_depth > m_limits.maxDepth ? Refusal::TooDeep : Refusal::TooMany;
    return Refusal::Malformed;
}

QString BoundedXmlReader::refusalText(Refusal refusal, qint64 maxBytes, const Limits &limits,
                                      qint64 line)
{
    switch (refusal) {
    case Refusal::None: return QString();
    case Refusal::CannotOpen: return getText(TextCannotOpen);
    case Refusal::TooLarge:
        return getText(TextTooLarge).arg(QLocale().formattedDataSize(maxBytes));
    case Refusal::TooDeep: return getText(TextTooDeep).arg(limits.maxDepth);
    case Refusal::TooMany: return getText(TextTooMany).arg(limits.maxElements);
    case Refusal::Malformed: return getText(TextMalformed).arg(line);
    }
    return QString();
}

QXmlStreamReader::TokenType BoundedXmlReader::readNext()
{
    if (m_xml.atEnd())
        return m_xml.tokenType();
    const QXmlStreamReader::TokenType t = m_xml.readNext();
    if (t == QXmlStreamReader::StartElement) {
        ++m_depth;
        ++m_elements;
        if (m_depth > m_limits.maxDepth) {
            m_overLimit = true;
            m_xml.raiseError(QStringLiteral("elements nested deeper than %1")
                                 .arg(m_limits.maxDepth));
        } else if (m_elements > m_limits.maxElements) {
            m_overLimit = true;
            m_xml.raiseError(QStringLiteral("more than %1 elements").arg(m_limits.maxElements));
        }
    } else if (t == QXmlStreamReader::EndElement) {
        --m_depth;
    }
    // Asked again instead of returning t, because raiseError has turned a refused start element
    // into Invalid.
    return m_xml.tokenType();
}

bool BoundedXmlReader::nextStartElement()
{
    while (!m_xml.atEnd()) {
        const QXmlStreamReader::TokenType t = readNext();
        if (t == QXmlStreamReader::StartElement)
            return !m_xml.hasError();
        // A child the caller entered must be read to its end first, or its end element is taken
        // for the parent's.
        if (t == QXmlStreamReader::EndElement)
            return false;
    }
    return false;
}

QString BoundedXmlReader::readElementText()
{
    if (!m_xml.isStartElement())
        return QString();
    // Entered at depth 3, a child goes to 4 and back to 3; only the element's own end gives 2 and
    // stops the loop.
    const int depth = m_depth;
    QString text;
    while (!m_xml.atEnd()) {
        const QXmlStreamReader::TokenType t = readNext();
        if (t == QXmlStreamReader::Characters || t == QXmlStreamReader::EntityReference)
            text += m_xml.text();
        else if (t == QXmlStreamReader::EndElement && m_depth < depth)
            return text;
    }
    return QString();
}

void BoundedXmlReader::readToEnd()
{
    while (!m_xml.atEnd())
        readNext();
}
