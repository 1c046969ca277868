#pragma once

#include <QString>

class KVConfig;

// Which language file and which Qt translation file a language code selects in the running
// edition. Paths are relative to the program directory and begin with "/"; an empty path means
// there is none.
class LanguageChoice
{
public:
    QString languageFile;
    QString translationFile;

    static LanguageChoice forCode(unsigned code, const KVConfig &config);
};
