#pragma once

// An Ed25519 key pair made for a test, to sign installers as the update server publishes them.

#include <QByteArray>

#include <openssl/evp.h>

// The public half goes into the program folder's default.ini.
struct UpdateTestKey
{
    EVP_PKEY *key = nullptr;
    UpdateTestKey()
    {
        EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(ctx);
        EVP_PKEY_keygen(ctx, &key);
        EVP_PKEY_CTX_free(ctx);
    }
    ~UpdateTestKey() { EVP_PKEY_free(key); }
    QByteArray publicBase64() const
    {
        unsigned char raw[32];
        size_t size = sizeof raw;
        EVP_PKEY_get_raw_public_key(key, raw, &size);
        return QByteArray(reinterpret_cast<char *>(raw), int(size)).toBase64();
    }
    QByteArray sign(const QByteArray &data) const
    {
        unsigned char signature[64];
        size_t size = sizeof signature;
        EVP_MD_CTX *ctx = EVP_MD_CTX_new();
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key);
        EVP_DigestSign(ctx, signature, &size,
                       reinterpret_cast<const unsigned char *>(data.constData()),
                       size_t(data.size()));
        EVP_MD_CTX_free(ctx);
        return QByteArray(reinterpret_cast<char *>(signature), int(size));
    }
};

