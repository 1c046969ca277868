#pragma once

// A language file in which text n reads "#n", so a test sees which text id a widget shows.
// Single texts can be given another wording (a placeholder, say).

#include "TestLanguageFile.h"

#include <QHash>
#include <QTemporaryDir>

namespace HashLanguage {

inline void load(const QHash<int, QString> &overrides = {},
                 int count = TestLanguageFile::kTextCount)
{
    static QTemporaryDir dir;
    TestLanguageFile::load(
        dir.filePath(QStringLiteral("hash.xml")),
        [&overrides](int k) { return overrides.value(k, QStringLiteral("#%1").arg(k)); }, count,
        " name=\"hash\"");
}

} // namespace HashLanguage
