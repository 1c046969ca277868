#pragma once

#include <QObject>
#include <QString>

#include <atomic>

// Looks for a newer client on the update server (FTP) and, on the operator's consent, fetches
// the installer and its detached signature into a fresh owner-only temporary folder. Runs in a
// thread of its own; every transfer is one blocking libcurl handle whose progress callback
// honours the stop flag, so a stop asked from the GUI thread ends a running transfer.
class CAppUpdate : public QObject
{
    Q_OBJECT

public:
    struct IniValues
    {
        QString version = QStringLiteral("1.0.0");
        QString appFileName = QStringLiteral("Vexa-D3.exe");
        QString iniFileName = QStringLiteral("VexaUpdateCfg.ini");
        QString serverPath = QStringLiteral("Vexa-D3");
        // "Version_Info/max_app_size_mb": the largest installer the check downloads; read
        // from the local update ini only, so a server cannot raise it.
        qint64 maxAppSizeMb = DefaultMaxAppSizeMb;
    };
    enum : qint64 {
        DefaultMaxAppSizeMb = 512,
        // An update ini or a signature is a few lines: anything larger is not one.
        MaxSmallFileBytes = 64 * 1024,
    };
    struct ServerLogin
    {
        QString server;
        QString user;
        QString password;
    };

    static CAppUpdate *instance();
    explicit CAppUpdate(QObject *parent = nullptr);
    ~CAppUpdate() override;

    void setParameters(const QString &server, const QString &user, const QString &password,
                       const QString &localVersion, const QString &localIniPath,
                       quint16 port);

    // The "Version_Info" group of an update ini; false when the file does not exist.
    static bool readUpdateIni(const QString &path, IniValues *values);
    // The server and its login from the local update ini's "Update_Server" group.
    static ServerLogin serverLogin(const QString &localIniPath);
    // Parts compared as numbers, only as many as the local version has; a missing offered part
    // counts as 0.
    static bool isServerVersionNewer(const QString &local, const QString &offered);
    // A name from an update ini names one file in one folder: nothing empty, "." or "..", and
    // no separator.
    static bool isBareFileName(const QString &name);
    // The installer against its detached Ed25519 signature ("<installer>.sig", 64 raw bytes)
    // and the public key (base64 of its 32 raw bytes). The installer is mapped, not read into
    // memory: Ed25519 signs the whole message at once, so it cannot be fed in pieces.
    static bool verifySignature(const QString &installerPath, const QByteArray &publicKeyBase64);
    // The public key of the installation ("installation/update_public_key" in the program
    // folder's "default.ini"); empty when none is set.
    static QByteArray installedPublicKey();

    // Tests reach a server on another port than the given one; 0 takes the given port.
    static void setPortOverride(quint16 port);

    // The temporary folder of the running check; empty when none.
    QString downloadDir() const { return m_downloadDir; }
    // Thread-safe: ends a running transfer at its next progress call.
    Q_INVOKABLE void requestStop() { m_stop = true; }

public slots:
    void StartUpdate();
    void StopUpdate();
    void updateOrNotResponse(bool update);

signals:
    void updateCommandRequest(int nMsg);
    void downloadAppFinishRequest(QString strAppName);
    // The installer could not be fetched or failed its signature (after the operator's yes).
    void downloadFailedRequest();
    void compareVersionRequest();

private slots:
    void compareVersionResponse();

private:
    // One blocking transfer into the file (empty: only the size); false on any failure, on a
    // stop or when the file would grow past maxBytes (cut while it streams in). The size
    // comes back through sizeBytes when asked for.
    bool transfer(const QString &remotePath, const QString &localPath, qint64 *sizeBytes,
                  qint64 maxBytes);
    void stopTransfer(bool remove);
    void reportProgress(qint64 doneBytes);
    QString remoteUrl(const QString &remotePath) const;
    void failDownload();

    QString m_server;
    QString m_user;
    QString m_password;
    QString m_localVersion;
    QString m_localIniPath;
    quint16 m_port = 21;
    IniValues m_values;
    bool m_isIni = true;
    int m_lastPercent = 0;
    qint64 m_appSize = -1;
    qint64 m_maxAppBytes = DefaultMaxAppSizeMb * 1024 * 1024;
    QString m_downloadDir;
    QString m_downloadFile;
    std::atomic<bool> m_stop{false};

    static int progressCallback(void *self, long long dlTotal, long long dlNow, long long,
                                long long);
};
