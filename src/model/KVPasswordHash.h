#pragma once

#include <QString>

// Local account passwords never reach the database in the clear: TUser.Password holds a salted
// PBKDF2-SHA256 digest in the form "pbkdf2-sha256$<iterations>$<salt>$<digest>" (base64 parts).
// Rows written by older databases may still hold the password as typed; they are recognised
// and verified once, so the login can replace them with a digest.
class KVPasswordHash
{
public:
    static QString hash(const QString &password);
    static QString hash(const QString &password, const QByteArray &salt, int iterations);
    static bool isHashed(const QString &stored);
    // True when the typed password matches the stored value, digest or legacy clear text.
    static bool verify(const QString &password, const QString &stored);
    // The stored form of a value that may be a typed password or an existing digest.
    static QString storedForm(const QString &value);

    static int iterations();
    // Tests lower the work factor; the digest records its own count, so both kinds verify.
    static void setIterations(int iterations);

private:
    static int s_iterations;
};
