#include "KVLogBackup.h"

#include "VexaLog.h"
#include "WholeFileWriter.h"

#include "BoundedXmlReader.h"

#include "KVLogStruct.h"
#include "KVLogsModel.h"

#include <QDebug>
#include <QFile>
#include <QXmlStreamWriter>

namespace KVLogBackup {

namespace {

struct Field
{
    const char *tag;
    QString KVLogStruct::*member;
};

// In the order of Row::fields.
const Field kFields[Row::FieldCount] = {
    {"HappenTime", &KVLogStruct::m_strHappenTime},
    {"Content", &KVLogStruct::m_strTypeText},
    {"UserName", &KVLogStruct::m_strUserName},
    {"GroupName", &KVLogStruct::m_strGroupName},
    {"GroupDeviceName", &KVLogStruct::m_strGroupDeviceName},
    {"GroupChannelName", &KVLogStruct::m_strChannelName},
    // What the row's tip shows (the folder and reason of a disk row): a backup without it
    // reads as rows without a tip.
    {"Comment", &KVLogStruct::m_strComment},
};

const BoundedXmlReader::Limits kLimits{kMaxDepth, kMaxElements};

// A field whose text XML cannot carry is written with this attribute, its text escaped: a
// backslash as two, and each UTF-16 unit XML cannot carry as a backslash, "u" and four hex
// digits. A field without it is read as it stands, as backups before the escape were.
const QString kEscapedAttribute = QStringLiteral("escaped");
const QString kEscapedValue = QStringLiteral("1");

// XML 1.0 carries tab, line feed and the characters from U+0020 on, except a surrogate without
// its pair and U+FFFE/U+FFFF; a carriage return it carries but every reader turns it into a
// line feed.
bool carried(const QString &text, qsizetype i)
{
    const char16_t c = text.at(i).unicode();
    if (c < 0x20)
        return c == u'\t' || c == u'\n';
    if (c == 0xFFFE || c == 0xFFFF)
        return false;
    if (QChar::isHighSurrogate(c))
        return i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
    if (QChar::isLowSurrogate(c))
        return i > 0 && text.at(i - 1).isHighSurrogate();
    return true;
}

bool needsEscape(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!carried(text, i))
            return true;
    return false;
}

QString escaped(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (carried(text, i))
            out += c;
        else
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return out;
}

// The text escaped() wrote, turned back; false for a form it never writes.
bool unescaped(const QString &text, QString *out)
{
    out->clear();
    out->reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\\')) {
            out->append(c);
            continue;
        }
        if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\\')) {
            out->append(c);
            ++i;
            continue;
        }
        if (i + 5 >= text.size() || text.at(i + 1) != QLatin1Char('u'))
            return false;
        ushort unit = 0;
        for (qsizetype k = i + 2; k < i + 6; ++k) {
            const char16_t d = text.at(k).unicode();
            const int digit = d >= u'0' && d <= u'9'   ? d - u'0'
                              : d >= u'a' && d <= u'f' ? d - u'a' + 10
                              : d >= u'A' && d <= u'F' ? d - u'A' + 10
                                                       : -1;
            if (digit < 0)
                return false;
            unit = ushort(unit * 16 + digit);
        }
        out->append(QChar(unit));
        i += 5;
    }
    return true;
}

} // namespace

QString backupFileName(const QString &chosen)
{
    if (chosen.endsWith(QStringLiteral(".xml"), Qt::CaseInsensitive))
        return chosen;
    return chosen + QStringLiteral(".xml");
}

bool write(const KVLogsModel &model, const QString &path, QString *error)
{
    // Names of users, devices and channels with their times: the owner's alone. Set on the
    // file being written, so the rename keeps it.
    WholeFileWriter file(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const auto refuse = [&] {
        if (error)
            *error = file.errorString();
        return false;
    };
    if (!file.open())
        return refuse();
    // The declaration in the backup's own wording; the writer starts the root on a new line.
    file.write("<?xml version = '1.0' encoding='UTF-8'?>");
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(4);
    xml.writeStartElement(QStringLiteral("Logs"));
    // A log that could not be read whole makes no backup: a part would pass for all of it.
    const bool whole = model.forEachRow([&](const KVLogStruct &r) {
        xml.writeStartElement(QStringLiteral("Log"));
        for (const Field &f : kFields) {
            const QString &text = r.*(f.member);
            if (!needsEscape(text)) {
                xml.writeTextElement(QString::fromLatin1(f.tag), text);
                continue;
            }
            xml.writeStartElement(QString::fromLatin1(f.tag));
            xml.writeAttribute(kEscapedAttribute, kEscapedValue);
            xml.writeCharacters(escaped(text));
            xml.writeEndElement();
        }
        xml.writeEndElement();
        return !xml.hasError();
    });
    xml.writeEndElement();
    xml.writeCharacters(QStringLiteral("\n"));
    if (!file.failed() && (!whole || xml.hasError()))
        file.cancel(QStringLiteral("the log could not be read whole"));
    else if (file.isOpen())
        file.commit(); // every write checked, the old file unchanged on failure
    if (file.failed())
        return refuse();
    return true;
}

ReadResult read(const QString &path, QList<KVLogStruct *> *rows, QString *why)
{
    QList<KVLogStruct *> read;
    const ReadResult result = KVLogBackup::read(
        path,
        [&read](const Row &row) {
            read.append(makeRecord(row));
            return true;
        },
        why);
    if (result != ReadResult::Rows) {
        qDeleteAll(read);
        return result;
    }
    *rows = read;
    return result;
}

KVLogStruct *makeRecord(const Row &row)
{
    auto *r = new KVLogStruct;
    for (int i = 0; i < Row::FieldCount; ++i)
        r->*(kFields[i].member) = row.fields[i];
    return r;
}

ReadResult read(const QString &path, const std::function<bool(const Row &)> &row, QString *why,
                const Progress &progress)
{
    QFile file;
    const BoundedXmlReader::Refusal opened =
        BoundedXmlReader::openFile(file, path, kMaxFileBytes);
    if (opened != BoundedXmlReader::Refusal::None) {
        if (why)
            *why = BoundedXmlReader::refusalText(opened, kMaxFileBytes, kLimits);
        return ReadResult::Unreadable;
    }
    const qint64 total = file.size();
    BoundedXmlReader xml(&file, kLimits);
    const auto refused = [&] {
        if (why) {
            // A document without a root element breaks no limit: it is no XML at all.
            const BoundedXmlReader::Refusal r = xml.hasError()
                                                    ? xml.refusal()
                                                    : BoundedXmlReader::Refusal::Malformed;
            *why = BoundedXmlReader::refusalText(r, kMaxFileBytes, kLimits, xml.lineNumber());
        }
        return ReadResult::Unreadable;
    };
    if (!xml.nextStartElement())
        return refused();
    qCDebug(lcAlarms) << "log backup root:" << xml.xml().name();
    if (xml.xml().name() != QLatin1String("Logs")) {
        // The document must still be well formed to count as another root.
        xml.readToEnd();
        return xml.hasError() ? refused() : ReadResult::OtherRoot;
    }
    qint64 count = 0;
    Row current;
    while (xml.nextStartElement()) {
        if (xml.xml().name() != QLatin1String("Log"))
            break;
        current = Row();
        while (xml.nextStartElement()) {
            QString *target = nullptr;
            for (int i = 0; i < Row::FieldCount; ++i) {
                if (xml.xml().name() == QLatin1String(kFields[i].tag))
                    target = &current.fields[i];
            }
            const bool isEscaped =
                xml.xml().attributes().value(kEscapedAttribute) == kEscapedValue;
            const QString text = xml.readElementText();
            if (!target)
                continue;
            if (!isEscaped)
                *target = text;
            else if (!unescaped(text, target))
                xml.xml().raiseError(QStringLiteral("a broken escape"));
        }
        if (xml.hasError())
            break;
        if (!row(current))
            return ReadResult::Unreadable;
        if (progress && ++count % 1024 == 0 && !progress(file.pos(), total))
            return ReadResult::Cancelled;
    }
    // What follows the walk must still parse, as a whole document would have to.
    xml.readToEnd();
    if (xml.hasError())
        return refused();
    if (progress)
        progress(total, total);
    return ReadResult::Rows;
}

} // namespace KVLogBackup
