#pragma once

#include "SqlRead.h"

#include "KvTableModel.h"

#include <QList>
#include <QStringList>
#include <functional>

class KVUser;

// The accounts the logged-in user manages: row 0 is that user (the registry's object), then its
// descendants in depth-first pre-order. Also performs the login and the switch of user.
class KVUsersModel : public KvTableModel
{
    Q_OBJECT
public:
    enum { ColumnNumber = 0, ColumnName = 1, ColumnType = 2 };

    explicit KVUsersModel(QObject *parent = nullptr);
    ~KVUsersModel() override;

    void reload();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex index(int row, int column,
                      const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // The stored super user (new object, caller owns it), or null when there is none or the
    // read failed; readSuperUser() tells the two apart.
    KVUser *superUser() const;
    SqlRead<KVUser *> readSuperUser() const;

    // 0 stored (the model owns the user); else the object is destroyed: -2 a stored account
    // has a name the operator cannot tell from its name (listed here or not), -3 the database
    // did not store it.
    int addUser(KVUser *user);
    // 0 stored, -1 no such user in the model, -2 the database write failed or found no row.
    int modifyUser(const KVUser *user);
    // Extends the list with the listed users' descendants and destroys every user it deletes.
    // 0 all deleted, -1 a user is not in the model (stops there), -2 a delete failed.
    int deleteUsers(QList<KVUser *> &users);

    // Names the operator cannot tell apart are one (NameRules::sameName): " root" and
    // "ro\u200Bot" are taken where "root" is.
    bool containsName(const QString &name) const;
    bool nameTakenByOther(const KVUser *user) const;
    QStringList userNames() const;
    QList<KVUser *> users() const;
    KVUser *userAt(int row) const;

    // A refused login leaves a system-log row naming the account tried (never the password).
    bool login(const QString &name, const QString &password);
    // The automatic login: the stored account whose automatic-login token matches the one
    // kept in the settings. Without a matching token nobody is logged in.
    bool loginByName(const QString &name, const QString &token);
    // The same, telling a database that could not be read (NotRead, with its message in
    // `error` and its kind in `failure`: another program's hold, a drive that refuses) from a
    // token that does not match (Refused).
    enum class TokenLogin { LoggedIn, Refused, NotRead };
    TokenLogin loginByToken(const QString &name, const QString &token, QString *error = nullptr,
                            SqlFailure *failure = nullptr);

    // Gives the user a fresh automatic-login token (128 random bits from the system's
    // generator) and keeps only its salted digest in the user's row; every other token is
    // withdrawn. Returns the token for the settings, empty on failure.
    QString issueAutoLoginToken(const KVUser *user);
    void revokeAutoLoginTokens();

    // Replaces the logged-in user's password (stored as a digest); false when it was not
    // stored.
    bool changeCurrentPassword(const QString &password);
    // True while the user's stored password is empty or the installation's built-in one: such
    // an account must get a password of its own before it is used.
    static bool hasDefaultPassword(const KVUser *user, const QString &builtInPassword);

    // The question asked before a switch of user closes running views; returns true for Yes.
    // Tests replace it; the default shows the confirmation box.
    using SwitchConfirmer = std::function<bool()>;
    void setSwitchConfirmer(const SwitchConfirmer &confirmer) { m_switchConfirmer = confirmer; }

signals:
    // A switch to another user was accepted: the old user's views are about to close. What
    // they showed can be kept now and opened again, within the new user's rights, once
    // curUserChangeSingal tells the new user is in.
    void curUserAboutToChange();
    void curUserChangeSingal();

private:
    int rowOfId(qint64 id) const;
    bool loginAs(KVUser *user);
    bool askSwitch();
    void clearRows();

    SwitchConfirmer m_switchConfirmer;
    // Whether row 0 is the registry's logged-in user (not owned by the model).
    bool m_currentListed = false;
};
