/*
 * Presents the logged-in user and the accounts below it as a table, and carries out logins and
 * account changes. Rows are read through KVUserTable in reload; later changes go to the database,
 * and the list keeps only what was stored there. Logins by password and by token both end in
 * loginAs, which settles whether the user may be switched, empties the list, hands the new user to
 * Model_ServiceLocator and reloads. While m_currentListed is true, row 0 is borrowed from that
 * registry and must not be freed here; the other rows belong to the model.
 */
#include "KVUsersModel.h"
#include "NameRules.h"

#include "VexaLog.h"

#include "Dialog_Base.h"
#include "KVPasswordHash.h"
#include "KVRegistryNotices.h"
#include "KVUser.h"
#include "KVUserTable.h"
#include "KVUserSwitch.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "SqlConnection.h"
#include "Widget_ConfirmBox.h"

#include <QBrush>
#include <QDebug>
#include <QRandomGenerator>

#include <memory>

namespace {
// Number of the text that reload shows, its placeholder filled with the database's error.
constexpr int kAccountsNotReadText = 4651;
}

KVUsersModel::KVUsersModel(QObject *parent)
    : KvTableModel(parent)
{
    {
        // A password an older version kept as typed is replaced by its digest once the accounts
        // are first read, as device passwords are sealed, not only at that user's next login.
        SqlConnection conn;
        // A failure is only logged: the accounts are loaded all the same, and passwords still kept
        // as typed are tried again when the next model is built.
        const int hashed = KVUserTable::hashClearPasswords(conn);
        if (hashed < 0)
            qCWarning(lcModel) << "user passwords kept as typed could not all be replaced";
        else if (hashed > 0)
            qCInfo(lcModel) << hashed << "user passwords kept as typed replaced by digests";
    }
    reload();
}

KVUsersModel::~KVUsersModel()
{
    clearRows();
}

// Sends no model signals, so with views attached the caller must bracket it in a model reset, as
// reload and loginAs do.
void KVUsersModel::clearRows()
{
    // Row 0 is the registry's user, which may already be gone; every other row was loaded or
    // adopted here.
    for (int i = m_currentListed ? 1 : 0; i < m_rows.size(); ++i)
        delete m_rows.at(i);
    m_rows.clear();
    m_currentListed = false;
}

void KVUsersModel::reload()
{
    beginResetModel();
    clearRows();
    // With nobody logged in, the table has its titles but no rows.
    if (KVUser *current = Model_ServiceLocator::getCurrentUser()) {
        m_rows.append(current);
        m_currentListed = true;
        SqlConnection conn;
        SqlRead<QList<KVUser *>> children = KVUserTable::getChildUsers(conn, current);
        if (!children.ok()) {
            qCWarning(lcModel) << "the accounts could not be read:" << children.error();
            // The operator is told, but the method goes on: row 0 is already in place, and the
            // reset begun above has to be closed by endResetModel.
            KVRegistryNotices::showText(getText(kAccountsNotReadText).arg(children.error()));
        }
        for (KVUser *child : children.take()) {
            child->setParent(this);
            m_rows.append(child);
        }
    }
    // The size of this list is also the column count: three titles for the three columns that
    // data() answers.
    m_titles = QStringList{getText(544), getText(545), getText(546)};
    endResetModel();
}

int KVUsersModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int KVUsersModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_titles.size());
}

QModelIndex KVUsersModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || row >= m_rows.size() || column < 0
        || column >= m_titles.size())
        return QModelIndex();
    return createIndex(row, column, m_rows.at(row));
}

QVariant KVUsersModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    if (role == Qt::BackgroundRole) {
        if (index.row() == hoverRow())
            return QBrush(hoverColor());
        return QVariant();
    }
    if (role != Qt::DisplayRole)
        return QVariant();
    const KVUser *user = userAt(index.row());
    if (!user)
        return QVariant();
    switch (index.column()) {
    case ColumnNumber:
        // Numbers shown to the operator start at 1, so row 0 reads "1".
        return QString::number(index.row() + 1);
    case ColumnName:
        return user->Name;
    case ColumnType:
        return user->typeName();
    default:
        return QVariant();
    }
}

QVariant KVUsersModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    Q_UNUSED(orientation)
    if (role == Qt::DisplayRole && section >= 0 && section < 3 && section < m_titles.size())
        return m_titles.at(section);
    return QVariant();
}

KVUser *KVUsersModel::userAt(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return nullptr;
    // Compares addresses only and does not follow the old pointer, which may already be freed.
    // users() and rowOfId go through here, so they leave out a stale row 0 as well.
    if (row == 0 && m_currentListed && m_rows.at(0) != Model_ServiceLocator::getCurrentUser())
        return nullptr; // replaced behind the model's back; the next reload lists the new one
    return static_cast<KVUser *>(m_rows.at(row));
}

// Gives a fresh object read from the database, not a row of this model; the caller has to free it.
KVUser *KVUsersModel::superUser() const
{
    return readSuperUser().take();
}

SqlRead<KVUser *> KVUsersModel::readSuperUser() const
{
    SqlConnection conn;
    return KVUserTable::getSuperUser(conn);
}

// Takes over a non-null user whatever the outcome: adopted on success, deleted on failure, so the
// pointer must not be used after a result other than 0. The result is -2 for a null user or a name
// already taken, and -3 when a statement failed.
int KVUsersModel::addUser(KVUser *user)
{
    if (!user)
        return -2;
    int result = 0;
    {
        SqlConnection conn;
        result = KVUserTable::addUser(conn, user);
    }
    if (result != KVUserTable::Added) {
        user->setParent(nullptr);
        delete user;
        return result == KVUserTable::NameTaken ? -2 : -3;
    }
    if (user->Type != KVUser::SuperUser)
        KVUserSwitch::logUserAdded();
    user->setParent(this);
    // The new row goes to the end of the list; the next reload puts it in its depth-first place.
    const int row = int(m_rows.size());
    beginInsertRows(QModelIndex(), row, row);
    m_rows.append(user);
    endInsertRows();
    return 0;
}

int KVUsersModel::modifyUser(const KVUser *user)
{
    if (!user)
        return -1;
    const int row = rowOfId(user->ID);
    if (row < 0)
        return -1;
    // Not null: rowOfId passes over the rows that userAt refuses.
    KVUser *listed = userAt(row);
    KVUser previous;
    // Kept to undo the edit. The listed object is changed in place before the write, so pointers
    // to it stay valid, and updateUser leaves the stored form of the password in it.
    previous.copyFrom(listed);
    listed->copyFrom(user);
    bool stored = false;
    int matched = 0;
    {
        SqlConnection conn;
        stored = KVUserTable::updateUser(conn, listed, &matched);
    }
    // A write that failed or found no row (name, type or parent no longer match) changed
    // nothing: the listed user keeps what the database holds.
    if (!stored || matched == 0) {
        qCDebug(lcModel) << "KVUsersModel: user" << listed->ID << "was not modified";
        listed->copyFrom(&previous);
        return -2;
    }
    KVUserSwitch::logUserModified();
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    return 0;
}

// Extends the caller's list with the descendants it finds. Afterwards that list still holds the
// pointers of the users freed here, so they must not be followed.
int KVUsersModel::deleteUsers(QList<KVUser *> &users)
{
    const QList<KVUser *> listed = this->users();
    // Pull in the descendants the model holds, so a deleted user leaves no orphan rows.
    for (int i = 0; i < users.size(); ++i) {
        // The list grows while it is walked, which is how deeper levels are reached: with 3 below
        // 2 and 4 below 3, deleting 2 appends 3 at i = 0 and 4 at i = 1. The contains test keeps a
        // parent cycle from adding a user twice.
        const qint64 id = users.at(i)->ID;
        for (KVUser *candidate : listed) {
            if (candidate->ParentUserID == id && candidate->ID != id
                && !users.contains(candidate))
                users.append(candidate);
        }
    }

    int result = 0;
    for (KVUser *user : std::as_const(users)) {
        // Looked up anew for each user, because every removal shifts the rows behind it. A pointer
        // the model did not list ends the run with -1, and the users deleted before it stay
        // deleted.
        const int row = listed.contains(user) ? int(m_rows.indexOf(user)) : -1;
        if (row < 0)
            return -1;
        bool deleted = false;
        {
            SqlConnection conn;
            deleted = KVUserTable::deleteUser(conn, user);
        }
        if (!deleted) {
            // One failed statement does not stop the others; -2 says that at least one user is
            // still stored and listed.
            result = -2;
            continue;
        }
        const bool isCurrent = row == 0 && m_currentListed;
        beginRemoveRows(QModelIndex(), row, row);
        m_rows.removeAt(row);
        // Cleared before endRemoveRows, because the row that moves up to 0 is one the model owns:
        // with the flag still set, userAt would refuse it and clearRows would not free it.
        if (isCurrent)
            m_currentListed = false;
        endRemoveRows();
        // The registry's user is the registry's to free.
        if (!isCurrent) {
            user->setParent(nullptr);
            delete user;
        }
    }
    return result;
}

int KVUsersModel::rowOfId(qint64 id) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        const KVUser *user = userAt(i);
        if (user && user->ID == id)
            return i;
    }
    return -1;
}

// Sees only the accounts listed here; KVUserTable::addUser compares with every stored name before
// it inserts.
bool KVUsersModel::containsName(const QString &name) const
{
    const QList<KVUser *> listed = users();
    for (const KVUser *user : listed) {
        if (NameRules::sameName(user->Name, name))
            return true;
    }
    return false;
}

bool KVUsersModel::nameTakenByOther(const KVUser *user) const
{
    if (!user)
        return false;
    const QList<KVUser *> listed = users();
    for (const KVUser *other : listed) {
        if (other->ID != user->ID && NameRules::sameName(other->Name, user->Name))
            return true;
    }
    return false;
}

QStringList KVUsersModel::userNames() const
{
    QStringList out;
    const QList<KVUser *> listed = users();
    for (const KVUser *user : listed)
        out << user->Name;
    return out;
}

QList<KVUser *> KVUsersModel::users() const
{
    QList<KVUser *> out;
    for (int i = 0; i < m_rows.size(); ++i) {
        if (KVUser *user = userAt(i))
            out << user;
    }
    return out;
}

bool KVUsersModel::login(const QString &name, const QString &password)
{
    KVUser *user = KVUser::authenticate(name, password);
    if (!user) {
        // Attempts stay unlimited (each costs a slow digest); the log shows who was tried.
        KVUserSwitch::logFailedLogin(name);
        return false;
    }
    return loginAs(user);
}

bool KVUsersModel::loginByName(const QString &name, const QString &token)
{
    return loginByToken(name, token) == TokenLogin::LoggedIn;
}

// NotRead is kept apart from Refused so that a database that cannot be read does not pass for a
// wrong token. `error` and `failure` are written only for NotRead, and either may be null.
KVUsersModel::TokenLogin KVUsersModel::loginByToken(const QString &name, const QString &token,
                                                    QString *error, SqlFailure *failure)
{
    if (name.isEmpty() || token.isEmpty())
        return TokenLogin::Refused;
    const auto notRead = [error, failure](const QString &why,
                                          SqlFailure kind = SqlFailure::Store) {
        if (error)
            *error = why;
        if (failure)
            *failure = kind;
        return TokenLogin::NotRead;
    };
    {
        SqlConnection conn;
        SqlRead<KVUser *> read = KVUserTable::readUserByName(conn, name);
        // Taken into a unique_ptr before the checks, so this copy is freed on each way out; it
        // serves only to find the ID.
        std::unique_ptr<KVUser> stored(read.take());
        if (!read.ok())
            return notRead(read.error(), read.failure());
        if (!stored)
            return TokenLogin::Refused;
        const SqlRead<QString> digest = KVUserTable::readAutoLoginTokenDigest(conn, stored->ID);
        if (!digest.ok())
            return notRead(digest.error(), digest.failure());
        // Only a digest counts: a token written into the row by hand is not one.
        if (!KVPasswordHash::isHashed(digest.value())
            || !KVPasswordHash::verify(token, digest.value())) {
            KVUserSwitch::logFailedLogin(name);
            return TokenLogin::Refused;
        }
    }
    // The token has been accepted, and the account is now read afresh as the object loginAs will
    // pass on. A null here comes after the row was found a moment ago, so it is reported as
    // NotRead and not as a refusal.
    KVUser *user = KVUser::authenticateStored(name);
    if (!user)
        return notRead(QStringLiteral("the account could not be read again"));
    return loginAs(user) ? TokenLogin::LoggedIn : TokenLogin::Refused;
}

QString KVUsersModel::issueAutoLoginToken(const KVUser *user)
{
    // A user that was not stored yet has no row to hold a digest.
    if (!user || user->ID <= 0)
        return {};
    // Four 32-bit words from the system's generator make 16 bytes, written as 32 hex digits.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    const QString token = QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex());
    SqlConnection conn;
    // The old tokens go first, so at most one is stored afterwards; if the second statement then
    // fails, none is left and the empty result says so. Only the digest is kept, so the text
    // returned below cannot be fetched again later.
    if (!KVUserTable::clearAutoLoginTokens(conn)
        || !KVUserTable::setAutoLoginTokenDigest(conn, user->ID, KVPasswordHash::hash(token)))
        return {};
    return token;
}

void KVUsersModel::revokeAutoLoginTokens()
{
    SqlConnection conn;
    KVUserTable::clearAutoLoginTokens(conn);
}

bool KVUsersModel::changeCurrentPassword(const QString &password)
{
    KVUser *current = Model_ServiceLocator::getCurrentUser();
    if (!current || password.isEmpty())
        return false;
    KVUser changed;
    changed.copyFrom(current);
    changed.Password = password;
    // The current user may be absent from the list, for instance when it was replaced since the
    // last reload. The row is then written directly, and exactly one must match.
    if (rowOfId(changed.ID) < 0) {
        SqlConnection conn;
        int matched = 0;
        if (!KVUserTable::updateUser(conn, &changed, &matched) || matched != 1)
            return false;
        // updateUser has put the stored form into `changed`, so the live object receives that and
        // not the typed text.
        current->Password = changed.Password;
        return true;
    }
    if (modifyUser(&changed) != 0)
        return false;
    // Row 0 is the current user's own object, so modifyUser has already updated it; the new
    // password is confirmed on what it now holds.
    return KVPasswordHash::isHashed(current->Password)
        && KVPasswordHash::verify(password, current->Password);
}

bool KVUsersModel::hasDefaultPassword(const KVUser *user, const QString &builtInPassword)
{
    if (!user)
        return false;
    // An account without a password can be stored as an empty value or as the digest of an empty
    // one; both count as default.
    if (user->Password.isEmpty() || KVPasswordHash::verify(QString(), user->Password))
        return true;
    return !builtInPassword.isEmpty() && KVPasswordHash::verify(builtInPassword, user->Password);
}

bool KVUsersModel::askSwitch()
{
    // A confirmer that has been set answers in place of the dialog.
    if (m_switchConfirmer)
        return m_switchConfirmer();
    Dialog_Base dialog(new Widget_ConfirmBox(getText(543)), getText(1630));
    dialog.raise();
    dialog.activateWindow();
    return dialog.exec() == ResultConfirmed;
}

// Takes over the user: it is freed when the switch is declined or the same user logs in again, and
// otherwise handed to the registry.
bool KVUsersModel::loginAs(KVUser *user)
{
    if (!user)
        return false;
    KVUser *current = Model_ServiceLocator::getCurrentUser();
    if (current && current->Name == user->Name) {
        // The same user again (an unlock): only its stored counters changed.
        delete user;
        emit curUserChangeSingal();
        return true;
    }
    if (current) {
        const QList<KVGroup *> busy = KVUserSwitch::groupsInUse();
        // The question comes up only if a channel is on screen. Declining leaves the session as it
        // was, since nothing has been logged, announced or closed yet.
        if (!busy.isEmpty() && !askSwitch()) {
            delete user;
            return false;
        }
        KVUserSwitch::logLogout();
        // Sent while the old user is still registered and its channels are still open, so
        // receivers can reach both.
        emit curUserAboutToChange();
        KVUserSwitch::closeGroups(busy);
    }
    // Row 0 points at the user about to be replaced: reset before the registry deletes it.
    beginResetModel();
    clearRows();
    endResetModel();
    Model_ServiceLocator::setCurrentUser(user);
    // Has to follow setCurrentUser, because reload takes row 0 and the accounts below it from the
    // registry's user. The signal comes last, so that its receivers find the new list in place.
    reload();
    emit curUserChangeSingal();
    return true;
}
