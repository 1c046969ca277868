#pragma once

#include <QList>
#include <QString>

class KVGroup;

// What a login or a change of accounts needs from the rest of the model: the groups whose
// channels are on screen, closing them, and the log rows of account changes.
class KVUserSwitch
{
public:
    // Top-level groups of the group tree with a channel in live view or playback.
    static QList<KVGroup *> groupsInUse();
    // Closes every live view and playback of the channels of those groups.
    static void closeGroups(const QList<KVGroup *> &groups);

    static void logLogin();
    static void logLogout();
    // A refused login: the row names the account tried and, when it exists, belongs to it.
    static void logFailedLogin(const QString &name);
    static void logUserAdded();
    static void logUserModified();
};
