#include "util/ServerConfig.h"

#include "KelvuraConfig.h"
#include "platform/SmsService.h"

#include <QUrl>

namespace {
QString g_account;
QString g_detect;

QString withoutTrailingSlash(QString base)
{
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

QString resolve(const QString &override, const char *envName, const char *compiled)
{
    if (!override.isEmpty())
        return withoutTrailingSlash(override);
    const QString env = qEnvironmentVariable(envName);
    if (!env.isEmpty())
        return withoutTrailingSlash(env);
    return withoutTrailingSlash(QString::fromUtf8(compiled));
}
} // namespace

QString ServerConfig::accountServer()
{
    return resolve(g_account, "KELVURA_ACCOUNT_SERVER", KELVURA_ACCOUNT_SERVER);
}

QString ServerConfig::detectServer()
{
    return resolve(g_detect, "KELVURA_DETECT_SERVER", KELVURA_DETECT_SERVER);
}

QString ServerConfig::postKey()
{
    return QString::fromUtf8(KELVURA_POST_KEY);
}

void ServerConfig::setAccountServer(const QString &base)
{
    g_account = base;
}

void ServerConfig::setDetectServer(const QString &base)
{
    g_detect = base;
}

QStringList ServerConfig::cookieHosts()
{
    QStringList hosts;
    for (const QString &address : {accountServer(), detectServer(), SmsService::serviceAddress()}) {
        const QString host = QUrl(address).host();
        if (!host.isEmpty() && !hosts.contains(host, Qt::CaseInsensitive))
            hosts << host;
    }
    return hosts;
}
