#pragma once

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <memory>

class InstanceLock;
class QLocalServer;
class QLocalSocket;

// The application object doubles as the single-instance guard. A lock the kernel holds on the
// settings folder says whether a client of this profile runs, whatever the session's runtime
// folder (InstanceLock); the local socket only asks that client to bring its window forward. A
// socket name that another user took is reported and never obeyed.
class CSingleApp : public QApplication
{
    Q_OBJECT

public:
    CSingleApp(int &argc, char **argv);
    ~CSingleApp() override;

    // True when another instance of this profile holds the lock.
    bool isRunning() const { return m_bRunning; }
    // In a second instance: whether the running one was asked to come forward.
    bool raisedRunning() const { return m_bRaised; }
    // The socket name is held by another user: a second start cannot bring this one forward.
    bool socketSquatted() const { return m_bSquatted; }
    QString serverName() const { return m_serverName; }
    // The guard's server; null in a second instance.
    QLocalServer *localServer() const { return m_pServer; }

    void setMainWindow(QWidget *window);
    QWidget *mainWindow() const { return m_pMainWindow; }

    // Makes the window active on top. A minimised window comes back as it was before (a
    // maximised one maximised); a window of normal size is centred on its screen; maximised and
    // full screen are kept.
    static void bringToFront(QWidget *window);

    // The guard's socket: in the runtime folder, named after the program, the user id and a
    // hash of the settings folder.
    static QString instanceKey(const QString &runtimeDir, const QString &programName,
                               const QString &settingsFolder, uint userId);
    // The user's runtime folder ($XDG_RUNTIME_DIR), else the temporary folder.
    static QString runtimeDirectory();
    // The settings folder a start from that program directory will use.
    static QString settingsFolderFor(const QString &programDirectory, const QString &appName);
    // The dialog to bring forward while there is no main window yet; null when none shows.
    static QWidget *visibleDialog();

    // The file naming the running instance's socket, in the settings folder.
    static QString socketNoteName(const QString &settingsFolder, const QString &programName);
    // True when `fullServerName` is a socket entry owned by this user.
    static bool isOwnSocket(const QString &fullServerName);

    // Removes a leftover socket entry of a crashed instance; an ordinary file of the same
    // name is never touched.
    static bool removeStaleSocket(const QString &fullServerName);

public slots:
    void newLocalSocketConnection();
    void SendFileName(QString &fileName);

private:
    static void raiseDialog(QWidget *dialog);
    bool askRunningToComeForward(const QString &noteFile) const;
    static bool comesForward(const QString &socketName);
    void listen(const QString &noteFile);

    QLocalServer *m_pServer = nullptr;
    QLocalSocket *m_pKeptSocket = nullptr;
    std::unique_ptr<InstanceLock> m_pLock;
    bool m_bRunning = false;
    bool m_bRaised = false;
    bool m_bSquatted = false;
    bool m_bKeepConnections = false;
    QPointer<QWidget> m_pMainWindow;
    QString m_serverName;
    QString m_noteFile;
};
