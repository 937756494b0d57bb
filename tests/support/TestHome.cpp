#include "support/TestHome.h"

#include "platform/AppEnvironment.h"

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
    QFile::remove(copy);
    if (!QFile::copy(seed, copy))
        qWarning("TestHome: cannot copy the seed database from %s", qPrintable(seed));
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    return copy;
}
