#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

// Stand-in of the social-sharing service. Registration names the active platform
// types; for each of them the service asks the import handler to hand over that
// platform's SDK and the configuration handler to fill in its application ids and
// keys. For now the service only records what it was given. Secrets are never logged.
class ShareService
{
public:
    enum PlatformType : int {
        SinaWeibo = 1,
        Mail = 18,
        WeChat = 997,
        QQ = 998,
    };

    // The configuration of one platform type.
    struct PlatformConfiguration
    {
        int platformType = 0;
        QString appId;
        QString appKey;
        QString appSecret;
        QString redirectUri;
        QString authType;
        bool configured = false;

        void setupSinaWeibo(const QString &key, const QString &secret, const QString &redirect, const QString &auth);
        void setupWeChat(const QString &id, const QString &secret);
        void setupQQ(const QString &id, const QString &key, const QString &auth);
    };

    // Receives the SDKs that the import handler hands over.
    class Connector
    {
    public:
        void connect(int platformType, const QString &sdkName);
        QMap<int, QStringList> connected;
    };

    using ImportHandler = std::function<void(int platformType, Connector &connector)>;
    using ConfigurationHandler = std::function<void(int platformType, PlatformConfiguration &configuration)>;

    static constexpr const char *kAuthTypeBoth = "both";

    static void registerApp(const QString &appKey, const QList<int> &activePlatforms, const ImportHandler &onImport,
                            const ConfigurationHandler &onConfigure);
    static bool isRegistered();
    static QString appKey();
    static QList<int> activePlatforms();
    static PlatformConfiguration configuration(int platformType);
    static QStringList connectedSdks(int platformType);
    static void reset();
};
