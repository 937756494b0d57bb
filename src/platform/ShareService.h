#pragma once

#include <QImage>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

// Stand-in of the social-sharing service. Registration names the active platform
// types; for each of them the service asks the import handler to hand over that
// platform's SDK and the configuration handler to fill in its application ids and
// keys. Secrets are never logged.
//
// Sharing: no platform SDK exists here, so of the destinations only copying the
// link works (to the clipboard); sharing to a platform reports a failure saying that
// the platform is not available on this machine. The sheet that offers the
// destinations is ShareSheet (platform/ui).
//
// A request for a platform user answers, after the usual asynchronous hop, with
// state StateFail and an error saying that the platform is not available here.
class ShareService
{
public:
    enum PlatformType : int {
        SinaWeibo = 1,
        Mail = 18,
        WeChat = 997,
        QQ = 998,
        Copy = 21, // copying the link: the one destination that works here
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

    // A platform user's sign-in credential. The token is a secret: never log it.
    struct Credential
    {
        QString uid;
        QString token;
        QString secret;
    };

    // A platform user as the platform hands it over. uid and credential are secrets
    // of that user: never log them.
    struct User
    {
        int platformType = 0;
        QString uid;
        QString nickname;
        Credential credential;
    };

    struct Error
    {
        int code = 0;
        QString description;
    };

    // state is a ResponseState (below): StateSuccess with the user, else the error.
    using UserInfoHandler = std::function<void(int state, const User &user, const Error &error)>;

    // Asks the platform for its signed-in user. The handler runs once, on the main
    // thread, from the event loop (never inside this call).
    static void getUserInfo(int platformType, const UserInfoHandler &handler);

    // Replaces the platform side of getUserInfo (tests: a platform that answers with a
    // user); an empty function restores the default answer.
    using UserInfoSource = std::function<void(int platformType, const UserInfoHandler &handler)>;
    static void setUserInfoSourceForTesting(const UserInfoSource &source);

    // The error of a platform that is not available on this device.
    static Error notAvailableError(int platformType);

    static void registerApp(const QString &appKey, const QList<int> &activePlatforms, const ImportHandler &onImport,
                            const ConfigurationHandler &onConfigure);
    static bool isRegistered();
    static QString appKey();
    static QList<int> activePlatforms();
    static PlatformConfiguration configuration(int platformType);
    static QStringList connectedSdks(int platformType);
    static void reset();

    // ---- Sharing

    enum ContentType : int { ContentTypeAuto = 0, ContentTypeText = 1, ContentTypeImage = 2, ContentTypeWebPage = 3 };
    enum ResponseState : int { StateBegin = 0, StateSuccess = 1, StateFail = 2, StateCancel = 3 };

    // What a share carries.
    struct ShareContent
    {
        QString text;
        QList<QImage> images;
        QUrl url;
        QString title;
        int contentType = ContentTypeAuto;
    };

    // Every change of a share's state: begun, succeeded, failed (with the error's
    // description) or cancelled. platformType is 0 for a sheet cancelled as a whole.
    using StateHandler = std::function<void(int platformType, ResponseState state, const QString &errorDescription)>;

    // The destinations a share sheet offers by default: the registered platforms in
    // their order, then copying the link.
    static QList<int> defaultShareDestinations();
    // The name of a destination as the sheet shows it ("微信", "复制链接").
    static QString platformName(int platformType);
    // Shares to one destination: begun, then success or failure. Copying puts the
    // link (or, without one, the text) on the clipboard; any other destination fails
    // as unavailable here.
    static void share(int platformType, const ShareContent &content, const StateHandler &handler);
    // The failure text of a destination that is not available here.
    static QString unavailableText(int platformType);
};
