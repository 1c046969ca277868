#pragma once

#include <QAnyStringView>
#include <QList>
#include <QObject>
#include <QSet>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <sys/types.h>

class QRecursiveMutex;

// A settings file of the client's own: its keys held in memory with the part of the settings
// library's interface the client uses (values, groups, arrays), read with IniText and written
// whole through the file door (a new copy, synced, renamed over the file, the folder synced),
// in the library's ini syntax byte for byte. The library's own save never runs: it guessed its
// result from the error number and the file's size, wrote through a link at the file's name,
// and wrote again from the object's destructor at exit, when nothing could say a refusal.
//
// Nothing here writes unasked but the write a change asks for once the event loop comes round
// (as the library's object did); the destructor never writes. What is pending at the end is
// written by the shutdown while the client can still say a refusal (sync). A refused write
// leaves the file as it was and the changes pending.
//
// The file is trusted only as the user's own: another user's file is not read (none of its
// keys is used) and never written over; a file of the user's that others could write or read
// is closed to its owner (read and write) and that is said in the read report.
class SettingsFile : public QObject
{
public:
    struct ReadReport
    {
        // The file's bytes were read (whatever they held), or there was no file.
        bool read = false;
        // Why they could not be read or were not used, in the drive's or the door's words
        // (empty when read or never tried). The object then holds none of the file's keys, its
        // status() is FormatError, and every write of the file is refused until a read succeeds.
        QString ioError;
        // Read, and every line was a key, a section or a comment.
        bool whole = true;
        // The user's own file was open to others (its mode, when read), now closed to its
        // owner; `closeError` says why it could not be closed (it is used all the same).
        mode_t openMode = 0;
        QString closeError;
    };

    // `lock`, when given, is held around the write a change asks for (the object is shared
    // between threads; every other call is made by a caller holding it).
    explicit SettingsFile(const QString &path, QRecursiveMutex *lock = nullptr);
    ~SettingsFile() override;

    QString fileName() const { return m_path; }
    QSettings::Status status() const { return m_status; }
    ReadReport readReport() const { return m_report; }

    QVariant value(QAnyStringView key, const QVariant &defaultValue = QVariant()) const;
    bool contains(QAnyStringView key) const;
    void setValue(QAnyStringView key, const QVariant &value);
    // Kept for the next write, which this change does not ask for itself: a worker's small
    // bookkeeping would otherwise have the window's thread write the file (and wait for the
    // drive) once the event loop comes round.
    void setValueForNextWrite(QAnyStringView key, const QVariant &value);
    // A key and every key under it as a group; an empty key in no group: every key.
    void remove(QAnyStringView key);
    void clear();
    QStringList allKeys() const;
    QStringList childKeys() const;
    QStringList childGroups() const;

    void beginGroup(QAnyStringView prefix);
    void endGroup();
    QString group() const;
    int beginReadArray(QAnyStringView prefix);
    // A size below zero: the size is the highest index given, plus one.
    void beginWriteArray(QAnyStringView prefix, int size = -1);
    void setArrayIndex(int i);
    void endArray();

    // Changes not yet written.
    bool pending() const { return m_changed; }
    // Reads the file again when it changed on the drive since it was read or written (the
    // pending changes kept over it), then writes what is pending. False, with the reason in
    // `why`, when the file could not be written: it is then as it was.
    bool sync(QString *why = nullptr);
    // sync, a refusal logged (`when` says which write it was).
    bool syncTold(const char *when, QString *why = nullptr);

    // Every key of the file's bytes; the text for a set of keys. The same as IniText's, for
    // callers that build a file in memory.
    static QSettings::SettingsMap keysOf(const QByteArray &bytes, bool *whole = nullptr);

    // How the last read of a file went, by any object of the process.
    static ReadReport lastRead(const QString &path);
    // Tests: from now on every read fails with the system error `errorNumber` as a failing
    // drive's would (0: reads work again).
    static void setReadFaultForTests(int errorNumber);

protected:
    bool event(QEvent *event) override;

private:
    struct Group
    {
        QString name;
        bool array = false;
        int index = -1;
        int maxIndex = -1; // -1: the size was given
    };

    void read();
    QString actualKey(QAnyStringView key) const;
    void beginGroupOrArray(const Group &group);
    void changed();
    // The key takes the value in memory; false for a key the file cannot hold.
    bool keep(QAnyStringView key, const QVariant &value);
    bool write(QString *why);

    QString m_path;
    QRecursiveMutex *m_lock = nullptr;
    QSettings::SettingsMap m_keys;
    // What changed since the file was read, to be kept over a newer file on the drive.
    QSettings::SettingsMap m_added;
    QSet<QString> m_removed;
    bool m_changed = false;
    bool m_updatePosted = false;
    QSettings::Status m_status = QSettings::NoError;
    ReadReport m_report;
    QList<Group> m_groups;
    QString m_prefix;
    // A file first unread, then read and found not to parse: never written over.
    bool m_keepUnparsed = false;
    // The file as it was last read or written: device, inode, size, change time.
    QList<qint64> m_identity;
};
