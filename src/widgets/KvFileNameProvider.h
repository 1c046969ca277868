#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Asks the operator for a file in the client's framed file chooser. Tests (and anything else
// that runs headless) install a chooser that answers instead of the dialog.
class KvFileNameProvider
{
public:
    enum Mode { Save, Open, Folder };
    using Chooser = std::function<QString(Mode mode, const QString &title,
                                          const QString &nameFilter)>;

    // The first chosen file, or an empty string when the operator cancelled.
    static QString ask(Mode mode, const QString &title, const QString &nameFilter);
    static void setChooser(Chooser chooser);

    // The full form: a start folder, a list of name filters, and a cancel told apart from an
    // accepted empty answer.
    struct Request
    {
        Mode mode = Open;
        QString title;
        QStringList nameFilters;
        QString startFolder;
    };
    using RequestChooser = std::function<bool(const Request &request, QString *chosen)>;
    // False when the operator cancelled; else `chosen` holds the answer.
    static bool choose(const Request &request, QString *chosen);
    static void setRequestChooser(RequestChooser chooser);

private:
    // The framed, non-native file dialog itself.
    static bool runChooser(const Request &request, QString *chosen);
};
