/*
 * Seals device passwords for storage with AES-256-GCM and opens them again, using one key kept
 * base64-encoded in a file. seal() and open() get the key from loadOrCreateKey(), which caches it
 * with the path it came from and makes a new one when the file is absent or damaged. Failures show
 * as empty strings and log entries. restoreKeyFromBackup() has to run before the first seal or
 * open of a sealed value, because those may create a key file and it refuses to replace one.
 */
#include "KVSecretBox.h"

#include "OwnerOnlyFolder.h"
#include "VexaLog.h"
#include "WholeFileWriter.h"

#include "RegularFile.h"
#include "UserSettings.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {

// Marks a stored value as sealed. The base64 text after it holds the nonce, the ciphertext and the
// tag, in that order.
const char kSealedPrefix[] = "enc1:";
constexpr int kKeySize = 32;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;

// Held while the key is loaded, made or dropped from the cache. It is not recursive, so keyFile(),
// which is called under it, must not lock it.
QMutex g_mutex;
bool g_unreadableReported = false;
QString g_keyFile;
QByteArray g_key;
QString g_keyLoadedFrom;

// The key stored at `path`; empty with `damaged` set when something is there but holds no key.
QByteArray readKey(const QString &path, bool *damaged)
{
    *damaged = false;
    const QFileInfo info(path);
    // exists() follows links and is false for a link whose target is gone; the second test makes
    // such a link count as damaged rather than absent.
    if (!info.exists() && !info.isSymLink())
        return QByteArray();
    QFile file;
    // A few dozen bytes; anything far larger or not a regular file is not a key this wrote.
    if (!openRegularFile(file, path) || file.size() > 4096) {
        *damaged = true;
        return QByteArray();
    }
    const QByteArray key = QByteArray::fromBase64(file.readAll().trimmed());
    // The decoded length is the test of a whole key: 32 bytes, stored as 44 base64 characters. A
    // shortened file fails here.
    if (key.size() != kKeySize) {
        *damaged = true;
        return QByteArray();
    }
    return key;
}

// Returns the key for the current path, or an empty array when none can be had. An empty result is
// not cached, so the next call tries again.
QByteArray loadOrCreateKey()
{
    QMutexLocker locker(&g_mutex);
    const QString path = KVSecretBox::keyFile();
    // Comparing the path makes a change by setKeyFile() take effect without clearing the cache.
    if (!g_key.isEmpty() && g_keyLoadedFrom == path)
        return g_key;
    bool damaged = false;
    const QByteArray stored = readKey(path, &damaged);
    if (!stored.isEmpty()) {
        g_key = stored;
        g_keyLoadedFrom = path;
        return g_key;
    }
    if (damaged) {
        // The old key may still open passwords of a database restored later: kept, not lost.
        const QString kept = keepFileAside(path, ".damaged-");
        qCWarning(lcModel) << "the device password key is damaged; kept as" << kept
                           << "and a new one is made";
        // If the damaged file could not be kept, no new key is made, since writing one would
        // overwrite it.
        if (kept.isEmpty())
            return QByteArray();
    }
    QByteArray key(kKeySize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(key.data()), kKeySize) != 1)
        return QByteArray();
    ownerOnlyFolder(QFileInfo(path).absolutePath());
    QString error;
    if (!WholeFileWriter::writeFile(path, key.toBase64(), &error,
                                    QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        // No key is used that is not on the disk: a password sealed with it would be lost.
        qCWarning(lcModel) << "the device password key cannot be written:" << path << error;
        return QByteArray();
    }
    // Cached only after the write succeeded, so the key in memory is also the one on the disk.
    g_key = key;
    g_keyLoadedFrom = path;
    return g_key;
}

}

// An empty path returns to the default file in the user settings folder.
void KVSecretBox::setKeyFile(const QString &path)
{
    QMutexLocker locker(&g_mutex);
    g_keyFile = path;
}

QString KVSecretBox::keyFile()
{
    if (!g_keyFile.isEmpty())
        return g_keyFile;
    return QDir(userSettingsDir()).filePath(keyFileName());
}

bool KVSecretBox::isSealed(const QString &stored)
{
    return stored.startsWith(QLatin1String(kSealedPrefix));
}

// Expects plain text: a value that is already sealed would be wrapped a second time, and open()
// takes off one layer. An empty password stays empty and unsealed; an empty result for a non-empty
// one means that it could not be sealed.
QString KVSecretBox::seal(const QString &plain)
{
    if (plain.isEmpty())
        return plain;
    const QByteArray key = loadOrCreateKey();
    if (key.isEmpty()) {
        qCWarning(lcModel) << "no key to seal a device password; it is not stored";
        return QString();
    }
    const QByteArray data = plain.toUtf8();
    QByteArray nonce(kNonceSize, '\0');
    RAND_bytes(reinterpret_cast<unsigned char *>(nonce.data()), kNonceSize);
    // GCM adds no padding, so the ciphertext is exactly as long as the UTF-8 text.
    QByteArray cipher(data.size(), '\0');
    QByteArray tag(kTagSize, '\0');
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    int len = 0;
    // The && chain stops at the first failing call. The tag can be fetched only after
    // EVP_EncryptFinal_ex has finished the message, so that step comes last.
    bool ok = ctx
              && EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr,
                                    reinterpret_cast<const unsigned char *>(key.constData()),
                                    reinterpret_cast<const unsigned char *>(nonce.constData()))
                     == 1
              && EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char *>(cipher.data()), &len,
                                   reinterpret_cast<const unsigned char *>(data.constData()),
                                   int(data.size()))
                     == 1
              && EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char *>(cipher.data()) + len,
                                     &len)
                     == 1
              && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTagSize, tag.data()) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) {
        qCWarning(lcModel) << "a device password could not be sealed; it is not stored";
        return QString();
    }
    // A password of 8 bytes gives 12 + 8 + 16 = 36 bytes, which is 48 base64 characters, or 53
    // with the prefix.
    return QLatin1String(kSealedPrefix) + QString::fromLatin1((nonce + cipher + tag).toBase64());
}

namespace {

// Warns once in a program run and logs later cases at debug level, so a lost key does not fill the
// log with a warning for each device. The flag also answers anyUnreadable().
void reportUnreadable()
{
    QMutexLocker locker(&g_mutex);
    if (g_unreadableReported) {
        qCDebug(lcModel) << "another stored device password cannot be read";
        return;
    }
    g_unreadableReported = true;
    qCWarning(lcModel) << "stored device passwords cannot be read with this installation's key (was"
               << KVSecretBox::keyFileName() << "lost?); those devices need their password "
               << "entered again";
}

// The plain text of a sealed value under a key; false when it does not open.
bool openWithKey(const QString &stored, const QByteArray &key, QString *plainText)
{
    // sizeof counts the terminating zero of the prefix, so 6 - 1 = 5 characters are skipped.
    const QByteArray raw =
        QByteArray::fromBase64(stored.mid(int(sizeof kSealedPrefix) - 1).toLatin1());
    // Nonce and tag alone take 28 bytes; anything shorter would make the slices below overlap. The
    // key test also turns away the empty key of a failed load.
    if (raw.size() < kNonceSize + kTagSize || key.size() != kKeySize)
        return false;
    const QByteArray nonce = raw.left(kNonceSize);
    const QByteArray tag = raw.right(kTagSize);
    const QByteArray cipher = raw.mid(kNonceSize, raw.size() - kNonceSize - kTagSize);
    QByteArray plain(cipher.size(), '\0');
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    int len = 0;
    // The expected tag has to be set before EVP_DecryptFinal_ex, which compares it. Until that
    // succeeds the decrypted bytes are unverified, so plainText is written only after it.
    bool ok = ctx
              && EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr,
                                    reinterpret_cast<const unsigned char *>(key.constData()),
                                    reinterpret_cast<const unsigned char *>(nonce.constData()))
                     == 1
              && EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char *>(plain.data()), &len,
                                   reinterpret_cast<const unsigned char *>(cipher.constData()),
                                   int(cipher.size()))
                     == 1
              && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTagSize,
                                     const_cast<char *>(tag.constData()))
                     == 1;
    int finalLen = 0;
    ok = ok
         && EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char *>(plain.data()) + len,
                                &finalLen)
                == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        return false;
    *plainText = QString::fromUtf8(plain.left(len + finalLen));
    return true;
}

// Fetches one sealed password to try a key on. Empty when the database cannot be opened, the query
// fails or no sealed password is stored.
QString firstSealedPassword(const QString &databasePath)
{
    const QString name = QStringLiteral("vexa_key_probe");
    // The inner block destroys the query and the database handle before removeDatabase(), which
    // needs the connection to be out of use.
    QString stored;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(databasePath);
        // Read-only, so the probe changes nothing and does not create a missing database file.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT Password FROM TDevice WHERE Password LIKE 'enc1:%' "
                                      "LIMIT 1"))
                && q.next())
                stored = q.value(0).toString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return stored;
}

} // namespace

// A value without the prefix comes back unchanged. A sealed one gives an empty string when the key
// is missing or wrong or the data was altered, since the tag then does not match.
QString KVSecretBox::open(const QString &stored)
{
    if (!isSealed(stored))
        return stored;
    QString plain;
    if (!openWithKey(stored, loadOrCreateKey(), &plain)) {
        reportUnreadable();
        return QString();
    }
    return plain;
}

bool KVSecretBox::anyUnreadable()
{
    QMutexLocker locker(&g_mutex);
    return g_unreadableReported;
}

// Moves away only a file that is there but holds no key; a missing or good key file is left alone
// and gives an empty result. No new key is made here.
QString KVSecretBox::setDamagedKeyAside()
{
    QMutexLocker locker(&g_mutex);
    const QString path = keyFile();
    bool damaged = false;
    readKey(path, &damaged);
    if (!damaged)
        return QString();
    const QString kept = keepFileAside(path, ".damaged-");
    qCWarning(lcModel) << "the device password key is damaged; kept as" << kept;
    // Without this, loadOrCreateKey() would go on handing out the cached key although its file is
    // no longer in place.
    if (g_keyLoadedFrom == path) {
        g_key.clear();
        g_keyLoadedFrom.clear();
    }
    return kept;
}

QString KVSecretBox::keyFileName()
{
    return QStringLiteral("device.key");
}

// Puts the saved key back only when no key file exists and the key has proved itself on the
// restored database. False leaves the saved file where it is.
bool KVSecretBox::restoreKeyFromBackup(const QString &backupDir, const QString &databasePath)
{
    const QString saved = QDir(backupDir).filePath(keyFileName());
    const QString target = keyFile();
    if (!QFileInfo::exists(saved) || QFileInfo::exists(target))
        return false;
    QFile in(saved);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray key = QByteArray::fromBase64(in.readAll().trimmed());
    in.close();
    const QString sample = firstSealedPassword(databasePath);
    QString plain;
    // A database without a sealed password cannot prove the key, so that case is refused as well.
    // A key of the wrong length is turned away inside openWithKey().
    if (sample.isEmpty() || !openWithKey(sample, key, &plain)) {
        qCWarning(lcModel) << "the saved device password key does not open the restored database; "
                      "it stays in the backup folder";
        return false;
    }
    ownerOnlyFolder(QFileInfo(target).absolutePath());
    QString error;
    if (!WholeFileWriter::writeFile(target, key.toBase64(), &error,
                                    QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        // The saved key stays in the backup folder for another attempt.
        qCWarning(lcModel) << "the device password key cannot be restored:" << target << error;
        return false;
    }
    // Removed only after the target was written, so a copy of the key exists at each moment.
    QFile::remove(saved);
    QMutexLocker locker(&g_mutex);
    // Makes the next use read the restored file instead of a key cached earlier.
    g_key.clear();
    g_keyLoadedFrom.clear();
    return true;
}
