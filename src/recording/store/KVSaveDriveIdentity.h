#pragma once

#include <QHash>
#include <QString>

class KVSaveDriveProvider;

// Which drive a save folder is on: a mark the client leaves in the folder (a random text,
// written once) and, as a hint, the UUID of the file system it was marked on with the folder's
// path in it (KVFileSystemHint). The rows of the record file index carry the mark of the folder
// their file was written in, and the save paths remember the identity of their drive, so that
// another drive mounted in the place of the one the client knew (or an empty mount point) is
// never taken for it: its files do not count as deleted, and the client neither makes its
// folder there nor records there without saying so.
struct KVSaveDriveIdentity
{
    QString mark;
    QString hint;
    // How many record files the client has started on the drive, as far as it knows: counted
    // up in the mark file (beside the mark) and in the settings at each one. A drive whose mark
    // file counts fewer than the client knows is an older copy of it (a clone made before the
    // files it lacks), never the drive itself.
    qint64 generation = 0;

    bool known() const { return !mark.isEmpty(); }
    bool operator==(const KVSaveDriveIdentity &o) const
    {
        return mark == o.mark && hint == o.hint;
    }

    // The file the mark is kept in, inside the save folder.
    static QString markFileName() { return QStringLiteral(".vexa-drive"); }
    // The mark in the folder; empty when there is none or it cannot be read.
    static QString readMark(const QString &folder);
    // The mark and the generation in the folder (0 when the file counts none); false, both
    // empty, when there is no mark.
    static bool readMarkFile(const QString &folder, QString *mark, qint64 *generation);
    // Leaves the mark (and the generation, when one is counted) in the folder, whole or not at
    // all; false when it could not be written.
    static bool leaveMark(const QString &folder, const QString &mark, qint64 generation = 0);
    // A record file started on the drive: its generation counted up in the folder and in
    // `identity`. False when the folder's mark is not the identity's or could not be written.
    static bool advance(const QString &folder, KVSaveDriveIdentity *identity);
    static QString newMark();

    // What the record file index holds in a save folder, for one whose mark is missing.
    struct FolderRows
    {
        bool read = false;        // the index was read whole: the two below are known
        bool rowsIn = false;      // rows of the known drive (its mark, or none) lie in it
        bool filesThere = false;  // a file one of those rows names is in it
    };

    // What the drive found at a save path is, against the one the client knew there.
    enum Verdict {
        Same,    // the folder carries the known mark
        Adopt,   // nothing was known, or nothing the index holds depends on the folder: the
                 // drive there becomes the known one, under a mark of its own
        Remark,  // the known drive, its mark gone: it holds files of its rows, or it is the
                 // file system and folder the mark was left in (the folder cleared)
        Other,   // another drive: marked otherwise, or without the mark and not shown to be
                 // the known one while rows depend on it
        OlderCopy // the known mark, counting fewer record files than the client started there:
                  // a copy of the drive made before them stands in for it
    };
    // `found` is the mark in the folder ("" when none or the folder is missing), `rows` what
    // the index holds there, `hint` the file system hint of the folder now ("" when none).
    // `foundGeneration` the generation beside the mark found.
    static Verdict judge(const KVSaveDriveIdentity &knownDrive, const QString &found,
                         const FolderRows &rows, const QString &hint,
                         qint64 foundGeneration = 0);

    // Judges the drive that holds the save folder now (the caller asked the mount table first)
    // and, unless it is another drive, makes the folder and leaves the mark where they are
    // missing. `identity` is what was known and becomes what is known; `changed` tells whether
    // it must be stored. False: another drive or an older copy (which, in *refusedAs), on
    // which nothing was made. With `learnHint` the file system hint of a known folder is read
    // again (once a start: a drive copied whole to another disk keeps its mark and gets another
    // UUID). Without `mayWrite` (a folder last judged to take no files) nothing is made or
    // marked: the mark is left at a look once the folder takes files again, not tried and
    // refused at every look.
    static bool settle(const KVSaveDriveProvider &drives, const QString &folder,
                       KVSaveDriveIdentity *identity, bool *changed, bool learnHint = false,
                       Verdict *refusedAs = nullptr, bool mayWrite = true);

    // The identities the client knows, by the drive the save path settings name. Identities
    // older versions stored with the kernel's file system id lose it (stored again without).
    static QHash<QString, KVSaveDriveIdentity> loadKnown();
    // False, with the reason, when the settings file could not be written (the identity is
    // kept in memory and written with the next sync). Without `sync` it is only kept for the
    // settings' next write (the count of files started, which changes with every file).
    static bool storeKnown(const QString &drive, const KVSaveDriveIdentity &identity,
                           QString *why = nullptr, bool sync = true);
};
