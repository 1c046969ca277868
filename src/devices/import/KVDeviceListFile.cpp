/*
 * Turns devices into a small XML document and back. Writing builds the document in memory and
 * hands it over as one block; reading pulls the file token by token through a bounded reader into
 * plain entries, and read() then has DeviceListJudge make devices of them. The attribute names are
 * spelled out on both sides and have to stay the same, or an exported list no longer comes back.
 */
#include "KVDeviceListFile.h"

#include "DeviceListJudge.h"
#include "KVDevice.h"

#include "BoundedXmlReader.h"
#include "LanguageTable.h"
#include "WholeFileWriter.h"

#include <QDomDocument>
#include <QFile>

namespace {
constexpr int TextTooManyDevices = 4695;
} // namespace

bool KVDeviceListFile::write(const QString &path, const QList<KVDevice *> &devices,
                             QString *error)
{
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("tree"));
    doc.appendChild(root);
    for (const KVDevice *d : devices) {
        if (!d)
            continue;
        QDomElement e = doc.createElement(QStringLiteral("NO"));
        e.setAttribute(QStringLiteral("DeviceName"), d->Name);
        e.setAttribute(QStringLiteral("IP"), d->Address);
        e.setAttribute(QStringLiteral("MediaPort"), QString::number(d->Port));
        e.setAttribute(QStringLiteral("UserName"), d->User);
        e.setAttribute(QStringLiteral("Password"), d->Password);
        root.appendChild(e);
    }
    // Whole or not at all: an old export stays as it was when writing fails. The passwords in
    // it are the owner's alone, also where an export of others' was there before.
    return WholeFileWriter::writeFile(path, doc.toByteArray(1), error,
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

bool KVDeviceListFile::readEntries(const QString &path, QList<Entry> *entries, QString *why,
                                   const Progress &progress)
{
    const BoundedXmlReader::Limits limits{kMaxDepth, kMaxElements};
    const auto refuse = [&](const QString &reason) {
        if (why)
            *why = reason;
        return false;
    };
    QFile file;
    const BoundedXmlReader::Refusal opened = BoundedXmlReader::openFile(file, path, kMaxFileBytes);
    if (opened != BoundedXmlReader::Refusal::None)
        return refuse(BoundedXmlReader::refusalText(opened, kMaxFileBytes, limits));
    const qint64 total = file.size();
    BoundedXmlReader xml(&file, limits);
    // Entries gather in a local list and reach the caller's only after the error check, so a read
    // that breaks off halfway leaves `entries` as it was.
    QList<Entry> read;
    qint64 tokens = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        // Tokens are counted only when there is someone to tell, at token 4096, 8192 and so on. A
        // false answer ends the read with an empty reason, which tells a cancel from a failure.
        if (progress && ++tokens % 4096 == 0 && !progress(file.pos(), total))
            return refuse(QString());
        // The devices are the root's children; whatever lies deeper is no device.
        if (!xml.xml().isStartElement() || xml.depth() != 2)
            continue;
        const QXmlStreamAttributes a = xml.xml().attributes();
        // An entry without an address could never connect.
        if (!a.hasAttribute(QStringLiteral("IP")))
            continue;
        // Children without an IP were skipped above and do not count. After 4096 entries, the next
        // one refuses the whole list instead of cutting it short.
        if (read.size() >= kMaxDevices)
            return refuse(getText(TextTooManyDevices).arg(kMaxDevices));
        Entry e;
        e.name = a.value(QStringLiteral("DeviceName")).toString();
        e.address = a.value(QStringLiteral("IP")).toString();
        e.portText = a.value(QStringLiteral("MediaPort")).toString();
        e.user = a.value(QStringLiteral("UserName")).toString();
        e.password = a.value(QStringLiteral("Password")).toString();
        read.append(e);
    }
    if (xml.hasError())
        return refuse(BoundedXmlReader::refusalText(xml.refusal(), kMaxFileBytes, limits,
                                                    xml.lineNumber()));
    if (progress)
        progress(total, total);
    *entries = read;
    return true;
}

bool KVDeviceListFile::read(const QString &path, QList<KVDevice *> *devices, QString *why)
{
    QList<Entry> entries;
    if (!readEntries(path, &entries, why))
        return false;
    // With no place given for refusals, entries the judge turns down simply drop out. The new
    // devices go behind those already in `devices`.
    devices->append(DeviceListJudge::judge(entries, nullptr, nullptr));
    return true;
}
