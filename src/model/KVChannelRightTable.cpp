#include "KVChannelRightTable.h"

#include "KVChannelRight.h"
#include "KVRightRows.h"
#include "KVUser.h"
#include "SqlConnection.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {
bool KVChannelRight::*const kFlags[] = {
    &KVChannelRight::LiveView,       &KVChannelRight::PTZControl,
    &KVChannelRight::Capture,        &KVChannelRight::Record,
    &KVChannelRight::Playback,       &KVChannelRight::DownloadRecord,
    &KVChannelRight::RemoteRecord,   &KVChannelRight::LocalPlayBack};

const KVRightRows::Table &table()
{
    static const KVRightRows::Table t{
        QStringLiteral("TChannelRight"), QStringLiteral("GroupChannelID"),
        {QStringLiteral("LiveView"), QStringLiteral("PTZControl"), QStringLiteral("Capture"),
         QStringLiteral("Record"), QStringLiteral("Playback"), QStringLiteral("DownloadRecord"),
         QStringLiteral("RemoteRecord"), QStringLiteral("LocalPlayBack")}};
    return t;
}
} // namespace

QList<KVChannelRight *> KVChannelRightTable::channelRights(SqlConnection &conn,
                                                           const KVUser *user)
{
    QList<KVChannelRight *> out;
    QSqlQuery q(conn.database());
    q.prepare(QStringLiteral("SELECT UserID, GroupChannelID, LiveView, PTZControl, Capture, "
                             "Record, Playback, DownloadRecord, RemoteRecord, LocalPlayBack "
                             "FROM TChannelRight WHERE UserID = ?"));
    q.addBindValue(user->ID);
    if (!q.exec()) {
        qDebug() << "TChannelRight read failed:" << q.lastError().text();
        return out;
    }
    while (q.next()) {
        auto *r = new KVChannelRight;
        r->UserID = q.value(0).toLongLong();
        r->GroupChannelID = q.value(1).toLongLong();
        KVRightRows::readFlags(q, 2, *r, kFlags);
        out << r;
    }
    return out;
}

bool KVChannelRightTable::saveRights(SqlConnection &conn, const KVUser *user,
                                     const QList<KVChannelRight *> &rights)
{
    return KVRightRows::inTransaction(
        conn, [&] { return saveRightsRows(conn, user, rights); }, "channel rights save");
}

bool KVChannelRightTable::saveRightsRows(SqlConnection &conn, const KVUser *user,
                                         const QList<KVChannelRight *> &rights)
{
    for (const KVChannelRight *r : rights) {
        if (!r)
            continue;
        if (!KVRightRows::save(conn, table(), user->ID, r->GroupChannelID,
                               KVRightRows::flagsOf(*r, kFlags)))
            return false;
    }
    return true;
}
