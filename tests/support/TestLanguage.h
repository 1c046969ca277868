#pragma once

#include "LanguageTable.h"

#include <QFile>
#include <QTemporaryDir>

// A language file in which text N reads "T<N>", so that tests can tell which text id a widget
// or a message shows.
inline bool loadNumberedLanguage(const QTemporaryDir &dir, int count = 2600)
{
    const QString path = dir.filePath(QStringLiteral("numbered.xml"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<language name=\"T\">\n";
    for (int i = 0; i < count; ++i)
        xml += "<string id=\"" + QByteArray::number(i) + "\">T" + QByteArray::number(i)
               + "</string>\n";
    xml += "</language>\n";
    f.write(xml);
    f.close();
    loadLanguage(path);
    return getText(count - 1) == QStringLiteral("T%1").arg(count - 1);
}
