#pragma once

#include "KVSimDevice.h"
#include "KVSimScript.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// A fleet file read into devices and script events (the JSON form the README shows). A device
// that cannot be used refuses the whole file; a script line that names a device, channel or
// event that does not exist is left out and reported with its line, and the rest loads.
class KVSimFleetFile
{
public:
    // Limits of a fleet file: its size, its devices (each device has at most 255 channels), its
    // script lines, the clock offset of a device (ten years) and its web page's languages.
    static constexpr qint64 kMaxBytes = 4 * 1024 * 1024;
    static constexpr int kMaxDevices = 4096;
    static constexpr int kMaxScriptLines = 10000;
    static constexpr double kMaxClockOffsetSeconds = 10.0 * 366 * 24 * 3600;
    static constexpr int kMaxWebLanguages = 64;

    // False with the reason, naming its line where there is one.
    bool read(const QString& path, QString* error);
    bool parse(const QByteArray& content, QString* error);

    QList<KVSimDevice> devices;
    QList<KVSimScript::Event> scripts;
    QStringList problems;          // "line N: why" of each script line left out

private:
    int lineAt(int offset) const;
    // The line of the next appearance of `text` as a JSON string after the last one found.
    int lineOfString(const QString& text);

    QByteArray m_content;
    int m_searchFrom = 0;
    // Where lineAt last counted to, and the line breaks before that offset.
    mutable int m_countedTo = 0;
    mutable int m_linesBefore = 0;
};
