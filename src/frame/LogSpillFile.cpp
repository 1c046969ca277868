/*
 * Saves log rows to one checksummed binary file and rebuilds them from it. Writing turns each row
 * into bytes, puts their length and checksum in front and commits the file as a whole. Reading
 * walks the same frames in order and stops at the first one that does not fit, keeping the rows
 * decoded so far. Both directions depend on the same field order, stream version and row size
 * limit, so a change on one side needs its match on the other.
 */
#include "LogSpillFile.h"

#include "KVAlarmLog.h"
#include "KVOperationLog.h"
#include "KVSystemLog.h"
#include "RegularFile.h"
#include "VexaLog.h"
#include "WholeFileWriter.h"

#include <QDataStream>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace {

const QByteArray kMagic = QByteArrayLiteral("VEXA-UNWRITTEN-LOGS\n");
constexpr quint32 kVersion = 1;
constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_0;

// These values are stored in the file, so renumbering them would bring saved rows back as another
// type. decode also relies on AlarmRow being the highest.
enum Kind : quint8 { SystemRow = 0, OperationRow = 1, AlarmRow = 2 };

// The three types share one field order, with zeros where a system row has no value, so decode can
// read the fields before it looks at the type. The IDs are written without a cast and must stream
// as the 8 bytes decode expects. An encoded row holds at least its kind byte, which leaves length
// 0 free for the end mark.
QByteArray encode(const KVLogStruct *row)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(kStreamVersion);
    if (const auto *s = qobject_cast<const KVSystemLog *>(row)) {
        out << quint8(SystemRow) << s->m_nUserID << qint64(0) << qint64(0) << qint64(0)
            << qint32(0) << quint8(s->m_nLogType) << quint32(s->m_nContent);
    } else if (const auto *o = qobject_cast<const KVOperationLog *>(row)) {
        out << quint8(OperationRow) << o->m_nUserID << o->m_nGroupID << o->m_nGroupDeviceID
            << o->m_nGroupChannelID << qint32(o->m_nLevel) << quint8(o->m_nLogType)
            << quint32(o->m_nContent);
    } else if (const auto *a = qobject_cast<const KVAlarmLog *>(row)) {
        out << quint8(AlarmRow) << a->m_nUserID << a->m_nGroupID << a->m_nGroupDeviceID
            << a->m_nGroupChannelID << qint32(a->m_nLevel) << quint8(a->m_nLogType)
            << quint32(a->m_nContent);
    } else {
        return QByteArray(); // a record of no table writes no row
    }
    out << row->m_strHappenTime << row->m_strComment;
    return bytes;
}

KVLogStruct *decode(const QByteArray &bytes)
{
    QDataStream in(bytes);
    in.setVersion(kStreamVersion);
    quint8 kind = 0, type = 0;
    qint64 user = 0, group = 0, groupDevice = 0, channel = 0;
    qint32 level = 0;
    quint32 content = 0;
    QString happenTime, comment;
    in >> kind >> user >> group >> groupDevice >> channel >> level >> type >> content
        >> happenTime >> comment;
    // Checked before a row is allocated, so a refusal has nothing to delete. Leftover bytes are
    // refused like missing ones: the fields must use up the row exactly.
    if (in.status() != QDataStream::Ok || !in.atEnd() || kind > AlarmRow)
        return nullptr;
    KVLogStruct *row = nullptr;
    if (kind == SystemRow) {
        auto *s = new KVSystemLog(static_cast<QObject *>(nullptr));
        s->m_nUserID = user;
        s->m_nLogType = type;
        s->m_nContent = content;
        row = s;
    } else if (kind == OperationRow) {
        auto *o = new KVOperationLog(type, content, level);
        o->m_nUserID = user;
        o->m_nGroupID = group;
        o->m_nGroupDeviceID = groupDevice;
        o->m_nGroupChannelID = channel;
        row = o;
    } else {
        auto *a = new KVAlarmLog(type, level);
        a->m_nContent = content;
        a->m_nUserID = user;
        a->m_nGroupID = group;
        a->m_nGroupDeviceID = groupDevice;
        a->m_nGroupChannelID = channel;
        row = a;
    }
    row->m_strHappenTime = happenTime;
    row->m_strComment = comment;
    return row;
}

// Four bytes, highest first, as QDataStream writes by default: 258 becomes 00 01 02 after a
// leading 00. numberAt reads the same form back.
QByteArray number(quint32 value)
{
    QByteArray bytes;
    QDataStream(&bytes, QIODevice::WriteOnly) << value;
    return bytes;
}

// The callers make sure beforehand that four bytes are present at this place.
quint32 numberAt(const QByteArray &bytes, qsizetype at)
{
    quint32 value = 0;
    QDataStream(bytes.mid(at, 4)) >> value;
    return value;
}

} // namespace

namespace LogSpillFile {

QString pathFor(const QString &databasePath)
{
    return databasePath + QStringLiteral(".unwritten-logs");
}

bool write(const QString &path, const QUuid &batch, const QList<KVLogStruct *> &rows,
           QString *error)
{
    WholeFileWriter file(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!file.open()) {
        *error = file.errorString();
        return false;
    }
    const QByteArray head = kMagic + number(kVersion) + batch.toRfc4122();
    file.write(head + number(qChecksum(head)));
    quint32 written = 0;
    for (const KVLogStruct *row : rows) {
        const QByteArray bytes = encode(row);
        // An oversized row is left out because read would stop at it and lose the rows behind it.
        // Skipped rows are not counted either: of three rows with one skipped, the end mark says
        // 2, which is what read will have gathered.
        if (bytes.isEmpty() || bytes.size() > kMaxRowBytes)
            continue;
        file.write(number(quint32(bytes.size())) + number(qChecksum(bytes)) + bytes);
        ++written;
    }
    // The end: a row of no bytes with the number of rows, so a file cut between two rows is
    // not taken for a whole one.
    file.write(number(0) + number(written));
    // Every write above is checked here: on any failure the file there before stays as it was.
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

Contents read(const QString &path)
{
    Contents contents;
    QFile file(path);
    if (!file.exists())
        return contents;
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        contents.damage = file.errorString().isEmpty() ? QStringLiteral("not a file")
                                                       : file.errorString();
        return contents;
    }
    // With the 20 bytes of kMagic, the version starts at 20, the batch at 24 and the checksum at
    // 40. That checksum covers the 40 bytes before it, so 44 are read in all.
    const qsizetype headSize = kMagic.size() + 4 + 16;
    const QByteArray head = file.read(headSize + 4);
    if (head.size() < headSize + 4 || !head.startsWith(kMagic)
        || numberAt(head, kMagic.size()) != kVersion
        || numberAt(head, headSize) != qChecksum(head.left(headSize))) {
        contents.damage = QStringLiteral("no header of this version");
        return contents;
    }
    contents.batch = QUuid::fromRfc4122(head.mid(kMagic.size() + 4, 16));
    for (;;) {
        const QByteArray frame = file.read(8);
        if (frame.size() < 8) {
            contents.damage = QStringLiteral("cut short after row %1").arg(contents.rows.size());
            break;
        }
        const quint32 size = numberAt(frame, 0);
        // Tested ahead of the limits below, so a file of exactly kMaxRows rows still ends as
        // whole. Bytes after the end mark count as damage too.
        if (size == 0) {
            if (numberAt(frame, 4) != quint32(contents.rows.size()) || !file.atEnd())
                contents.damage = QStringLiteral("end mark damaged after row %1")
                                      .arg(contents.rows.size());
            break;
        }
        // The length is not covered by the checksum, so it is limited before that many bytes are
        // read into memory.
        if (size > quint32(kMaxRowBytes) || contents.rows.size() >= kMaxRows) {
            contents.damage = QStringLiteral("row %1 damaged").arg(contents.rows.size() + 1);
            break;
        }
        const QByteArray bytes = file.read(size);
        // A short read, a wrong checksum and a refused decode all end as null, and the damage text
        // then names the row by its number from 1.
        KVLogStruct *row = bytes.size() == qsizetype(size)
                                   && qChecksum(bytes) == numberAt(frame, 4)
                               ? decode(bytes)
                               : nullptr;
        if (!row) {
            contents.damage = QStringLiteral("row %1 damaged").arg(contents.rows.size() + 1);
            break;
        }
        contents.rows.append(row);
    }
    return contents;
}

// On failure the file keeps its old path, which the log names, and the caller gets an empty
// string.
QString setAside(const QString &path)
{
    const QString aside = keepFileAside(path, ".damaged-");
    if (aside.isEmpty()) {
        qCWarning(lcFrame) << "the damaged file of unwritten log rows stays as" << path;
        return QString();
    }
    return aside;
}

} // namespace LogSpillFile
