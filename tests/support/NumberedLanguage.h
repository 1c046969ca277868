#pragma once

// A language file whose text k reads "T<k>", so tests can name the text a widget shows by id.

#include "TestLanguageFile.h"

#include <QString>
#include <QTemporaryDir>

namespace NumberedLanguage {

inline QString text(int id)
{
    return QStringLiteral("T%1").arg(id);
}

inline bool load(int count = TestLanguageFile::kTextCount)
{
    static QTemporaryDir dir;
    return TestLanguageFile::load(dir.filePath(QStringLiteral("numbered.xml")), text, count)
           && getText(count - 1) == text(count - 1);
}

} // namespace NumberedLanguage
