/*
 * Turns the user types, the one- or two-level setting and the typed input into plain values the
 * editor can act on: text ids, a user type, a lock flag or a refusal. The functions keep no state,
 * but the item order of typeItemTexts() and the index tests of typeForNewAccount() form one
 * contract and must change together.
 */
#include "KVAccountRules.h"

#include "KVUser.h"
#include "NameRules.h"

#include <QString>

QList<int> KVAccountRules::typeItemTexts(bool addMode, int currentUserType, int accountType,
                                         bool twoLevels)
{
    if (addMode) {
        if (currentUserType == KVUser::SuperUser)
            return twoLevels ? QList<int>{778} : QList<int>{803, 790};
        if (currentUserType == KVUser::Administrator && !twoLevels)
            return {790};
        // An empty list means that this user may not create accounts here.
        return {};
    }
    switch (accountType) {
    case KVUser::SuperUser:
        return {twoLevels ? 804 : 780};
    case KVUser::Administrator:
        return {twoLevels ? 778 : 803};
    case KVUser::Operator:
        return {twoLevels ? 778 : 790};
    default:
        return {};
    }
}

int KVAccountRules::typeForNewAccount(bool twoLevels, int comboIndex, int currentUserType)
{
    if (twoLevels)
        return comboIndex == 0 ? KVUser::Operator : -1;
    // Index 0 depends on who is asking: a super user's list starts with the administrator item, an
    // administrator's holds the operator item alone.
    if (comboIndex == 0)
        return currentUserType == KVUser::SuperUser ? KVUser::Administrator : KVUser::Operator;
    if (comboIndex == 1)
        return KVUser::Operator;
    return -1;
}

bool KVAccountRules::isReadOnly(qint64 accountId, int accountType, qint64 currentUserId,
                                int currentUserType, bool twoLevels)
{
    if (accountId == currentUserId)
        return true;
    // With two levels, only a super user edits accounts below super user; with one level, only the
    // own account is locked.
    return twoLevels && accountType != KVUser::SuperUser && currentUserType != KVUser::SuperUser;
}

KVAccountRules::Refusal KVAccountRules::checkInput(bool checkName, const QString &name,
                                                   bool checkPassword, const QString &password,
                                                   const QString &confirm)
{
    if (checkName && name.isEmpty())
        return {773, NameField, NameField};
    if (!checkPassword)
        return {};
    if (password.isEmpty())
        return {788, PasswordField, PasswordField};
    // Characters as the operator sees them: three emoji are three, not six.
    if (NameRules::characters(password) < MinPasswordLength)
        return {787, PasswordField, PasswordField};
    // The tip marks the confirmation, but the focus returns to the password.
    if (password != confirm)
        return {794, PasswordField, ConfirmField};
    return {};
}
