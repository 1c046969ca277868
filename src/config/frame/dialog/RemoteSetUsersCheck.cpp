/*
 * Gathers the edition flags, the record's account and the page's fields into one input for
 * UsersSaveGuard::decide(), then carries out its verdict on the page. A cancelled Save stays
 * cancelled whichever way the question is answered; the answer only chooses between going back to
 * a field and giving up the entry.
 */
#include "RemoteSetUsersCheck.h"

#include "KVConfig.h"
#include "LanguageTable.h"
#include "PageInterfaces.h"
#include "PageQuestion.h"
#include "RemoteDeviceInfo.h"
#include "UsersSaveGuard.h"

#include <QComboBox>
#include <QLineEdit>

// The users page, the status string and the frame's record and config are used untested, so the
// caller must pass all four.
bool RemoteSetUsersCheck::cancels(UsersPageHooks *users, const Frame &frame, QString *status)
{
    const KVConfig *config = frame.config;
    UsersSaveGuard::Inputs in;
    in.deviceType = frame.deviceType;
    in.modelByte = frame.record->facts().modelByte;
    in.stellwick = config->isStellwick();
    in.havisk = config->isHavisk();
    in.qzarn = config->isQzarn();
    in.generic = config->isGeneric();
    in.mainAccount = users->mainAccountName();
    in.recordUser = frame.record->userName;
    in.recordPassword = frame.record->password;
    in.userNameField = users->userNameField()->text();
    in.passwordSwitch = users->passwordSwitch()->currentIndex();
    in.filledSwitch = users->filledPasswordSwitch();
    in.firstRecordPasswordByte = users->firstRecordPasswordByte();
    in.newPassword = users->newPasswordField()->text();
    in.confirmation = users->confirmationField()->text();
    in.oldPassword = users->oldPasswordField()->text();
    in.passwordEdited = users->passwordEdited();
    const UsersSaveGuard::Outcome outcome = UsersSaveGuard::decide(in);
    status->clear();
    if (!outcome.cancel) {
        // The Save goes on after this, so the page's own write finds both new password fields
        // empty.
        if (outcome.clearOnProceed) {
            users->newPasswordField()->clear();
            users->confirmationField()->clear();
            users->newPasswordField()->setFocus();
        }
        return false;
    }
    // Answer 0 keeps what was typed and puts the cursor in the field concerned. With another
    // answer the status stays empty, as cleared above.
    if (PageQuestion::ask(1631, getText(outcome.message), frame.asker) == 0) {
        QLineEdit *field = outcome.focus == UsersSaveGuard::Field::OldPassword
            ? users->oldPasswordField()
            : outcome.focus == UsersSaveGuard::Field::Confirmation ? users->confirmationField()
                                                                   : users->newPasswordField();
        field->setFocus();
        // The rule's own message: text 794 speaks of mismatched passwords only.
        *status = getText(outcome.message);
    } else {
        if (outcome.clearPasswords) {
            users->confirmationField()->clear();
            users->newPasswordField()->clear();
        }
        if (outcome.switchOff)
            users->passwordSwitch()->setCurrentIndex(0);
    }
    return true;
}
