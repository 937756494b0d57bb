#include "platform/ShareService.h"

#include "platform/Logging.h"

namespace {
struct State
{
    bool registered = false;
    QString key;
    QList<int> platforms;
    QMap<int, ShareService::PlatformConfiguration> configurations;
    ShareService::Connector connector;
};

State &state()
{
    static State s;
    return s;
}
} // namespace

void ShareService::PlatformConfiguration::setupSinaWeibo(const QString &key, const QString &secret,
                                                         const QString &redirect, const QString &auth)
{
    appKey = key;
    appSecret = secret;
    redirectUri = redirect;
    authType = auth;
    configured = true;
}

void ShareService::PlatformConfiguration::setupWeChat(const QString &id, const QString &secret)
{
    appId = id;
    appSecret = secret;
    configured = true;
}

void ShareService::PlatformConfiguration::setupQQ(const QString &id, const QString &key, const QString &auth)
{
    appId = id;
    appKey = key;
    authType = auth;
    configured = true;
}

void ShareService::Connector::connect(int platformType, const QString &sdkName)
{
    connected[platformType].append(sdkName);
}

void ShareService::registerApp(const QString &appKey, const QList<int> &activePlatforms, const ImportHandler &onImport,
                               const ConfigurationHandler &onConfigure)
{
    State &s = state();
    s = State();
    s.registered = true;
    s.key = appKey;
    s.platforms = activePlatforms;
    for (int type : activePlatforms) {
        if (onImport)
            onImport(type, s.connector);
        PlatformConfiguration config;
        config.platformType = type;
        if (onConfigure)
            onConfigure(type, config);
        s.configurations.insert(type, config);
    }
    qCInfo(lcKelvura) << "Sharing service registered for platform types" << activePlatforms;
}

bool ShareService::isRegistered()
{
    return state().registered;
}

QString ShareService::appKey()
{
    return state().key;
}

QList<int> ShareService::activePlatforms()
{
    return state().platforms;
}

ShareService::PlatformConfiguration ShareService::configuration(int platformType)
{
    return state().configurations.value(platformType);
}

QStringList ShareService::connectedSdks(int platformType)
{
    return state().connector.connected.value(platformType);
}

void ShareService::reset()
{
    state() = State();
}
