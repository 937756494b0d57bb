#include "platform/ShareService.h"

#include "platform/Logging.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>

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

ShareService::UserInfoSource &userInfoSource()
{
    static ShareService::UserInfoSource source;
    return source;
}

constexpr int kNotAvailableCode = 204;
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

QList<int> ShareService::defaultShareDestinations()
{
    QList<int> destinations = state().platforms;
    destinations.removeAll(Copy);
    destinations.append(Copy);
    return destinations;
}

QString ShareService::platformName(int platformType)
{
    switch (platformType) {
    case SinaWeibo:
        return QStringLiteral("新浪微博");
    case Mail:
        return QStringLiteral("邮件");
    case WeChat:
        return QStringLiteral("微信");
    case QQ:
        return QStringLiteral("QQ");
    case Copy:
        return QStringLiteral("复制链接");
    default:
        return QStringLiteral("平台%1").arg(platformType);
    }
}

QString ShareService::unavailableText(int platformType)
{
    return QStringLiteral("本机无法分享到%1").arg(platformName(platformType));
}

void ShareService::share(int platformType, const ShareContent &content, const StateHandler &handler)
{
    auto report = [&handler, platformType](ResponseState s, const QString &error = QString()) {
        if (handler)
            handler(platformType, s, error);
    };
    report(StateBegin);
    if (platformType != Copy) {
        report(StateFail, unavailableText(platformType));
        return;
    }
    QClipboard *clipboard =
        qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
    const QString text = content.url.isEmpty() ? content.text : content.url.toString();
    if (!clipboard || text.isEmpty()) {
        report(StateFail, clipboard ? QStringLiteral("没有可复制的链接") : QStringLiteral("剪贴板不可用"));
        return;
    }
    clipboard->setText(text);
    report(StateSuccess);
}

ShareService::Error ShareService::notAvailableError(int platformType)
{
    return Error {
        kNotAvailableCode,
        QStringLiteral("Platform %1 is not available on this device (no platform SDK installed)").arg(platformType)};
}

void ShareService::getUserInfo(int platformType, const UserInfoHandler &handler)
{
    const UserInfoSource source = userInfoSource();
    // The answer always comes from the event loop, as the platforms' answers do.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [platformType, handler, source] {
            if (source) {
                source(platformType, handler);
                return;
            }
            if (handler)
                handler(StateFail, User {}, notAvailableError(platformType));
        },
        Qt::QueuedConnection);
}

void ShareService::setUserInfoSourceForTesting(const UserInfoSource &source)
{
    userInfoSource() = source;
}
