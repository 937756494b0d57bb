#include "Credentials.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

#include <cstring>

namespace {

constexpr int kIterations = 20000;
constexpr int kKeyLength = 32;

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    for (int i = 0; i < count; ++i)
        bytes[i] = char(QRandomGenerator::system()->bounded(256));
    return bytes;
}

// PBKDF2-HMAC-SHA256 through Qt's HMAC, one iteration at a time: the reference the
// faster form below is checked against.
QByteArray pbkdf2Reference(const QByteArray &password, const QByteArray &salt, int iterations)
{
    // One block suffices: the SHA-256 output is as long as the key.
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    mac.addData(salt);
    mac.addData(QByteArray("\x00\x00\x00\x01", 4));
    QByteArray u = mac.result();
    QByteArray result = u;
    for (int i = 1; i < iterations; ++i) {
        mac.reset();
        mac.addData(u);
        u = mac.result();
        for (int j = 0; j < result.size(); ++j)
            result[j] = char(result[j] ^ u[j]);
    }
    return result.left(kKeyLength);
}

// The SHA-256 compression function (FIPS 180-4) on one 64-byte block.
void sha256Compress(quint32 state[8], const unsigned char block[64])
{
    static constexpr quint32 k[64] = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
        0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
        0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
        0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
        0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
        0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
        0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
    const auto rotr = [](quint32 x, int n) { return (x >> n) | (x << (32 - n)); };
    quint32 w[64];
    for (int i = 0; i < 16; ++i)
        w[i] = quint32(block[4 * i]) << 24 | quint32(block[4 * i + 1]) << 16 | quint32(block[4 * i + 2]) << 8
               | quint32(block[4 * i + 3]);
    for (int i = 16; i < 64; ++i) {
        const quint32 s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const quint32 s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    quint32 a = state[0], b = state[1], c = state[2], d = state[3], e = state[4], f = state[5], g = state[6],
            h = state[7];
    for (int i = 0; i < 64; ++i) {
        const quint32 t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
        const quint32 t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

// The same key, with the HMAC's inner and outer key blocks hashed once instead of in
// every iteration: each further iteration is then two compressions.
QByteArray pbkdf2Fast(const QByteArray &password, const QByteArray &salt, int iterations)
{
    static constexpr quint32 initial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                           0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    unsigned char key[64] = {};
    const QByteArray shortKey =
        password.size() > 64 ? QCryptographicHash::hash(password, QCryptographicHash::Sha256) : password;
    memcpy(key, shortKey.constData(), size_t(shortKey.size()));
    quint32 inner[8], outer[8];
    unsigned char pad[64];
    memcpy(inner, initial, sizeof inner);
    memcpy(outer, initial, sizeof outer);
    for (int i = 0; i < 64; ++i)
        pad[i] = key[i] ^ 0x36;
    sha256Compress(inner, pad);
    for (int i = 0; i < 64; ++i)
        pad[i] = key[i] ^ 0x5c;
    sha256Compress(outer, pad);

    // Blocks of a 32-byte message after a 64-byte key block: the message, 0x80, zeros
    // and the length in bits (768) at the end.
    unsigned char block[64] = {};
    block[32] = 0x80;
    block[62] = 0x03;
    const auto digestInto = [](const quint32 state[8], unsigned char *out) {
        for (int i = 0; i < 8; ++i) {
            out[4 * i] = static_cast<unsigned char>(state[i] >> 24);
            out[4 * i + 1] = static_cast<unsigned char>(state[i] >> 16);
            out[4 * i + 2] = static_cast<unsigned char>(state[i] >> 8);
            out[4 * i + 3] = static_cast<unsigned char>(state[i]);
        }
    };

    // The first iteration hashes the salt: through Qt's HMAC, as in the reference.
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    mac.addData(salt);
    mac.addData(QByteArray("\x00\x00\x00\x01", 4));
    QByteArray u = mac.result();
    unsigned char result[32];
    memcpy(result, u.constData(), 32);
    memcpy(block, u.constData(), 32);
    for (int i = 1; i < iterations; ++i) {
        quint32 state[8];
        memcpy(state, inner, sizeof state);
        sha256Compress(state, block);
        digestInto(state, block);
        memcpy(state, outer, sizeof state);
        sha256Compress(state, block);
        digestInto(state, block);
        for (int j = 0; j < 32; ++j)
            result[j] ^= block[j];
    }
    return QByteArray(reinterpret_cast<const char *>(result), kKeyLength);
}

// The faster form once it gave the reference's key for a check value (the first time
// a password is hashed or checked); the reference otherwise.
QByteArray pbkdf2(const QByteArray &password, const QByteArray &salt)
{
    static const bool fastAgrees = [] {
        const QByteArray checkSalt = QByteArrayLiteral("kelvura-standin!");
        return pbkdf2Fast("check 123", checkSalt, 1000) == pbkdf2Reference("check 123", checkSalt, 1000);
    }();
    return fastAgrees ? pbkdf2Fast(password, salt, kIterations) : pbkdf2Reference(password, salt, kIterations);
}

} // namespace

namespace Credentials {

PasswordHash hashPassword(const QString &password)
{
    const QByteArray salt = randomBytes(16);
    return PasswordHash {salt.toHex(), pbkdf2(password.toUtf8(), salt).toHex()};
}

bool verifyPassword(const QString &password, const QByteArray &saltHex, const QByteArray &hashHex)
{
    const QByteArray salt = QByteArray::fromHex(saltHex);
    if (salt.isEmpty())
        return false;
    return equalConstantTime(pbkdf2(password.toUtf8(), salt).toHex(), hashHex);
}

QString newToken()
{
    return QString::fromLatin1(randomBytes(32).toHex());
}

QByteArray tokenDigest(const QString &token)
{
    return QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex();
}

QString randomHex(int bytes)
{
    return QString::fromLatin1(randomBytes(bytes).toHex());
}

bool equalConstantTime(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace Credentials
