#pragma once

#include <QList>
#include <QString>

#include <functional>

class KVDevice;

// The device list file: a "tree" root with one empty "NO" element per device carrying its name,
// address, media port, user name and password. The passwords are needed to log in again after
// an import, so the file is written readable by its owner only.
class KVDeviceListFile
{
public:
    // What a list may be: an export of the largest fleet the client serves is a few hundred
    // kilobytes of two levels. A larger, deeper or longer file is refused before or as soon as
    // it breaks a limit, so reading one never holds the memory or time of a hostile file.
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;
    static constexpr int kMaxDepth = 16;
    static constexpr qint64 kMaxElements = 100000;
    static constexpr int kMaxDevices = 4096;

    // One device of a list, as the file gives it (plain values: read on any thread), every
    // value as written: the add-device dialog's rules judge them (DeviceListJudge).
    struct Entry
    {
        QString name;
        QString address;
        QString portText;
        QString user;
        QString password;
    };

    // Told the bytes read and the file's size as reading goes on; returning false cancels.
    using Progress = std::function<bool(qint64 done, qint64 total)>;

    // Whole or not at all: false, with the reason in `error`, when the file cannot be written;
    // a file there before is then unchanged.
    static bool write(const QString &path, const QList<KVDevice *> &devices,
                      QString *error = nullptr);
    // The entries of every child of the root that names an "IP"; false (and no entry) when the
    // file cannot be read, is no XML, breaks a limit or the progress cancelled, with the
    // reason in the operator's words in `why` (empty when cancelled).
    static bool readEntries(const QString &path, QList<Entry> *entries, QString *why = nullptr,
                            const Progress &progress = {});
    // readEntries, then a device for each entry the add-device dialog's rules take (the
    // list's own duplicates refused; no registry asked).
    static bool read(const QString &path, QList<KVDevice *> *devices, QString *why = nullptr);
};
