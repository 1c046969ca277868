#pragma once

#include <QList>
#include <QString>

class KVSdkEvent;
class QAbstractButton;
class QComboBox;
class QLineEdit;
class QWidget;

// Optional sides of a configuration page that the frame reaches without knowing the page's
// class (the pages live in libraries above the frame). A page implements the interface and
// the frame finds it with dynamic_cast when the page is created.

// A page that shows a channel's live picture: the frame starts the preview when the page is
// activated and stops it when another page is, on Refresh and when the dialog closes.
class PreviewPage
{
public:
    virtual ~PreviewPage() = default;
    virtual bool previewRunning() const = 0;
    virtual void startPreview() = 0;
    virtual void stopPreview() = 0;
};

// A page whose work goes on in the device after the dialog closes (a firmware upgrade): the
// dialog asks the operator before it closes, in the page's words for what becomes of it.
class LastingWorkPage
{
public:
    virtual ~LastingWorkPage() = default;
    // Empty while nothing of the page's would go on.
    virtual QString closingNotice() const = 0;
    // The device's connection dropped: the work it carried ends, and the page says why (the
    // device's own words in `reason`). A device that went away sends no end of its own.
    virtual void sessionLost(const QString &reason) { Q_UNUSED(reason) }
};

// The remote tests a page runs and the frame reports in its status line.
enum class RemoteTestKind {
    Email,         // 301, the e-mail page of the e-mail container
    DdnsTest,      // 302
    DdnsGetId,     // 403
    Ftp,           // 323
    CloudActivate, // 321, the cloud-storage page of the cloud container
    CloudUpgrade,  // 337, same page and result as CloudActivate
    CloudEmail,    // 301, the cloud e-mail page of the cloud container
    InstantReboot, // 303, the maintenance page
    DevLogSearch   // the camera log page's search (no adapter test of its own)
};

// What a testing page keeps of its test for the frame: the flags and the last result taken
// from the adapter's result event.
struct RemoteTestState
{
    bool resultPending = false; // set when the page starts the test, cleared by the frame
    bool running = false;       // the frame stops the test when the dialog closes
    // This page's accepted test whose result has not arrived. Pages that share a test id
    // re-attach only to such a test, so one page's test never reports to the other.
    bool underWay = false;
    // The result of the last test started has come (takeResult, or the page's own reading of
    // it), and one that came while another page showed waits to be shown on this one.
    bool arrived = false;
    bool unseen = false;
    QString text;
    int code = 0;
    qint32 value = 0;
    int testId = 0;

    // A test of this page found under way (the device reports to the page): its result is
    // awaited.
    void awaitResult()
    {
        resultPending = true;
        arrived = false;
        unseen = false;
    }
    bool hasResult() const { return !text.isEmpty() || value != 0 || testId != 0; }
    // Takes a result event (type 1010): test id, the code and text of the result block
    // (code word at byte 0, text from byte 4) and the further value.
    void takeResult(const KVSdkEvent &event);
    // Asks the device for the test with `data` as its block; while it runs the page waits
    // disabled and receives the result event. The adapter's answer (0: not started).
    int start(QWidget *page, void *loginHandle, int testId, quint32 timeoutMs,
              const void *data = nullptr, quint32 dataSize = 0);
};

class RemoteTestHost
{
public:
    virtual ~RemoteTestHost() = default;
    virtual QList<RemoteTestKind> remoteTests() const = 0;
    // The button that starts the test; the frame connects it. Null: no button.
    virtual QAbstractButton *testButton(RemoteTestKind kind) const = 0;
    // The page's start function: for the adapter tests the adapter's answer (1 failed,
    // 801 refused, other under way); for InstantReboot 2 = the operator cancelled.
    virtual int startRemoteTest(RemoteTestKind kind) = 0;
    virtual RemoteTestState *remoteTestState(RemoteTestKind kind) = 0;
    // The page the frame enables again after a result (a container's child page); null = the
    // host page itself.
    virtual QWidget *remoteTestPage(RemoteTestKind kind) { return nullptr; }
};

// The adapter's test id of a kind (0 for the log search).
int remoteTestId(RemoteTestKind kind);
// The kinds whose running tests the frame stops when the dialog closes, in that order.
QList<RemoteTestKind> stoppedAtClose();

// The device's Users page as the frame's Save and Save all use it. The frame's save guard
// reads and resets the password fields through it.
class UsersPageHooks
{
public:
    virtual ~UsersPageHooks() = default;
    virtual QLineEdit *userNameField() const = 0;
    // Two entries: 1 = password in use, 0 = none.
    virtual QComboBox *passwordSwitch() const = 0;
    virtual QLineEdit *newPasswordField() const = 0;
    virtual QLineEdit *confirmationField() const = 0;
    virtual QLineEdit *oldPasswordField() const = 0;
    // The password switch of the shown account as the page was filled.
    virtual int filledPasswordSwitch() const = 0;
    // The password byte of the first account record.
    virtual int firstRecordPasswordByte() const = 0;
    // Whether the operator changed the shown account's password, its confirmation or its
    // switch since the read (set back to what was read counts as unchanged).
    virtual bool passwordEdited() const = 0;
    // Asks for and checks the current password; false cancels the save.
    virtual bool verifyCurrentPassword() = 0;
    // Runs after every query of the Users page.
    virtual void connectUserListSelection() = 0;
    // The user name of the device's built-in main account.
    virtual QString mainAccountName() const = 0;
};
