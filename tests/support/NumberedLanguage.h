#pragma once

// A language file whose text k reads "T<k>", so tests can name the text a widget shows by id. By
// default it holds more ids than the English file, so no lookup comes back without words.

#include "LanguageTable.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

namespace NumberedLanguage {

inline QString text(int id)
{
    return QStringLiteral("T%1").arg(id);
}

inline bool load(int count = 5000)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("numbered.xml"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<language>\n";
    for (int i = 0; i < count; ++i)
        xml += "<string>T" + QByteArray::number(i) + "</string>\n";
    xml += "</language>\n";
    file.write(xml);
    file.close();
    loadLanguage(path);
    return getText(count - 1) == text(count - 1);
}

} // namespace NumberedLanguage
