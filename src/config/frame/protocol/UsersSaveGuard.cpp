/*
 * Decides whether a Users page save may go on by running the password checks in a fixed order,
 * where the first one that fails gives the refusal. The length rules come from requiredLength()
 * and strictMode(), and the result depends on the inputs alone.
 */
#include "UsersSaveGuard.h"

namespace UsersSaveGuard {

namespace {

Outcome refuse(int message, Field focus, bool clearPasswords)
{
    Outcome o;
    o.cancel = true;
    o.message = message;
    o.focus = focus;
    o.clearPasswords = clearPasswords;
    o.switchOff = true;
    return o;
}

bool hasWordCharacter(const QString &text)
{
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9')
            || u == '_')
            return true;
    }
    return false;
}

} // namespace

int requiredLength(const Inputs &in)
{
    if (in.deviceType == 3 && in.generic)
        return 8;
    return in.modelByte == 2 || in.havisk ? 8 : 6;
}

bool strictMode(const Inputs &in)
{
    return in.stellwick || (in.deviceType == 3 && in.generic);
}

Outcome decide(const Inputs &in)
{
    const int required = requiredLength(in);
    const bool strict = strictMode(in);
    const bool on = in.passwordSwitch == 1;
    const bool nvr = in.deviceType == 3;
    const int length = in.newPassword.size();
    const int lengthMessage = required == 6 ? 653 : 1794;
    const bool edited = in.passwordEdited;

    // Here the length must match exactly: with 6 required, a password of seven characters is
    // refused with text 653.
    if (edited && in.deviceType == 0 && on && length != required && !in.generic)
        return refuse(lengthMessage, Field::NewPassword, true);
    if (edited && in.deviceType == 0 && on && length < 6 && in.generic)
        return refuse(lengthMessage, Field::NewPassword, true);
    if (edited && strict && on && (length != required || length == 0)) {
        // This early return also skips the word-character and confirmation checks further down.
        if (in.qzarn && length != 0)
            return Outcome();
        return refuse(1794, Field::NewPassword, true);
    }
    // The old password is compared even when the new one was not edited, so this block has to stay
    // above the early return for unedited passwords.
    if (!strict && nvr) {
        if (edited && on && length == 0)
            return refuse(1780, Field::NewPassword, true);
        if (in.userNameField == in.mainAccount && in.oldPassword != in.recordPassword
            && (in.firstRecordPasswordByte != in.filledSwitch
                || in.newPassword != in.recordPassword))
            return refuse(1789, Field::OldPassword, false);
        if (in.recordUser != in.mainAccount && in.oldPassword != in.recordPassword)
            return refuse(1789, Field::OldPassword, false);
    }
    // The password as the device holds it goes back as it came: nothing to check or clear.
    if (!edited)
        return Outcome();
    // With an empty new password, or with the switch off outside the type 3 case, the save goes on
    // unchecked and clearOnProceed is set instead.
    const bool finalChecks = !in.newPassword.isEmpty()
        && (on || (nvr && in.recordUser != in.mainAccount));
    if (finalChecks) {
        if (!hasWordCharacter(in.newPassword))
            return refuse(655, Field::NewPassword, true);
        if (in.newPassword != in.confirmation)
            return refuse(656, Field::Confirmation, true);
        return Outcome();
    }
    Outcome o;
    o.clearOnProceed = true;
    return o;
}

} // namespace UsersSaveGuard
