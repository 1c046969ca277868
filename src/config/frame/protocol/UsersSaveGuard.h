#pragma once

#include <QString>

// The password checks made before the device's Users page is saved, without widgets: what
// the operator typed and what the frame knows of the device in, the refusal (or none) out.
namespace UsersSaveGuard {

struct Inputs
{
    int deviceType = 0;          // 0 DVR, 3 NVR (6 counts as 0)
    int modelByte = 0;
    bool stellwick = false;
    bool havisk = false;
    bool qzarn = false;
    bool generic = false;
    QString mainAccount;         // the device's built-in main account
    QString recordUser;          // the frame's device record: who logged in, with what
    QString recordPassword;
    QString userNameField;
    int passwordSwitch = 0;      // 1 = password in use
    int filledSwitch = 0;        // the switch as the page was filled
    int firstRecordPasswordByte = 0;
    QString newPassword;
    QString confirmation;
    QString oldPassword;
    // The operator changed the new password, its confirmation or the switch: the password
    // rules check only a password the operator gives, never one the device holds (a device's
    // password of DEL bytes must not refuse the save of a name).
    bool passwordEdited = true;
};

enum class Field { None, NewPassword, Confirmation, OldPassword };

struct Outcome
{
    bool cancel = false;          // true: the save does not happen
    int message = 0;              // the text id the operator is asked about (0: no question)
    Field focus = Field::None;    // on Yes
    bool clearPasswords = false;  // on Cancel: new password and confirmation emptied
    bool switchOff = false;       // on Cancel: the password switch to entry 0
    // When the save goes on without the final checks: both fields are emptied and the new
    // password field takes the focus.
    bool clearOnProceed = false;
};

int requiredLength(const Inputs &in);
bool strictMode(const Inputs &in);
Outcome decide(const Inputs &in);

} // namespace UsersSaveGuard
