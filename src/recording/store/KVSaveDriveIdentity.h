#pragma once

#include <QHash>
#include <QString>

class KVSaveDriveProvider;

// Which drive a save folder is on: a mark the client leaves in the folder (a random text,
// written once) and the id of the file system the folder was marked on. The rows of the record
// file index carry the mark of the folder their file was written in, and the save paths
// remember the identity of their drive, so that another drive mounted in the place of the one
// the client knew (or an empty mount point) is never taken for it: its files do not count as
// deleted, and the client neither makes its folder there nor records there without saying so.
struct KVSaveDriveIdentity
{
    QString mark;
    QString fileSystem;

    bool known() const { return !mark.isEmpty(); }
    bool operator==(const KVSaveDriveIdentity &o) const
    {
        return mark == o.mark && fileSystem == o.fileSystem;
    }

    // The file the mark is kept in, inside the save folder.
    static QString markFileName() { return QStringLiteral(".vexa-drive"); }
    // The mark in the folder; empty when there is none or it cannot be read.
    static QString readMark(const QString &folder);
    // Leaves the mark in the folder, whole or not at all; false when it could not be written.
    static bool leaveMark(const QString &folder, const QString &mark);
    static QString newMark();

    // What the drive found at a save path is, against the one the client knew there.
    enum Verdict {
        Same,     // the folder carries the known mark
        Adopt,    // nothing was known: this drive becomes the known one
        Remark,   // the known file system, its folder or mark deleted: made and marked again
        Other     // another drive (another file system, or a folder marked otherwise)
    };
    // `found` is the mark in the folder ("" when none or the folder is missing), `fileSystem`
    // the id of the file system there now ("" when it has none the system tells).
    static Verdict judge(const KVSaveDriveIdentity &knownDrive, const QString &found,
                         const QString &fileSystem);

    // Judges the drive that holds the save folder now (the caller asked the mount table first)
    // and, unless it is another drive, makes the folder and leaves the mark where they are
    // missing. `identity` is what was known and becomes what is known; `changed` tells whether
    // it must be stored. False: another drive, on which nothing was made.
    static bool settle(const KVSaveDriveProvider &drives, const QString &folder,
                       KVSaveDriveIdentity *identity, bool *changed);

    // The identities the client knows, by the drive the save path settings name.
    static QHash<QString, KVSaveDriveIdentity> loadKnown();
    // False, with the reason, when the settings file could not be written (the identity is
    // kept in memory and written with the next sync).
    static bool storeKnown(const QString &drive, const KVSaveDriveIdentity &identity,
                           QString *why = nullptr);
};
