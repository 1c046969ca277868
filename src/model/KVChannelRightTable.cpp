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
        const auto on = [&q](int i) { return q.value(i).toLongLong() != 0; };
        r->LiveView = on(2);
        r->PTZControl = on(3);
        r->Capture = on(4);
        r->Record = on(5);
        r->Playback = on(6);
        r->DownloadRecord = on(7);
        r->RemoteRecord = on(8);
        r->LocalPlayBack = on(9);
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
                               {r->LiveView, r->PTZControl, r->Capture, r->Record, r->Playback,
                                r->DownloadRecord, r->RemoteRecord, r->LocalPlayBack}))
            return false;
    }
    return true;
}
