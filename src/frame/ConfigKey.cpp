/*
 * Reads and writes one setting through two private methods: the typed getters convert what
 * rawValue returns, and the setters hand their value to store. Each of those two takes the
 * settings lock for its single access, so a read followed by a write is not one atomic step.
 */
#include "ConfigKey.h"

#include "UserSettings.h"

#include <QSettings>

ConfigKey::ConfigKey(const QString &key, const QVariant &defaultValue)
    : m_key(key), m_default(defaultValue)
{
}

QVariant ConfigKey::rawValue() const
{
    UserSettingsLocker lock;
    return getUserSettings()->value(m_key, m_default);
}

void ConfigKey::store(const QVariant &value) const
{
    UserSettingsLocker lock;
    getUserSettings()->setValue(m_key, value);
}

bool ConfigKey::boolValue() const
{
    return rawValue().toBool();
}

int ConfigKey::intValue() const
{
    bool ok = false;
    const int v = rawValue().toInt(&ok);
    return ok ? v : 0;
}

uint ConfigKey::uintValue() const
{
    bool ok = false;
    const uint v = rawValue().toUInt(&ok);
    return ok ? v : 0;
}

QString ConfigKey::stringValue() const
{
    return rawValue().toString();
}

QSize ConfigKey::sizeValue() const
{
    const QVariant v = rawValue();
    // Text such as "640x480" is not converted; it gives the invalid size -1 by -1.
    if (v.typeId() == QMetaType::QSize)
        return v.toSize();
    return QSize();
}

QVariantList ConfigKey::listValue() const
{
    const QVariant v = rawValue();
    // The ini format writes a one-element list as a plain value and an empty list as nothing
    // readable as a list; both must come back as lists.
    switch (v.typeId()) {
    case QMetaType::QVariantList:
        return v.toList();
    case QMetaType::QStringList: {
        // Numbers in such a list come back as strings.
        QVariantList out;
        const QStringList items = v.toStringList();
        for (const QString &s : items)
            out.append(s);
        return out;
    }
    case QMetaType::UnknownType:
        return {};
    default:
        // A lone "a" becomes a list of one, while an empty text gives no elements at all.
        if (v.toString().isEmpty())
            return {};
        return QVariantList{v};
    }
}

void ConfigKey::setBool(bool value) const
{
    store(value);
}

void ConfigKey::setInt(int value) const
{
    store(value);
}

void ConfigKey::setUInt(uint value) const
{
    store(value);
}

void ConfigKey::setString(const QString &value) const
{
    store(value);
}

void ConfigKey::setList(const QVariantList &value) const
{
    store(value);
}
