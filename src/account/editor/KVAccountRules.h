#pragma once

#include <QList>

// The account editor's rules that need no widget: which user types a dialog offers, which type
// a new account gets, and the order in which the input is refused.
class KVAccountRules
{
public:
    enum Field { NoField, NameField, PasswordField, ConfirmField };

    struct Refusal
    {
        int textId = 0;          // 0: the input passes
        Field focus = NoField;   // the edit that gets the keyboard focus
        Field tip = NoField;     // the edit the tip is shown at
        bool passes() const { return textId == 0; }
    };

    // The text ids of the type items. accountType is read in modify mode only.
    static QList<int> typeItemTexts(bool addMode, int currentUserType, int accountType,
                                    bool twoLevels);
    // The type a new account is stored with, or -1 when nothing may be saved.
    static int typeForNewAccount(bool twoLevels, int comboIndex, int currentUserType);
    // Whether an existing account opens with its rights locked.
    static bool isReadOnly(qint64 accountId, int accountType, qint64 currentUserId,
                           int currentUserType, bool twoLevels);

    // The input checks of a save: the name (add mode only), then the password checks when
    // checkPassword is set (add mode always; modify mode only for a typed password).
    static Refusal checkInput(bool checkName, const QString &name, bool checkPassword,
                              const QString &password, const QString &confirm);
    static constexpr int MinPasswordLength = 6;
};
