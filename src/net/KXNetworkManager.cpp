#include "net/KXNetworkManager.h"

#include "platform/HttpClient.h"
#include "platform/JsonMapper.h"
#include "util/ServerConfig.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>

namespace {
const QString kPostKey = QStringLiteral("PostKey");

void reportFailure(const QWNetworkManager::Failure &failure, const QString &text)
{
    if (failure)
        failure(text);
}

HttpClient::FailureHandler transportFailure(const QWNetworkManager::Failure &failure)
{
    return [failure](const HttpError &error) { reportFailure(failure, error.description); };
}

QVariantMap withPostKey(const QVariantMap &parameters)
{
    QVariantMap params = parameters;
    params.insert(kPostKey, ServerConfig::postKey());
    return params;
}


// The envelope's return_info as an object for the operations that read keys of it;
// anything else ends in the failure callback.
bool infoObject(const KXServerResponse &response, const QWNetworkManager::Failure &failure,
                const QString &unexpected, QJsonObject *object)
{
    if (!response.return_info.isObject()) {
        reportFailure(failure, unexpected);
        return false;
    }
    *object = response.return_info.toObject();
    return true;
}
} // namespace

QString KXNetworkManager::baseURL()
{
    return ServerConfig::accountServer();
}

void KXNetworkManager::postRequestWithUrlPattern(const QString &urlPattern,
                                                 const QVariantMap &parameters,
                                                 EnvelopeSuccess success, Failure failure)
{
    auto *client = new HttpClient;
    client->setReplySerializer(HttpClient::ReplySerializer::Json);
    client->setAcceptableContentTypes(jsonContentTypes());
    client->POST(
        QUrl(baseURL() + urlPattern), withPostKey(parameters),
        [success, failure](const HttpResponse &reply) {
            const KXServerResponse response = KXServerResponse::fromJson(reply.json);
            if (response.isSuccess()) {
                if (success)
                    success(response);
            } else {
                reportFailure(failure, response.return_msg);
            }
        },
        transportFailure(failure));
}

void KXNetworkManager::getRequestWithUrlPattern(const QString &urlPattern,
                                                const QVariantMap &parameters,
                                                DataSuccess success, Failure failure)
{
    auto *client = new HttpClient;
    client->setReplySerializer(HttpClient::ReplySerializer::Raw);
    client->setAcceptableContentTypes({QStringLiteral("text/html")});
    client->GET(
        QUrl(baseURL() + urlPattern), withPostKey(parameters),
        [success](const HttpResponse &reply) {
            if (success)
                success(reply.body);
        },
        transportFailure(failure));
}

namespace {
KXNetworkManager::EnvelopeSuccess signedIn(const KXNetworkManager::LoginSuccess &success,
                                           const QWNetworkManager::Failure &failure,
                                           const QString &unexpected)
{
    return [success, failure, unexpected](const KXServerResponse &response) {
        QJsonObject info;
        if (!infoObject(response, failure, unexpected, &info))
            return;
        if (success)
            success(JsonMapper::textValue(info, QStringLiteral("token")),
                    JsonMapper::textValue(info, QStringLiteral("headimgurl")),
                    JsonMapper::intValue(info, QStringLiteral("id")));
    };
}

KXNetworkManager::EnvelopeSuccess nothing(const KXNetworkManager::VoidSuccess &success)
{
    return [success](const KXServerResponse &) {
        if (success)
            success();
    };
}
} // namespace

void KXNetworkManager::loginWithParam(const KXUserLoginParam &param, LoginSuccess success,
                                      Failure failure)
{
    postRequestWithUrlPattern(QStringLiteral("/index/UserLogin"), param.toParams(),
                              signedIn(success, failure, unexpectedReplyText()), failure);
}

void KXNetworkManager::getNewsForHomeSuccess(
    std::function<void(const QList<KXHomeNews> &)> success, Failure failure)
{
    const QString unexpected = unexpectedReplyText();
    postRequestWithUrlPattern(
        QStringLiteral("/index/IndexNews"), {},
        [success, failure, unexpected](const KXServerResponse &response) {
            QJsonObject info;
            if (!infoObject(response, failure, unexpected, &info))
                return;
            QList<KXHomeNews> news;
            const QJsonArray list = info.value(QStringLiteral("list")).toArray();
            for (const QJsonValue &item : list) {
                if (item.isObject())
                    news.append(KXHomeNews::fromJson(item));
            }
            if (success)
                success(news);
        },
        failure);
}

void KXNetworkManager::verifyPhoneNumber(const QString &phone, VoidSuccess success,
                                         Failure failure)
{
    postRequestWithUrlPattern(
        QStringLiteral("/index/VeriPhoneExist"), {{QStringLiteral("phone"), phone}},
        [success, failure](const KXServerResponse &response) {
            if (response.return_msg == QLatin1String("existed")) {
                reportFailure(failure, phoneRegisteredText());
                return;
            }
            if (success)
                success();
        },
        failure);
}

void KXNetworkManager::registerWithParam(const KXUserLoginParam &param, LoginSuccess success,
                                         Failure failure)
{
    postRequestWithUrlPattern(QStringLiteral("/index/UserReg"), param.toParams(),
                              signedIn(success, failure, unexpectedReplyText()), failure);
}

void KXNetworkManager::resetPasswordWithParam(const KXUserLoginParam &param, VoidSuccess success,
                                              Failure failure)
{
    QVariantMap params;
    if (!param.phone.isNull())
        params.insert(QStringLiteral("phone"), param.phone);
    if (!param.password.isNull())
        params.insert(QStringLiteral("new_password"), param.password);
    postRequestWithUrlPattern(QStringLiteral("/index/FindPass"), params, nothing(success),
                              failure);
}

void KXNetworkManager::logoutWithToken(const QString &token, VoidSuccess success,
                                       Failure failure)
{
    postRequestWithUrlPattern(QStringLiteral("/index/OutLogin"),
                              {{QStringLiteral("token"), token}}, nothing(success), failure);
}

void KXNetworkManager::getUserInfoWithParam(
    const QString &token, std::function<void(const std::optional<KXGetUserInfoModel> &)> success,
    Failure failure)
{
    const QString unexpected = unexpectedReplyText();
    postRequestWithUrlPattern(
        QStringLiteral("/index/FindHomeItem"), {{QStringLiteral("token"), token}},
        [success, failure, unexpected](const KXServerResponse &response) {
            QJsonObject info;
            if (!infoObject(response, failure, unexpected, &info))
                return;
            if (success)
                success(KXGetUserInfoModel::fromJson(info));
        },
        [success, failure](const QString &message) {
            // An account without a person record is not a failure.
            if (message == noPersonRecordText()) {
                if (success)
                    success(std::nullopt);
                return;
            }
            reportFailure(failure, message);
        });
}

void KXNetworkManager::setUserInfoWithParam(const KXSetUserInfoModel &param, qint64 memberID,
                                            VoidSuccess success, Failure failure)
{
    QVariantMap params = param.toParams();
    params.insert(QStringLiteral("id"), QString::number(memberID));
    postRequestWithUrlPattern(QStringLiteral("/index/InsertPerson"), params, nothing(success),
                              failure);
}

void KXNetworkManager::insertUserWithParam(const KXSetUserInfoModel &param, VoidSuccess success,
                                           Failure failure)
{
    postRequestWithUrlPattern(QStringLiteral("/index/InsertPerson"), param.toParams(),
                              nothing(success), failure);
}

void KXNetworkManager::uploadImage(const QImage &image, TextSuccess success, Failure failure)
{
    auto *client = new HttpClient;
    client->setReplySerializer(HttpClient::ReplySerializer::Json);
    client->setAcceptableContentTypes(jsonContentTypes());
    const QString unexpected = unexpectedReplyText();
    client->POSTMultipart(
        QUrl(baseURL() + QStringLiteral("/fileupload/douploadimg/client")), {},
        {HttpFilePart{QStringLiteral("updoimgfile"), QStringLiteral("avatar.jpg"),
                      QStringLiteral("image/jpeg"), jpegData(image)}},
        [success, failure, unexpected](const HttpResponse &reply) {
            const KXServerResponse response = KXServerResponse::fromJson(reply.json);
            if (!response.isSuccess()) {
                reportFailure(failure, response.return_msg);
                return;
            }
            QJsonObject info;
            if (!infoObject(response, failure, unexpected, &info))
                return;
            if (success)
                success(JsonMapper::textValue(info, QStringLiteral("file_path")));
        },
        transportFailure(failure));
}

void KXNetworkManager::setUserAvatarWithToken(const QString &token, const QString &url,
                                              TextSuccess success, Failure failure)
{
    const QString unexpected = unexpectedReplyText();
    postRequestWithUrlPattern(
        QStringLiteral("/index/EditUserAvatar"),
        {{QStringLiteral("token"), token}, {QStringLiteral("url"), url}},
        [success, failure, unexpected](const KXServerResponse &response) {
            QJsonObject info;
            if (!infoObject(response, failure, unexpected, &info))
                return;
            if (success)
                success(JsonMapper::textValue(info, QStringLiteral("avatar")));
        },
        failure);
}

void KXNetworkManager::showDetectionInstruction(qint32 type, qint32 state, TextSuccess success,
                                                Failure failure)
{
    getRequestWithUrlPattern(
        QStringLiteral("/index/FindTestNotes"),
        {{QStringLiteral("type"), qint64(type)}, {QStringLiteral("state"), qint64(state)}},
        [success](const QByteArray &data) {
            if (success)
                success(textFromUTF8(data));
        },
        std::move(failure));
}

void KXNetworkManager::getBannerImageSuccess(std::function<void(const KXBannerInfo &)> success,
                                             Failure failure)
{
    const QString unexpected = unexpectedReplyText();
    postRequestWithUrlPattern(
        QStringLiteral("/index/IndexV1"), {},
        [success, failure, unexpected](const KXServerResponse &response) {
            QJsonObject info;
            if (!infoObject(response, failure, unexpected, &info))
                return;
            if (success)
                success(KXBannerInfo::fromJson(info));
        },
        failure);
}

void KXNetworkManager::getLaunchImageSuccess(std::function<void(const KXLaunchInfo &)> success,
                                             Failure failure)
{
    const QString unexpected = unexpectedReplyText();
    postRequestWithUrlPattern(
        QStringLiteral("/index/LoadAdvert"), {},
        [success, failure, unexpected](const KXServerResponse &response) {
            QJsonObject info;
            if (!infoObject(response, failure, unexpected, &info))
                return;
            if (success)
                success(KXLaunchInfo::fromJson(info));
        },
        failure);
}
