/*
 * Looks for a newer version on an FTP server and, after a yes, downloads the installer and checks
 * its Ed25519 signature. StartUpdate fetches the server's ini into a private temporary folder,
 * compareVersionResponse compares versions and announces a newer one, and updateOrNotResponse
 * takes the answer, downloads and reports the installer's path or a failure. The steps share
 * m_values, first filled from the local ini and then from the server's, as well as the download
 * folder and the stop flag. Once set, that flag makes transfers fail until StartUpdate clears it.
 */
#include "CAppUpdate.h"

#include "AppNames.h"
#include "InstallationIni.h"
#include "VexaLog.h"
#include "WholeFileWriter.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>

#include <curl/curl.h>
#include <openssl/evp.h>

namespace {

// Zero means no override. The value is read when setParameters runs, so a later change does not
// touch a port already taken over.
std::atomic<quint16> s_portOverride{0};

// The guarded pointer turns null when the object is deleted, and instance then creates a new one.
QPointer<CAppUpdate> &theInstance()
{
    static QPointer<CAppUpdate> object;
    return object;
}

// Reporting the full size tells curl that the data was taken; a smaller number would abort the
// transfer.
size_t discard(char *, size_t size, size_t count, void *)
{
    return size * count;
}

// The file a transfer writes, and how far it may grow.
struct BoundedFile
{
    WholeFileWriter *file = nullptr;
    qint64 maxBytes = 0;
    // Separates a cut at the limit from a failed write, since curl reports both as the same write
    // error.
    bool overLimit = false;
    qint64 written = 0;
};

// Returning a number other than the one offered makes curl stop. With a limit of 100 and 90
// written, a block of 20 is refused whole, while a block of 10 still fits.
size_t writeToFile(char *data, size_t size, size_t count, void *target)
{
    auto *out = static_cast<BoundedFile *>(target);
    const qint64 bytes = qint64(size * count);
    // A server that sends more than it announced, or more than the limit, is cut here.
    if (out->written + bytes > out->maxBytes) {
        out->overLimit = true;
        return 0;
    }
    if (out->file->write(data, bytes) != bytes)
        return 0;
    out->written += bytes;
    return size_t(bytes);
}

} // namespace

CAppUpdate *CAppUpdate::instance()
{
    if (!theInstance())
        theInstance() = new CAppUpdate;
    return theInstance();
}

CAppUpdate::CAppUpdate(QObject *parent)
    : QObject(parent)
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // With the default connection type, an emit from this object's own thread runs
    // compareVersionResponse before the emit returns; from another thread it is queued.
    connect(this, &CAppUpdate::compareVersionRequest, this, &CAppUpdate::compareVersionResponse);
}

CAppUpdate::~CAppUpdate()
{
    stopTransfer(true);
}

void CAppUpdate::setParameters(const QString &server, const QString &user,
                               const QString &password, const QString &localVersion,
                               const QString &localIniPath, quint16 port)
{
    m_server = server;
    m_user = user;
    m_password = password;
    m_localVersion = localVersion;
    m_localIniPath = localIniPath;
    m_port = s_portOverride ? quint16(s_portOverride) : port;
}

void CAppUpdate::setPortOverride(quint16 port)
{
    s_portOverride = port;
}

// A missing file leaves the values untouched and returns false. In an existing file, missing keys
// get the defaults and not what an earlier read left in the values, so the two inis do not mix.
bool CAppUpdate::readUpdateIni(const QString &path, IniValues *values)
{
    if (!QFileInfo::exists(path))
        return false;
    const IniValues defaults;
    QSettings ini(path, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Version_Info"));
    values->version = ini.value(QStringLiteral("version"), defaults.version).toString();
    values->appFileName =
        ini.value(QStringLiteral("app_file_name"), defaults.appFileName).toString();
    values->iniFileName =
        ini.value(QStringLiteral("ini_file_name"), defaults.iniFileName).toString();
    values->serverPath = ini.value(QStringLiteral("server_path"), defaults.serverPath).toString();
    bool ok = false;
    // A limit of 0, -5 or abc gives the default, and so does 1048577. The upper bound of 1048576
    // keeps the later conversion to bytes, at most 2 to the power of 40, well within qint64.
    const qint64 maxMb = ini.value(QStringLiteral("max_app_size_mb")).toLongLong(&ok);
    // A limit that is not a positive number of megabytes leaves the default.
    values->maxAppSizeMb = ok && maxMb > 0 && maxMb <= 1024 * 1024 ? maxMb
                                                                   : defaults.maxAppSizeMb;
    return true;
}

CAppUpdate::ServerLogin CAppUpdate::serverLogin(const QString &localIniPath)
{
    ServerLogin login;
    if (!QFileInfo::exists(localIniPath))
        return login;
    QSettings ini(localIniPath, QSettings::IniFormat);
    login.server = ini.value(QStringLiteral("Update_Server/address")).toString();
    login.user = ini.value(QStringLiteral("Update_Server/user")).toString();
    login.password = ini.value(QStringLiteral("Update_Server/password")).toString();
    return login;
}

// Compares the parts as numbers from the left, and the first difference decides: 1.2.10 is newer
// than 1.2.9. A part the offer lacks counts as 0, and so does text that is no number. The local
// version sets how many parts are looked at, so 1.2.5 does not count as newer than 1.2.
bool CAppUpdate::isServerVersionNewer(const QString &local, const QString &offered)
{
    const QStringList localParts = local.split(QLatin1Char('.'));
    const QStringList offeredParts = offered.split(QLatin1Char('.'));
    for (int i = 0; i < localParts.size(); ++i) {
        const qulonglong mine = localParts.at(i).toULongLong();
        const qulonglong theirs = i < offeredParts.size() ? offeredParts.at(i).toULongLong() : 0;
        if (theirs != mine)
            return theirs > mine;
    }
    return false;
}

// Names from an ini file are appended to the download folder's path; a separator or a dot name
// would lead to a place other than a file directly in that folder.
bool CAppUpdate::isBareFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

// The key comes from the installation's own settings and not from anything downloaded. Without one
// the result is empty, which verifySignature rejects by its length.
QByteArray CAppUpdate::installedPublicKey()
{
    return InstallationIni::open()
        ->value(QStringLiteral("installation/update_public_key"))
        .toString()
        .toLatin1();
}

// Checks the file against a raw Ed25519 key of 32 bytes and a signature of 64 bytes stored beside
// it with the suffix .sig. A missing file, a wrong length or an OpenSSL error counts as not
// verified.
bool CAppUpdate::verifySignature(const QString &installerPath, const QByteArray &publicKeyBase64)
{
    const QByteArray key = QByteArray::fromBase64(publicKeyBase64.trimmed());
    if (key.size() != 32)
        return false;
    QFile signatureFile(installerPath + QStringLiteral(".sig"));
    QFile installer(installerPath);
    if (!signatureFile.open(QIODevice::ReadOnly) || !installer.open(QIODevice::ReadOnly))
        return false;
    // Asking for one byte more than a signature has makes a longer file show up as 65 bytes and
    // fail the length test.
    const QByteArray signature = signatureFile.read(65);
    if (signature.size() != 64)
        return false;
    const qint64 size = installer.size();
    // The pages come from the file as the check reads them: no copy of the installer is held.
    const uchar *data = size > 0 ? installer.map(0, size) : nullptr;
    if (size > 0 && !data)
        return false;
    // An empty file cannot be mapped, so the check gets a valid address together with length 0.
    static const unsigned char nothing = 0;
    EVP_PKEY *pkey = EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
        size_t(key.size()));
    if (!pkey)
        return false;
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    // Ed25519 takes no separate digest, hence the null arguments, and needs the whole message in
    // one call, hence the mapping. Success is exactly 1, as OpenSSL may return negative values for
    // errors.
    const bool ok = ctx && EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, pkey) == 1
        && EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char *>(signature.constData()),
                            size_t(signature.size()),
                            data ? data : &nothing, size_t(size))
            == 1;
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(pkey);
    return ok;
}

// Full encoding turns characters such as spaces into percent codes that curl accepts. Curl takes
// an FTP path relative to the login folder.
QString CAppUpdate::remoteUrl(const QString &remotePath) const
{
    QUrl url;
    url.setScheme(QStringLiteral("ftp"));
    url.setHost(m_server);
    url.setPort(m_port);
    url.setPath(QLatin1Char('/') + remotePath);
    return url.toString(QUrl::FullyEncoded);
}

// Curl calls this repeatedly during a transfer, and a result other than 0 aborts it; this is how a
// stop reaches a running download. The flag m_isIni mutes progress for the small files.
int CAppUpdate::progressCallback(void *self, long long, long long dlNow, long long, long long)
{
    auto *update = static_cast<CAppUpdate *>(self);
    if (update->m_stop)
        return 1;
    if (!update->m_isIni)
        update->reportProgress(dlNow);
    return 0;
}

// Blocks until the transfer ends. An empty local path asks for the size alone, and maxBytes then
// plays no part; otherwise the file appears under its name after a complete download.
bool CAppUpdate::transfer(const QString &remotePath, const QString &localPath,
                          qint64 *sizeBytes, qint64 maxBytes)
{
    if (m_stop)
        return false;
    // Whole or not at all: a download cut by a full disk never passes for the file.
    WholeFileWriter file(localPath);
    BoundedFile target{&file, maxBytes, false, 0};
    if (!localPath.isEmpty()) {
        if (!file.open())
            return false;
        // Recorded for compareVersionResponse, which reads the ini from this path.
        m_downloadFile = localPath;
    }
    CURL *curl = curl_easy_init();
    if (!curl)
        return false;
    const QByteArray url = remoteUrl(remotePath).toUtf8();
    const QByteArray user = m_user.toUtf8();
    const QByteArray password = m_password.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    // Limits the time to connect, not the time the transfer itself may take.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 15L);
    // Curl calls the progress function only when this is switched off; without it a stop would not
    // interrupt a transfer.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &CAppUpdate::progressCallback);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    if (localPath.isEmpty()) {
        // Only the size: what the server says about the file is not printed anywhere.
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &discard);
    } else {
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &writeToFile);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &target);
        // Refused before the first byte when the server announces a larger file.
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(maxBytes));
    }
    const CURLcode code = curl_easy_perform(curl);
    if (code == CURLE_OK && sizeBytes) {
        curl_off_t length = -1;
        // Stays -1 when the server gives no size. The installer then passes the size comparison
        // and shows no progress, but writeToFile still holds it to the limit.
        curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        *sizeBytes = qint64(length);
    }
    curl_easy_cleanup(curl);
    bool written = true;
    if (file.isOpen()) {
        if (code == CURLE_OK)
            written = file.commit();
        else
            file.cancel();
    }
    if (!written)
        qCWarning(lcMainWindow) << "update: could not write" << localPath << file.errorString();
    // The URL carries no password; the login goes by separate options.
    if (target.overLimit || code == CURLE_FILESIZE_EXCEEDED)
        qCDebug(lcMainWindow) << "GetFile error:" << url << "larger than" << maxBytes << "bytes";
    else if (code != CURLE_OK)
        qCDebug(lcMainWindow) << "GetFile error:" << url << curl_easy_strerror(code);
    else
        qCDebug(lcMainWindow) << "GetFile success" << url;
    return code == CURLE_OK && written;
}

// Emits just when the whole percentage changes: with a size of 2000, 500 bytes give 25, and 510
// bytes give 25 again and stay silent. The size query is silent too, because the size is still -1
// then.
void CAppUpdate::reportProgress(qint64 doneBytes)
{
    if (m_appSize <= 0)
        return;
    const int percent = qBound(0, int(double(doneBytes) * 100.0 / double(m_appSize)), 100);
    if (percent == m_lastPercent)
        return;
    m_lastPercent = percent;
    emit updateCommandRequest(percent);
}

void CAppUpdate::StartUpdate()
{
    m_stop = false;
    if (!readUpdateIni(m_localIniPath, &m_values))
        return;
    if (!isBareFileName(m_values.iniFileName)) {
        qCDebug(lcMainWindow) << "update: the ini file name is not a bare name";
        return;
    }
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/vexa-update-XXXXXX"));
    if (!dir.isValid())
        return;
    // The folder has to outlive this function for the later steps; stopTransfer removes it
    // instead.
    dir.setAutoRemove(false);
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_downloadDir = dir.path();
    m_isIni = true;
    // Fixed while m_values still holds the local ini. The server's ini is read into the same
    // values later and does not change this limit.
    m_maxAppBytes = m_values.maxAppSizeMb * 1024 * 1024;
    const QString local = m_downloadDir + QLatin1Char('/') + m_values.iniFileName;
    if (!transfer(m_values.serverPath + QStringLiteral("/Windows/") + m_values.iniFileName,
                  local, nullptr, MaxSmallFileBytes)) {
        stopTransfer(true);
        return;
    }
    emit compareVersionRequest();
}

void CAppUpdate::compareVersionResponse()
{
    const QString file = m_downloadFile;
    // From here on m_values describes the server's offer, and updateOrNotResponse takes the
    // installer's name and path from it.
    const bool read = readUpdateIni(file, &m_values);
    QFile::remove(file);
    m_downloadFile.clear();
    qCDebug(lcMainWindow) << "LocalVersion:" << m_localVersion
                          << "ServerVersion:" << m_values.version;
    if (read && isServerVersionNewer(m_localVersion, m_values.version)) {
        // The signal has two uses: -1 says that a newer version exists, 0 to 100 is download
        // progress. The folder is kept for the installer.
        emit updateCommandRequest(-1);
        return;
    }
    qCDebug(lcMainWindow) << "No need update";
    stopTransfer(true);
}

// Runs size query, signature, installer and check in that order, and a failure in any of them ends
// in failDownload. A no ends quietly, without the failure signal.
void CAppUpdate::updateOrNotResponse(bool update)
{
    if (!update) {
        qCDebug(lcMainWindow) << "No need update";
        stopTransfer(true);
        return;
    }
    qCDebug(lcMainWindow) << "Need update";
    // A cancel that arrived before this answer ran has set the stop flag already.
    if (m_downloadDir.isEmpty() || !isBareFileName(m_values.appFileName)) {
        failDownload();
        return;
    }
    const QString folder = m_values.serverPath + QStringLiteral("/Windows/");
    m_isIni = false;
    m_lastPercent = 0;
    m_appSize = -1;
    if (!transfer(folder + m_values.appFileName, QString(), &m_appSize, 0)) {
        failDownload();
        return;
    }
    if (m_appSize > m_maxAppBytes) {
        qCDebug(lcMainWindow) << "update: the installer is larger than" << m_maxAppBytes
                              << "bytes";
        failDownload();
        return;
    }
    const QString installer = m_downloadDir + QLatin1Char('/') + m_values.appFileName;
    const QString signature = installer + QStringLiteral(".sig");
    // The signature first: an installer that has none is never fetched.
    m_isIni = true;
    if (!transfer(folder + m_values.appFileName + QStringLiteral(".sig"), signature, nullptr,
                  MaxSmallFileBytes)) {
        qCDebug(lcMainWindow) << "update: the installer has no signature";
        failDownload();
        return;
    }
    m_isIni = false;
    if (!transfer(folder + m_values.appFileName, installer, nullptr, m_maxAppBytes)) {
        failDownload();
        return;
    }
    m_isIni = true;
    if (!verifySignature(installer, installedPublicKey())) {
        qCDebug(lcMainWindow) << "update: the installer's signature does not verify";
        failDownload();
        return;
    }
    // The folder stays for the exit sequence, which starts the installer from it.
    m_downloadFile.clear();
    // Clearing the path hands the folder over: a later stop or the destructor finds nothing to
    // remove.
    m_downloadDir.clear();
    emit downloadAppFinishRequest(installer);
}

// Cleans up before emitting, so receivers of the signal find the folder already released and may
// start again.
void CAppUpdate::failDownload()
{
    stopTransfer(true);
    emit downloadFailedRequest();
}

void CAppUpdate::StopUpdate()
{
    stopTransfer(true);
}

void CAppUpdate::stopTransfer(bool remove)
{
    // Set before the folder goes, so that a running transfer ends at its next progress call and no
    // further one begins.
    m_stop = true;
    if (remove && !m_downloadDir.isEmpty()) {
        QDir(m_downloadDir).removeRecursively();
        m_downloadDir.clear();
    }
    m_downloadFile.clear();
}
