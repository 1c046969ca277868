/*
 * Puts the device's account settings on a dialog page that two callers drive: the parameter
 * framework through the ParamDlg overrides, and the surrounding frame through the UsersPageHooks
 * overrides. Account data is held as one header record plus a vector of byte records, while a
 * single set of edit widgets serves whichever account is current. The shown index ties those
 * widgets to a record, so it has to stay in step with the vector whenever the records or the
 * selection change.
 */
#pragma once

#include "ByteRecord.h"
#include "PageInterfaces.h"
#include "ParamDlg.h"
#include "UserRecord.h"

#include <QVector>

// Forward declarations are enough because these classes appear here only as pointers. ByteRecord
// is held by value and UserRecord::Channel is a nested type, so both need their full headers.
class CheckBox;
class ComboBox;
class LineEdit;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QTableWidget;
class RecScheduleBox;
class QVBoxLayout;

// The device's accounts (parameter 505). With the device's account-management flag it edits
// up to seven accounts from a list; without it a read-only table shows them (on NVRs only the
// logged-in account, whose password can be changed). Every record the device sent goes back
// on save, including those the list does not show. Passwords never reach the debug output.
class UsersPage : public ParamDlg, public UsersPageHooks
{
    Q_OBJECT
public:
    enum { CatalogueIndex = 23, ParamId = 505, ListLimit = 7 };

    explicit UsersPage(QWidget *parent = nullptr);

    int queryParam() override;
    int queryDefaultParam() override;
    int setParam() override;
    void initControls() override;

    // ---- the frame's Users-page interface
    QLineEdit *userNameField() const override;
    QComboBox *passwordSwitch() const override;
    QLineEdit *newPasswordField() const override;
    QLineEdit *confirmationField() const override;
    QLineEdit *oldPasswordField() const override;
    int filledPasswordSwitch() const override;
    bool passwordEdited() const override;
    int firstRecordPasswordByte() const override;
    bool verifyCurrentPassword() override;
    void connectUserListSelection() override;
    QString mainAccountName() const override;

    // ---- what the frame's pre-save check and the tests read
    bool listMode() const { return m_listMode; }
    bool longPasswords() const;
    QListWidget *userList() const { return m_pList; }
    QTableWidget *userTable() const { return m_pTable; }
    LineEdit *userNameEdit() const { return m_pUserName; }
    LineEdit *passwordEdit() const { return m_pPassword; }
    LineEdit *confirmEdit() const { return m_pConfirm; }
    QLineEdit *currentPasswordEdit() const { return m_pCurrentPassword; }
    ComboBox *passwordUseCombo() const { return m_pPasswordUse; }
    ComboBox *enabledCombo() const { return m_pEnabled; }
    // The index is not checked: bit must be 0 to 8, as m_pRights has nine entries. The separate
    // m_pPreviewRight box is not reachable through here.
    CheckBox *rightBox(int bit) const { return m_pRights[bit]; }
    // The enumerator's value is the array index, so it must lie in 0 to 3. The same value passed
    // to channelStrip() picks the strip at the same position.
    CheckBox *channelBox(UserRecord::Channel channel) const { return m_pChannel[channel]; }
    RecScheduleBox *channelStrip(UserRecord::Channel channel) const { return m_pStrip[channel]; }
    QGroupBox *rightsGroup() const { return m_pRightsGroup; }
    QGroupBox *channelGroup() const { return m_pChannelGroup; }
    // Refers to the live vector, not a snapshot; copy it if the contents must survive a later
    // change to the records.
    const QVector<ByteRecord> &records() const { return m_records; }
    int shownIndex() const { return m_shown; }
    QString firstPassword() const { return m_firstPassword; }
    int firstPasswordUse() const { return m_firstPasswordUse; }
    int passwordLimit() const { return m_passwordLimit; }

private slots:
    // These names don't follow Qt's on_object_signal pattern, so automatic connection by name
    // skips them and each slot needs an explicit connect.
    void OnCbnSelchangeComboUse();
    void OnCbnSelchangeComboUsepsw();
    void OnBnClickedCheckRecback();
    void OnBnClickedCheckBackup();
    void OnBnClickedCheckPtz();
    void OnBnClickedCheckPview();
    void OnLbnSelchangeListUser();
    void OnEnKillfocusEditUsername();

private:
    int query(bool defaults);
    void bindFields();
    // Static, so it has no this pointer and can be passed as a plain function pointer; user is the
    // only way back to a page instance.
    static void headerCallback(const void *data, void *user);
    static void itemCallback(const void *data, void *user);
    void takeRecord(const ByteRecord &record);
    void showAccount(int index);
    void updateControlStates();
    bool storeShownAccount();
    bool storeLoginPassword();
    bool nameTakenByOther(const QString &name) const;
    bool nvrOutsideEditions() const;
    bool hideCurrentPasswordRow() const;
    QString loginUser() const;
    QString loginPassword() const;
    void toast(const QString &text);
    void buildTable();

    // The widget pointers start null, and the class declares no destructor to delete them, so
    // their lifetime rests on Qt's parent ownership.
    QVBoxLayout *m_pLayout = nullptr;
    QGroupBox *m_pUserGroup = nullptr;
    QGridLayout *m_pGrid = nullptr;
    QListWidget *m_pList = nullptr;
    QLabel *m_pNameLabel = nullptr;
    QLabel *m_pUseLabel = nullptr;
    QLabel *m_pEnabledLabel = nullptr;
    QLabel *m_pCurrentLabel = nullptr;
    QLabel *m_pPasswordLabel = nullptr;
    QLabel *m_pConfirmLabel = nullptr;
    LineEdit *m_pUserName = nullptr;
    ComboBox *m_pPasswordUse = nullptr;
    ComboBox *m_pEnabled = nullptr;
    QLineEdit *m_pCurrentPassword = nullptr;
    LineEdit *m_pPassword = nullptr;
    LineEdit *m_pConfirm = nullptr;
    QGroupBox *m_pRightsGroup = nullptr;
    CheckBox *m_pRights[9] = {};
    CheckBox *m_pPreviewRight = nullptr; // text 615, IP cameras
    QGroupBox *m_pChannelGroup = nullptr;
    CheckBox *m_pChannel[4] = {};
    RecScheduleBox *m_pStrip[4] = {};
    QTableWidget *m_pTable = nullptr;

    ByteRecord m_header{UserRecord::HeaderSize};
    QVector<ByteRecord> m_records;
    // Starts at 0 even while m_records is empty, so compare it with the vector's size before
    // indexing.
    int m_shown = 0;
    int m_accepted = 0;
    bool m_listMode = true;
    bool m_firstRowLock = false;
    bool m_passwordTyped = false;
    bool m_listConnected = false;
    QString m_firstPassword;
    int m_firstPasswordUse = 0;
    int m_passwordLimit = 8;
};
