#include "KVDeviceListFile.h"

#include "KVDevice.h"
#include "KVDeviceInput.h"

#include <QDomDocument>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>

bool KVDeviceListFile::write(const QString &path, const QList<KVDevice *> &devices)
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
    // Written under another name and renamed: an old export stays whole when writing fails.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QTextStream out(&file);
    doc.save(out, 1);
    out.flush();
    if (!file.commit())
        return false;
    // An existing file keeps its permissions through the rename on some systems.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

bool KVDeviceListFile::read(const QString &path, QList<KVDevice *> *devices)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QDomDocument doc;
    if (!doc.setContent(&file, true))
        return false;
    for (QDomNode node = doc.documentElement().firstChild(); !node.isNull();
         node = node.nextSibling()) {
        const QDomElement e = node.toElement();
        // An entry without an address could never connect.
        if (e.isNull() || !e.hasAttribute(QStringLiteral("IP")))
            continue;
        auto *d = new KVDevice;
        d->Name = e.attribute(QStringLiteral("DeviceName"));
        d->Address = e.attribute(QStringLiteral("IP"));
        bool ok = false;
        const int port = e.attribute(QStringLiteral("MediaPort")).toInt(&ok);
        d->Port = ok && port >= 0 && port <= 65535 ? quint16(port) : 0;
        d->User = e.attribute(QStringLiteral("UserName"));
        d->Password = e.attribute(QStringLiteral("Password"));
        // The address kind as the add-device dialog derives it: a P2P ID taken for an IP
        // address could never connect.
        d->IDType = KVDeviceInput::idTypeOf(d->Address);
        d->m_foundDeviceId = d->Address;
        devices->append(d);
    }
    return true;
}
