#include "support/TestHome.h"

#include "platform/AppEnvironment.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QTest>

TestHome::TestHome()
{
    AppEnvironment::setHomePath(m_dir.path());
    AppEnvironment::setNow(QDateTime());
}

TestHome::~TestHome()
{
    AppEnvironment::setNow(QDateTime());
    AppEnvironment::setHomePath(QString());
}

QString TestHome::documents() const
{
    return AppEnvironment::documentsPath();
}

QString TestHome::installSeedDatabase() const
{
    const QString seed = AppEnvironment::pathForResource(QStringLiteral("Kelvura_core"), QStringLiteral("db"));
    const QString copy = documents() + QStringLiteral("/Kelvura_core.db");
    // The log files of an earlier copy must go too, or SQLite would replay them into the new one.
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(copy + QLatin1String(suffix));
    if (!QFile::copy(seed, copy))
        qWarning("TestHome: cannot copy the seed database from %s", qPrintable(seed));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    return copy;
}

QByteArray TestHome::fileDigest(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}
