#pragma once

// A language file that a test writes and loads in place of the client's, text k reading
// textOf(k). By default it holds more ids than the English file, so no lookup comes back
// without words.

#include "LanguageTable.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace TestLanguageFile {

constexpr int kTextCount = 6000;

// False when the file could not be written (nothing is loaded then).
template <typename TextOf>
bool load(const QString &path, TextOf textOf, int count = kTextCount,
          const QByteArray &rootAttributes = {})
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<language" + rootAttributes
                     + ">\n";
    for (int k = 0; k < count; ++k)
        xml += "<string>" + QString(textOf(k)).toHtmlEscaped().toUtf8() + "</string>\n";
    xml += "</language>\n";
    file.write(xml);
    file.close();
    loadLanguage(path);
    return true;
}

} // namespace TestLanguageFile
