#include "KVLogBackup.h"

#include "VexaLog.h"

#include "KVLogStruct.h"
#include "KVLogsModel.h"

#include <QDebug>
#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace KVLogBackup {

namespace {

struct Field
{
    const char *tag;
    QString KVLogStruct::*member;
};

const Field kFields[] = {
    {"HappenTime", &KVLogStruct::m_strHappenTime},
    {"Content", &KVLogStruct::m_strTypeText},
    {"UserName", &KVLogStruct::m_strUserName},
    {"GroupName", &KVLogStruct::m_strGroupName},
    {"GroupDeviceName", &KVLogStruct::m_strGroupDeviceName},
    {"GroupChannelName", &KVLogStruct::m_strChannelName},
};

// Skips what is not an element; false at the end of the current element or the document.
bool nextElement(QXmlStreamReader &xml)
{
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType t = xml.readNext();
        if (t == QXmlStreamReader::StartElement)
            return true;
        if (t == QXmlStreamReader::EndElement)
            return false;
    }
    return false;
}

} // namespace

QString backupFileName(const QString &chosen)
{
    if (chosen.endsWith(QStringLiteral(".xml"), Qt::CaseInsensitive))
        return chosen;
    return chosen + QStringLiteral(".xml");
}

bool write(const KVLogsModel &model, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The declaration in the backup's own wording; the writer starts the root on a new line.
    file.write("<?xml version = '1.0' encoding='UTF-8'?>");
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(4);
    xml.writeStartElement(QStringLiteral("Logs"));
    model.forEachRow([&](const KVLogStruct &r) {
        xml.writeStartElement(QStringLiteral("Log"));
        for (const Field &f : kFields)
            xml.writeTextElement(QString::fromLatin1(f.tag), r.*(f.member));
        xml.writeEndElement();
        return !xml.hasError();
    });
    xml.writeEndElement();
    xml.writeCharacters(QStringLiteral("\n"));
    if (xml.hasError()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

ReadResult read(const QString &path, QList<KVLogStruct *> *rows)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ReadResult::Unreadable;
    QXmlStreamReader xml(&file);
    if (!nextElement(xml))
        return ReadResult::Unreadable;
    qCDebug(lcAlarms) << "log backup root:" << xml.name();
    if (xml.name() != QLatin1String("Logs")) {
        // The document must still be well formed to count as another root.
        while (!xml.atEnd())
            xml.readNext();
        return xml.hasError() ? ReadResult::Unreadable : ReadResult::OtherRoot;
    }
    QList<KVLogStruct *> read;
    while (nextElement(xml)) {
        qCDebug(lcAlarms) << "log backup element:" << xml.name();
        if (xml.name() != QLatin1String("Log"))
            break;
        auto *r = new KVLogStruct;
        read.append(r);
        while (nextElement(xml)) {
            QString *target = nullptr;
            for (const Field &f : kFields) {
                if (xml.name() == QLatin1String(f.tag))
                    target = &(r->*(f.member));
            }
            const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            if (target)
                *target = text;
        }
    }
    // What follows the walk must still parse, as a whole document would have to.
    while (!xml.atEnd())
        xml.readNext();
    if (xml.hasError()) {
        qDeleteAll(read);
        return ReadResult::Unreadable;
    }
    *rows = read;
    return ReadResult::Rows;
}

} // namespace KVLogBackup
