#pragma once

#include <QByteArray>
#include <QString>

// Password hashes and sign-in tokens of the stand-in's accounts.
// Passwords are kept as PBKDF2-HMAC-SHA256 with a random salt per account; tokens
// are random and only their SHA-256 digest is stored. Neither is ever logged.
namespace Credentials {

struct PasswordHash
{
    QByteArray salt; // hex
    QByteArray hash; // hex
};

PasswordHash hashPassword(const QString &password);
bool verifyPassword(const QString &password, const QByteArray &saltHex, const QByteArray &hashHex);

// A new random sign-in token (64 hex characters).
QString newToken();
// The digest under which a token is stored.
QByteArray tokenDigest(const QString &token);

// Random hex text of the given number of bytes, e.g. for file names.
QString randomHex(int bytes);

// Compares two byte strings in time independent of where they differ.
bool equalConstantTime(const QByteArray &a, const QByteArray &b);

} // namespace Credentials
