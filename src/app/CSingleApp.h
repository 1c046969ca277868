#pragma once

#include <QApplication>
#include <QPointer>

class QLocalServer;
class QLocalSocket;
class QWidget;

// The application object doubles as the single-instance guard: a second start finds the first
// one's local server and ends at once, and the first one brings its main window forward.
class CSingleApp : public QApplication
{
    Q_OBJECT

public:
    CSingleApp(int &argc, char **argv);
    ~CSingleApp() override;

    // True when another instance answered while this one was being constructed.
    bool isRunning() const { return m_bRunning; }
    QString serverName() const { return m_serverName; }
    // The guard's server; null in a second instance.
    QLocalServer *localServer() const { return m_pServer; }

    void setMainWindow(QWidget *window);
    QWidget *mainWindow() const { return m_pMainWindow; }

    // Centres the window on its screen's desktop area, restores it and makes it active.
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

    // Removes a leftover socket entry of a crashed instance; an ordinary file of the same
    // name is never touched.
    static bool removeStaleSocket(const QString &fullServerName);

public slots:
    void newLocalSocketConnection();
    void SendFileName(QString &fileName);

private:
    static void raiseDialog(QWidget *dialog);

    QLocalServer *m_pServer = nullptr;
    QLocalSocket *m_pKeptSocket = nullptr;
    bool m_bRunning = false;
    bool m_bKeepConnections = false;
    QPointer<QWidget> m_pMainWindow;
    QString m_serverName;
};
