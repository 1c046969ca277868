/*
 * Makes and checks salted password digests, kept as one text of four parts joined by "$". parse
 * alone decides whether a text is such a digest, so isHashed, verify and storedForm agree on it.
 * verify takes the salt and iteration count from the text and not from the current setting, so
 * digests made with different counts can stand side by side.
 */
#include "KVPasswordHash.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace {
const QString kHashPrefix = QStringLiteral("pbkdf2-sha256");
const int kSaltBytes = 16;
const int kKeyBytes = 32;
// The same ceiling limits the setter and the count read from a stored text, which bounds the work
// one verification can ask for.
const int kMaxIterations = 10000000;

QByteArray derive(const QString &password, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(),
                                              salt, iterations, kKeyBytes);
}

// Constant-time comparison, so the time taken does not tell how much of a digest matched.
bool sameBytes(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (int i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

struct Parsed
{
    bool ok = false;
    int iterations = 0;
    QByteArray salt;
    QByteArray digest;
};

// Returns early with ok still false when a part does not fit. Other fields may be filled by then,
// so callers must test ok first.
Parsed parse(const QString &stored)
{
    Parsed p;
    const QStringList parts = stored.split(QLatin1Char('$'));
    // Base64 does not use "$", so a well-formed text splits into exactly four parts.
    if (parts.size() != 4 || parts.at(0) != kHashPrefix)
        return p;
    bool ok = false;
    p.iterations = parts.at(1).toInt(&ok);
    if (!ok || p.iterations < 1 || p.iterations > kMaxIterations)
        return p;
    const auto decode = [](const QString &text, QByteArray *out) {
        auto r = QByteArray::fromBase64Encoding(text.toLatin1(),
                                                QByteArray::AbortOnBase64DecodingErrors);
        // Decoding is strict: a stray character or an empty part means the text is not a digest.
        if (!r || r.decoded.isEmpty())
            return false;
        *out = r.decoded;
        return true;
    };
    if (!decode(parts.at(2), &p.salt) || !decode(parts.at(3), &p.digest))
        return p;
    p.ok = true;
    return p;
}
} // namespace

int KVPasswordHash::s_iterations = 120000;

int KVPasswordHash::iterations()
{
    return s_iterations;
}

void KVPasswordHash::setIterations(int iterations)
{
    // Values outside the range are moved to its nearest end, so 0 becomes 1. Only digests made
    // later are affected.
    s_iterations = qBound(1, iterations, kMaxIterations);
}

QString KVPasswordHash::hash(const QString &password)
{
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    // The system generator draws on the operating system's secure random source; a fresh salt
    // gives equal passwords different digests.
    QRandomGenerator *rng = QRandomGenerator::system();
    for (int i = 0; i < kSaltBytes; ++i)
        salt[i] = char(rng->bounded(256));
    return hash(password, salt, s_iterations);
}

QString KVPasswordHash::hash(const QString &password, const QByteArray &salt, int iterations)
{
    // The salt must not be empty and the count must lie between 1 and kMaxIterations, or parse
    // will not accept the text made here.
    return kHashPrefix + QLatin1Char('$') + QString::number(iterations) + QLatin1Char('$')
        + QString::fromLatin1(salt.toBase64()) + QLatin1Char('$')
        + QString::fromLatin1(derive(password, salt, iterations).toBase64());
}

bool KVPasswordHash::isHashed(const QString &stored)
{
    return parse(stored).ok;
}

bool KVPasswordHash::verify(const QString &password, const QString &stored)
{
    const Parsed p = parse(stored);
    if (!p.ok) {
        // A legacy row: the password as it was typed.
        return sameBytes(password.toUtf8(), stored.toUtf8());
    }
    // The derived key has 32 bytes, so a stored digest of another length cannot match.
    return sameBytes(derive(password, p.salt, p.iterations), p.digest);
}

QString KVPasswordHash::storedForm(const QString &value)
{
    // A digest comes back unchanged, so saving a value twice does not hash it twice.
    return isHashed(value) ? value : hash(value);
}
