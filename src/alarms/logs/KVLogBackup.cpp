#include "KVLogBackup.h"

#include "VexaLog.h"

#include "BoundedXmlReader.h"

#include "KVLogStruct.h"
#include "KVLogsModel.h"

#include <QDebug>
#include <QFile>
#include <QSaveFile>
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

const BoundedXmlReader::Limits kLimits{kMaxDepth, kMaxElements};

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
    // Names of users, devices and channels with their times: the owner's alone. Set on the
    // file being written, so the rename keeps it.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The declaration in the backup's own wording; the writer starts the root on a new line.
    file.write("<?xml version = '1.0' encoding='UTF-8'?>");
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(4);
    xml.writeStartElement(QStringLiteral("Logs"));
    // A log that could not be read whole makes no backup: a part would pass for all of it.
    const bool whole = model.forEachRow([&](const KVLogStruct &r) {
        xml.writeStartElement(QStringLiteral("Log"));
        for (const Field &f : kFields)
            xml.writeTextElement(QString::fromLatin1(f.tag), r.*(f.member));
        xml.writeEndElement();
        return !xml.hasError();
    });
    xml.writeEndElement();
    xml.writeCharacters(QStringLiteral("\n"));
    if (!whole || xml.hasError()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

ReadResult read(const QString &path, QList<KVLogStruct *> *rows, QString *why)
{
    QFile file;
    const BoundedXmlReader::Refusal opened =
        BoundedXmlReader::openFile(file, path, kMaxFileBytes);
    if (opened != BoundedXmlReader::Refusal::None) {
        if (why)
            *why = BoundedXmlReader::refusalText(opened, kMaxFileBytes, kLimits);
        return ReadResult::Unreadable;
    }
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
    QList<KVLogStruct *> read;
    while (xml.nextStartElement()) {
        if (xml.xml().name() != QLatin1String("Log"))
            break;
        auto *r = new KVLogStruct;
        read.append(r);
        while (xml.nextStartElement()) {
            QString *target = nullptr;
            for (const Field &f : kFields) {
                if (xml.xml().name() == QLatin1String(f.tag))
                    target = &(r->*(f.member));
            }
            const QString text = xml.readElementText();
            if (target)
                *target = text;
        }
    }
    // What follows the walk must still parse, as a whole document would have to.
    xml.readToEnd();
    if (xml.hasError()) {
        qDeleteAll(read);
        return refused();
    }
    *rows = read;
    return ReadResult::Rows;
}

} // namespace KVLogBackup
