#include "Credentials.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>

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

QByteArray pbkdf2(const QByteArray &password, const QByteArray &salt)
{
    // One block suffices: the SHA-256 output is as long as the key.
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    mac.addData(salt);
    mac.addData(QByteArray("\x00\x00\x00\x01", 4));
    QByteArray u = mac.result();
    QByteArray result = u;
    for (int i = 1; i < kIterations; ++i) {
        mac.reset();
        mac.addData(u);
        u = mac.result();
        for (int j = 0; j < result.size(); ++j)
            result[j] = char(result[j] ^ u[j]);
    }
    return result.left(kKeyLength);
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
