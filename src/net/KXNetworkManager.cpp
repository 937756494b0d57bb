#include "net/KXNetworkManager.h"

#include "model/ModelList.h"
#include "net/NetworkSupport.h"
#include "platform/HttpClient.h"
#include "platform/JsonMapper.h"
#include "util/ServerConfig.h"

#include <QJsonObject>
#include <QUrl>

using NetworkSupport::newJsonClient;
using NetworkSupport::reportFailure;
using NetworkSupport::transportFailure;

namespace {
const QString kPostKey = QStringLiteral("PostKey");

QVariantMap withPostKey(const QVariantMap &parameters)
{
    QVariantMap params = parameters;
    params.insert(kPostKey, ServerConfig::postKey());
    return params;
}

// The envelope's return_info handed to read when it is an object, for the
// operations that read keys of it; anything else ends in the failure callback.
KXNetworkManager::EnvelopeSuccess withInfo(const QWNetworkManager::Failure &failure,
                                           std::function<void(const QJsonObject &)> read)
{
    const auto onInfo = NetworkSupport::withObject(failure, std::move(read));
    return [onInfo](const KXServerResponse &response) { onInfo(response.return_info); };
}

// return_info mapped to Model and handed to the success callback.
template<class Model, class Success>
KXNetworkManager::EnvelopeSuccess infoAs(const Success &success, const QWNetworkManager::Failure &failure)
{
    return withInfo(failure, [success](const QJsonObject &info) {
        if (success)
            success(Model::fromJson(info));
    });
}

// A text of return_info handed to the success callback.
KXNetworkManager::EnvelopeSuccess infoText(const QString &key, const QWNetworkManager::TextSuccess &success,
                                           const QWNetworkManager::Failure &failure)
{
    return withInfo(failure, [key, success](const QJsonObject &info) {
        if (success)
            success(JsonMapper::textValue(info, key));
    });
}
} // namespace

QString KXNetworkManager::baseURL()
{
    return ServerConfig::accountServer();
}

namespace {
// The form POST with envelope check, its failures told with their kind.
void postEnvelope(const QString &urlPattern, const QVariantMap &parameters, KXNetworkManager::EnvelopeSuccess success,
                  KXNetworkManager::DetailedFailure failure)
{
    using RequestFailure = KXNetworkManager::RequestFailure;
    auto report = [failure](RequestFailure::Kind kind, const QString &text) {
        if (failure)
            failure(RequestFailure {kind, text});
    };
    const QString token = parameters.value(QStringLiteral("token")).toString();
    HttpClient *client = newJsonClient();
    client->POST(
        QUrl(KXNetworkManager::baseURL() + urlPattern), withPostKey(parameters),
        [success, report, token, urlPattern](const HttpResponse &reply) {
            const KXServerResponse response = KXServerResponse::fromJson(reply.json);
            if (!response.return_code.isNull())
                emit sessionEvents()->accountServerAnswered(urlPattern);
            if (response.isSuccess()) {
                if (success)
                    success(response);
            } else {
                RequestFailure::Kind kind = RequestFailure::Refused;
                if (response.return_code.isNull())
                    kind = RequestFailure::BadReply;
                else if (response.return_code == QLatin1String("Fail")
                         && response.return_msg == KXNetworkManager::sessionEndedText())
                    kind = RequestFailure::SessionEnded;
                if (kind == RequestFailure::SessionEnded)
                    SessionEvents::announceEnded(token);
                report(kind, response.return_msg);
            }
        },
        [report](const HttpError &error) { report(RequestFailure::Transport, error.description); });
}

KXNetworkManager::DetailedFailure plainFailure(const QWNetworkManager::Failure &failure)
{
    return [failure](const KXNetworkManager::RequestFailure &f) { reportFailure(failure, f.text); };
}
} // namespace

void KXNetworkManager::postRequestWithUrlPattern(const QString &urlPattern, const QVariantMap &parameters,
                                                 EnvelopeSuccess success, Failure failure)
{
    postEnvelope(urlPattern, parameters, std::move(success), plainFailure(failure));
}

void KXNetworkManager::getRequestWithUrlPattern(const QString &urlPattern, const QVariantMap &parameters,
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
                                           const QWNetworkManager::Failure &failure)
{
    return withInfo(failure, [success](const QJsonObject &info) {
        if (success)
            success(JsonMapper::textValue(info, QStringLiteral("token")),
                    JsonMapper::textValue(info, QStringLiteral("headimgurl")),
                    JsonMapper::intValue(info, QStringLiteral("id")));
    });
}

KXNetworkManager::EnvelopeSuccess nothing(const KXNetworkManager::VoidSuccess &success)
{
    return [success](const KXServerResponse &) {
        if (success)
            success();
    };
}
} // namespace

void KXNetworkManager::loginWithParam(const KXUserLoginParam &param, LoginSuccess success, Failure failure)
{
    postRequestWithUrlPattern(QStringLiteral("/index/UserLogin"), param.toParams(), signedIn(success, failure),
                              failure);
}

void KXNetworkManager::getNewsForHomeSuccess(std::function<void(const QList<KXHomeNews> &)> success, Failure failure)
{
    postRequestWithUrlPattern(QStringLiteral("/index/IndexNews"), {},
                              withInfo(failure,
                                       [success](const QJsonObject &info) {
                                           const QList<KXHomeNews> news =
                                               modelsFromArray<KXHomeNews>(info.value(QStringLiteral("list")));
                                           if (success)
                                               success(news);
                                       }),
                              failure);
}

namespace {
// "/index/VeriPhoneExist": a "Success" reply says whether the number is registered
// ("existed") or not (any other message); the success callback runs when that is
// what the caller wants, otherwise the failure callback with the text that says so.
void checkPhone(const QString &phone, bool wantRegistered, const KXNetworkManager::VoidSuccess &success,
                const QWNetworkManager::Failure &failure)
{
    KXNetworkManager::postRequestWithUrlPattern(
        QStringLiteral("/index/VeriPhoneExist"), {{QStringLiteral("phone"), phone}},
        [wantRegistered, success, failure](const KXServerResponse &response) {
            const bool registered = response.return_msg == QLatin1String("existed");
            if (registered != wantRegistered) {
                reportFailure(failure, registered ? KXNetworkManager::phoneRegisteredText()
                                                  : KXNetworkManager::phoneNotRegisteredText());
                return;
            }
            if (success)
                success();
        },
        failure);
}
} // namespace

void KXNetworkManager::verifyPhoneNumber(const QString &phone, VoidSuccess success, Failure failure)
{
    checkPhone(phone, false, success, failure);
}

void KXNetworkManager::verifyPhoneNumberRegistered(const QString &phone, VoidSuccess success, Failure failure)
{
    checkPhone(phone, true, success, failure);
}

void KXNetworkManager::registerWithParam(const KXUserLoginParam &param, LoginSuccess success, Failure failure)
{
    postRequestWithUrlPattern(QStringLiteral("/index/UserReg"), param.toParams(), signedIn(success, failure), failure);
}

void KXNetworkManager::resetPasswordWithParam(const KXUserLoginParam &param, VoidSuccess success, Failure failure)
{
    QVariantMap params;
    if (!param.phone.isNull())
        params.insert(QStringLiteral("phone"), param.phone);
    if (!param.password.isNull())
        params.insert(QStringLiteral("new_password"), param.password);
    postRequestWithUrlPattern(QStringLiteral("/index/FindPass"), params, nothing(success), failure);
}

void KXNetworkManager::logoutWithToken(const QString &token, VoidSuccess success, Failure failure)
{
    requestLogout(token, std::move(success), plainFailure(failure));
}

void KXNetworkManager::requestLogout(const QString &token, VoidSuccess success, DetailedFailure failure)
{
    postEnvelope(QStringLiteral("/index/OutLogin"), {{QStringLiteral("token"), token}}, nothing(success),
                 std::move(failure));
}

void KXNetworkManager::getUserInfoWithParam(const QString &token, ProfileSuccess success, Failure failure)
{
    requestUserInfo(token, std::move(success), plainFailure(failure));
}

void KXNetworkManager::requestUserInfo(const QString &token, ProfileSuccess success, DetailedFailure failure)
{
    // A payload that is not an object is a reply we cannot read.
    const Failure unreadable = [failure](const QString &text) {
        if (failure)
            failure(RequestFailure {RequestFailure::BadReply, text});
    };
    postEnvelope(QStringLiteral("/index/FindHomeItem"), {{QStringLiteral("token"), token}},
                 infoAs<KXGetUserInfoModel>(success, unreadable), [success, failure](const RequestFailure &f) {
                     // An account without a person record is not a failure.
                     if (f.kind == RequestFailure::Refused && f.text == noPersonRecordText()) {
                         if (success)
                             success(std::nullopt);
                         return;
                     }
                     if (failure)
                         failure(f);
                 });
}

void KXNetworkManager::setUserInfoWithParam(const KXSetUserInfoModel &param, qint64 memberID, VoidSuccess success,
                                            Failure failure)
{
    QVariantMap params = param.toParams();
    params.insert(QStringLiteral("id"), QString::number(memberID));
    postRequestWithUrlPattern(QStringLiteral("/index/InsertPerson"), params, nothing(success), failure);
}

void KXNetworkManager::insertUserWithParam(const KXSetUserInfoModel &param, VoidSuccess success, Failure failure)
{
    postRequestWithUrlPattern(QStringLiteral("/index/InsertPerson"), param.toParams(), nothing(success), failure);
}

void KXNetworkManager::uploadImage(const QImage &image, TextSuccess success, Failure failure)
{
    HttpClient *client = newJsonClient();
    const EnvelopeSuccess onSuccess = infoText(QStringLiteral("file_path"), success, failure);
    client->POSTMultipart(
        QUrl(baseURL() + QStringLiteral("/fileupload/douploadimg/client")), {},
        {HttpFilePart {QStringLiteral("updoimgfile"), QStringLiteral("avatar.jpg"), QStringLiteral("image/jpeg"),
                       jpegData(image)}},
        [onSuccess, failure](const HttpResponse &reply) {
            const KXServerResponse response = KXServerResponse::fromJson(reply.json);
            if (response.isSuccess())
                onSuccess(response);
            else
                reportFailure(failure, response.return_msg);
        },
        transportFailure(failure));
}

void KXNetworkManager::setUserAvatarWithToken(const QString &token, const QString &url, TextSuccess success,
                                              Failure failure)
{
    postRequestWithUrlPattern(QStringLiteral("/index/EditUserAvatar"),
                              {{QStringLiteral("token"), token}, {QStringLiteral("url"), url}},
                              infoText(QStringLiteral("avatar"), success, failure), failure);
}

void KXNetworkManager::showDetectionInstruction(qint32 type, qint32 state, TextSuccess success, Failure failure)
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

void KXNetworkManager::getBannerImageSuccess(std::function<void(const KXBannerInfo &)> success, Failure failure)
{
    postRequestWithUrlPattern(QStringLiteral("/index/IndexV1"), {}, infoAs<KXBannerInfo>(success, failure), failure);
}

void KXNetworkManager::getLaunchImageSuccess(std::function<void(const KXLaunchInfo &)> success, Failure failure)
{
    postRequestWithUrlPattern(QStringLiteral("/index/LoadAdvert"), {}, infoAs<KXLaunchInfo>(success, failure), failure);
}
