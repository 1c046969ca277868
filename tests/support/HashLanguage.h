#pragma once

// A language file in which text n reads "#n", so a test sees which text id a widget shows.
// Single texts can be given another wording (a placeholder, say).

#include "LanguageTable.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>

namespace HashLanguage {

inline void load(const QHash<int, QString> &overrides = {}, int count = 5000)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hash.xml"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<language name=\"hash\">\n";
    for (int i = 0; i < count; ++i) {
        const QString text = overrides.value(i, QStringLiteral("#%1").arg(i));
        xml += "<string>" + text.toHtmlEscaped().toUtf8() + "</string>\n";
    }
    xml += "</language>\n";
    file.write(xml);
    file.close();
    loadLanguage(path);
}

} // namespace HashLanguage
