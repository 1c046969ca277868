#pragma once

#include <QSize>
#include <QString>
#include <QVariant>
#include <QVariantList>

// One user setting: its key in the per-user settings ini ("group/name") and its default. Reads and
// writes go straight to the settings object under its lock; nothing is cached here.
class ConfigKey
{
public:
    ConfigKey() = default;
    ConfigKey(const QString &key, const QVariant &defaultValue);

    const QString &key() const { return m_key; }
    const QVariant &defaultValue() const { return m_default; }

    // A present value that does not convert to the key's type reads as 0 or empty; the default
    // applies only when the key is absent.
    bool boolValue() const;
    int intValue() const;
    uint uintValue() const;
    QString stringValue() const;
    QSize sizeValue() const;
    QVariantList listValue() const;

    void setBool(bool value) const;
    void setInt(int value) const;
    void setUInt(uint value) const;
    void setString(const QString &value) const;
    void setList(const QVariantList &value) const;

private:
    QVariant rawValue() const;
    void store(const QVariant &value) const;

    QString m_key;
    QVariant m_default;
};
