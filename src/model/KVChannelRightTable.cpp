/*
 * Binds the channel rights table to the shared row code in KVRightRows. Reading and saving both
 * pass the same table description and the same list of member pointers, so the code that loads and
 * writes rows is not repeated here.
 */
#include "KVChannelRightTable.h"

#include "KVChannelRight.h"
#include "KVRightRows.h"
#include "KVUser.h"
#include "SqlConnection.h"

namespace {
// Must keep the order of the column names in channelRightTable: the two lists are matched by
// position, so a swap would store one right under another's column.
bool KVChannelRight::*const kChannelFlags[] = {
    &KVChannelRight::LiveView,       &KVChannelRight::PTZControl,
    &KVChannelRight::Capture,        &KVChannelRight::Record,
    &KVChannelRight::Playback,       &KVChannelRight::DownloadRecord,
    &KVChannelRight::RemoteRecord,   &KVChannelRight::LocalPlayBack};

const KVRightRows::Table &channelRightTable()
{
    // Built on the first call and shared afterwards.
    static const KVRightRows::Table t{
        QStringLiteral("TChannelRight"), QStringLiteral("GroupChannelID"),
        {QStringLiteral("LiveView"), QStringLiteral("PTZControl"), QStringLiteral("Capture"),
         QStringLiteral("Record"), QStringLiteral("Playback"), QStringLiteral("DownloadRecord"),
         QStringLiteral("RemoteRecord"), QStringLiteral("LocalPlayBack")}};
    return t;
}
} // namespace

SqlRead<QList<KVChannelRight *>> KVChannelRightTable::channelRights(SqlConnection &conn,
                                                                    const KVUser *user)
{
    return KVRightRows::load(conn, channelRightTable(), user->ID, &KVChannelRight::GroupChannelID,
                             kChannelFlags);
}

bool KVChannelRightTable::saveRights(SqlConnection &conn, const KVUser *user,
                                     const QList<KVChannelRight *> &rights)
{
    // The lambda's result tells inTransaction whether the rows were saved; saveRightsRows opens no
    // transaction itself.
    return KVRightRows::inTransaction(
        conn, [&] { return saveRightsRows(conn, user, rights); }, "channel rights save");
}

bool KVChannelRightTable::saveRightsRows(SqlConnection &conn, const KVUser *user,
                                         const QList<KVChannelRight *> &rights)
{
    return KVRightRows::saveEach(conn, channelRightTable(), user->ID, rights,
                                 &KVChannelRight::GroupChannelID, kChannelFlags);
}
