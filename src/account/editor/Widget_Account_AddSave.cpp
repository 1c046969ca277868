// The account editor's save: the input checked, then the account and every right it holds
// written in one transaction.
#include "NameRules.h"
#include "ValueInput.h"
#include "Widget_Account_Add.h"

#include "ChannelRightRecord.h"
#include "DeviceRightRecord.h"
#include "FieldHint.h"
#include "KVAccountRules.h"
#include "KVChannelRight.h"
#include "KVChannelRightTable.h"
#include "KVDevice.h"
#include "KVDeviceRight.h"
#include "KVDeviceRightTable.h"
#include "KVGroupChannel.h"
#include "KVRegistryNotices.h"
#include "KVUser.h"
#include "KVUserBaseRight.h"
#include "KVUserRightTable.h"
#include "KVUsersModel.h"
#include "KvComboBox.h"
#include "KvRightListWidget.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "SqlConnection.h"

#include <QLineEdit>
#include <QListWidget>

namespace {
// The text of our own failure toast.
const int kSaveFailedText = 2900;
}

void Widget_Account_Add::refuse(int textId, QWidget *focus, QWidget *tip)
{
    refuseWith(getText(textId), focus, tip);
}

// The focus and the tip may go to different fields: a refusal about the confirmation puts the
// cursor in the password field but shows the words at the confirmation. Text and widget are
// remembered as the last tip.
void Widget_Account_Add::refuseWith(const QString &words, QWidget *focus, QWidget *tip)
{
    focus->setFocus(Qt::OtherFocusReason);
    m_lastTip = words;
    m_pLastTipWidget = tip;
    FieldHint::show(tip, m_lastTip);
}

// A failed write belongs to no input field, so it is told in a toast and not as a field hint.
void Widget_Account_Add::saveFailed()
{
    KVRegistryNotices::showTextId(kSaveFailedText);
}

// Stamps the account and channel ids into the edited rights and returns pointers to those same
// objects, not copies. The records must outlive the list, and although the method is const it
// changes what they point to.
QList<KVChannelRight *> Widget_Account_Add::channelRightsFor(qint64 userId) const
{
    QList<KVChannelRight *> out;
    out.reserve(m_channelRecords.size());
    for (QTreeWidgetItem *item : m_channelItems) {
        ChannelRightRecord *record = channelRecord(item);
        record->edited->UserID = userId;
        record->edited->GroupChannelID = record->channel->ID;
        // A limit whose UserID is -1 keeps its channel out of the rows to save, although the
        // edited right was stamped above.
        if (record->limit->UserID != -1)
            out << record->edited;
    }
    return out;
}

// Works as channelRightsFor does, with the device's id: the pointers still belong to the records,
// and a limit with UserID -1 is left out.
QList<KVDeviceRight *> Widget_Account_Add::deviceRightsFor(qint64 userId) const
{
    QList<KVDeviceRight *> out;
    out.reserve(m_deviceRecords.size());
    for (QListWidgetItem *item : m_deviceItems) {
        DeviceRightRecord *record = deviceRecord(item);
        record->edited->UserID = userId;
        record->edited->DeviceID = record->device->ID;
        if (record->limit->UserID != -1)
            out << record->edited;
    }
    return out;
}

// Expects the target's ID to be final, since it is stamped into the right rows before the
// transaction opens. The optional step given as before runs inside the transaction, ahead of the
// rights. False means that opening, a write or the commit failed.
bool Widget_Account_Add::writeRights(const KVUser *target, const std::function<bool()> &before)
{
    if (m_twoLevels) {
        // With two levels these two rights are never stored as granted, whatever the edited rights
        // held until now.
        m_baseRights.edited->DeviceOP = false;
        m_baseRights.edited->GroupOP = false;
    }
    const QList<KVChannelRight *> channels = channelRightsFor(target->ID);
    const QList<KVDeviceRight *> devices = deviceRightsFor(target->ID);
    // One transaction: the account, its function rights and its right rows land together or
    // not at all.
    SqlConnection conn;
    if (!conn.beginTransaction())
        return false;
    // The chain stops at the first step that fails, so later tables are not touched before the
    // rollback. An empty before counts as done.
    const bool ok = (!before || before())
        && KVUserRightTable::saveRightsRows(conn, target, m_baseRights.edited)
        && KVChannelRightTable::saveRightsRows(conn, target, channels)
        && KVDeviceRightTable::saveRightsRows(conn, target, devices);
    if (!ok) {
        conn.rollback();
        return false;
    }
    return conn.commit();
}

void Widget_Account_Add::save()
{
    if (m_pUser)
        saveExisting();
    else
        saveNew();
}

// Checks run from the input to the name's rules to a name already listed, and the first refusal
// ends the save with nothing written. The edited rights and the database are touched only after
// all of them pass.
void Widget_Account_Add::saveNew()
{
    // The name as it is stored and shown: what the operator sees is what he logs in with.
    const QString name = NameRules::stored(m_pEdtUserName->text());
    const KVAccountRules::Refusal refusal = KVAccountRules::checkInput(
        true, name, true, m_pEdtPassword->text(), m_pEdtConfirm->text());
    if (!refusal.passes()) {
        QWidget *focus = refusal.focus == KVAccountRules::NameField ? m_pEdtUserName
                                                                    : m_pEdtPassword;
        QWidget *tip = refusal.tip == KVAccountRules::NameField      ? m_pEdtUserName
                       : refusal.tip == KVAccountRules::ConfirmField ? m_pEdtConfirm
                                                                     : m_pEdtPassword;
        refuse(refusal.textId, focus, tip);
        return;
    }
    if (const int bad = NameRules::refusal(name, NameRules::AccountNameLimit)) {
        refuseWith(ValueInput::nameReason(bad, NameRules::AccountNameLimit), m_pEdtUserName,
                   m_pEdtUserName);
        return;
    }
    if (!m_pUsers || m_pUsers->containsName(name)) {
        refuse(772, m_pEdtUserName, m_pEdtUserName);
        return;
    }
    const KVUser *current = Model_ServiceLocator::getCurrentUser();
    const int type = KVAccountRules::typeForNewAccount(
        m_twoLevels, m_pCbUserType->currentIndex(),
        current ? int(current->Type) : int(KVUser::Operator));
    // A negative type means no account may be created from this choice. Rights that could not be
    // read must not be saved either, as the boxes would not show what is really held.
    if (type < 0 || !current || m_rightsReadFailed)
        return;
    // The current row's ticks exist only in the view until the row is left, so they are collected
    // here. Otherwise the last row worked on would be missing from the save.
    if (QListWidgetItem *row = m_pListPrivilege->currentItem())
        commitRow(row);

    auto *user = new KVUser;
    user->Name = name;
    user->Password = m_pEdtPassword->text();
    user->Type = quint8(type);
    user->ParentUserID = current->ID;
    // From this call on the object is the model's concern; after a non-zero result it must not be
    // used again.
    if (const int added = m_pUsers->addUser(user); added != 0) {
        // The model has destroyed the object. A name taken by an account this operator does
        // not see is said at the name; a database that did not store it, as that.
        if (added == -2)
            refuse(772, m_pEdtUserName, m_pEdtUserName);
        else
            saveFailed();
        return;
    }
    // The account was added before this transaction began, so a rollback does not remove it. It is
    // deleted by hand, or an account without its rights would remain.
    if (!writeRights(user, {})) {
        QList<KVUser *> added{user};
        m_pUsers->deleteUsers(added);
        saveFailed();
        return;
    }
    emit doneRequest(ResultConfirmed, nullptr);
}

void Widget_Account_Add::saveExisting()
{
    const QString password = m_pEdtPassword->text();
    const QString confirm = m_pEdtConfirm->text();
    // Either field counts as typing: a confirmation alone still goes through the check. With both
    // empty the account keeps its password.
    const bool typed = !password.isEmpty() || !confirm.isEmpty();
    const KVAccountRules::Refusal refusal =
        KVAccountRules::checkInput(false, QString(), typed, password, confirm);
    if (!refusal.passes()) {
        refuse(refusal.textId, m_pEdtPassword,
               refusal.tip == KVAccountRules::ConfirmField ? m_pEdtConfirm : m_pEdtPassword);
        return;
    }
    // The changes go into a copy, so a refusal or an early return leaves the listed account as it
    // was.
    KVUser edited;
    edited.copyFrom(m_pUser);
    if (typed)
        edited.Password = password;

    // A read-only editor saves the account alone: no row is committed and no right is written.
    if (m_bReadOnly) {
        if (m_pUsers && m_pUsers->nameTakenByOther(&edited)) {
            refuse(772, m_pEdtUserName, m_pEdtUserName);
            return;
        }
        if (!m_pUsers || m_pUsers->modifyUser(&edited) != 0) {
            saveFailed();
            return;
        }
        emit doneRequest(ResultConfirmed, nullptr);
        return;
    }

    if (m_rightsReadFailed || !m_pUsers)
        return;
    if (QListWidgetItem *row = m_pListPrivilege->currentItem())
        commitRow(row);
    // Taken before modifyUser runs, which may already have changed the listed account when a later
    // rights write fails. The copy is what it is put back to.
    KVUser stored;
    stored.copyFrom(m_pUser);
    // modifyUser is handed over as the first step so that it falls inside the same transaction as
    // the rights; its 0 means success.
    const bool ok =
        writeRights(&edited, [&] { return m_pUsers->modifyUser(&edited) == 0; });
    if (!ok) {
        // The transaction was rolled back: the listed account holds what the database holds.
        m_pUser->copyFrom(&stored);
        saveFailed();
        return;
    }
    emit doneRequest(ResultConfirmed, nullptr);
}
