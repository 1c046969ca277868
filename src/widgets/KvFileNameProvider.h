#pragma once

#include <QString>

#include <functional>

// Asks the operator for a file in the client's framed file chooser. Tests (and anything else
// that runs headless) install a chooser that answers instead of the dialog.
class KvFileNameProvider
{
public:
    enum Mode { Save, Open };
    using Chooser = std::function<QString(Mode mode, const QString &title,
                                          const QString &nameFilter)>;

    // The first chosen file, or an empty string when the operator cancelled.
    static QString ask(Mode mode, const QString &title, const QString &nameFilter);
    static void setChooser(Chooser chooser);
};
