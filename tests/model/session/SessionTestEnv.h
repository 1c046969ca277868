#pragma once

// The device session tests' environment: the shared model test environment under its own
// settings folder, editions and little-endian payload writers.

#include "ModelTestEnv.h"
#include "KVConfig.h"

#include <QTest>
#include <QtEndian>

namespace SessionTestEnv {

using ModelTestEnv::insertRow;
using ModelTestEnv::tempDir;

// Named apart from the users tests' helpers, whose environment the same program holds.
inline void prepareSessionHome()
{
    ModelTestEnv::prepareHome(QStringLiteral("vexasession"));
}

inline bool freshSessionDatabase()
{
    return ModelTestEnv::freshDatabase();
}

inline bool execOk(const QString &sql, const QVariantList &values = {})
{
    bool ok = false;
    ModelTestEnv::query(sql, values, &ok);
    return ok;
}

inline void setEdition(const QString &company)
{
    KVConfig *config = KVConfig::instance();
    for (unsigned char &flag : config->m_editionFlags)
        flag = 0;
    config->setEdition(company, QStringLiteral("1.0.0"), false);
}

inline void putU32(QByteArray &bytes, int offset, quint32 value)
{
    if (bytes.size() < offset + 4)
        bytes.resize(offset + 4, '\0');
    qToLittleEndian<quint32>(value, bytes.data() + offset);
}

inline void putI16(QByteArray &bytes, int offset, qint16 value)
{
    if (bytes.size() < offset + 2)
        bytes.resize(offset + 2, '\0');
    qToLittleEndian<qint16>(value, bytes.data() + offset);
}

} // namespace SessionTestEnv
