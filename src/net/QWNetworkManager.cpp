#include "net/QWNetworkManager.h"

#include "net/DetectServerEvents.h"
#include "net/NetworkSupport.h"
#include "net/SessionEvents.h"
#include "platform/HttpClient.h"
#include "platform/JsonMapper.h"
#include "util/ServerConfig.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QThread>
#include <QThreadPool>
#include <QUrl>
#include <atomic>

using NetworkSupport::newJsonClient;
using NetworkSupport::reportFailure;
using NetworkSupport::transportFailure;
using NetworkSupport::withObject;

namespace {
const QString kSid = QStringLiteral("Session");

QVariantMap signInPair(const QString &token)
{
    return QVariantMap {{QStringLiteral("sid"), kSid}, {QStringLiteral("token"), token}};
}

// The sign-in token a request carries ("token", or "sid" where an older operation
// puts it there), null when it carries none.
QString tokenOf(const QVariantMap &parameters)
{
    const QString token = parameters.value(QStringLiteral("token")).toString();
    if (!token.isEmpty())
        return token;
    const QString sid = parameters.value(QStringLiteral("sid")).toString();
    return sid == kSid ? QString() : sid;
}

// Hands the envelope's result to onResult when its code is the success code (and
// announces the success of path, unless it is null: the caller does), otherwise the
// envelope's code and message to the failure callback; a refusal saying that the
// request's token is no longer a session is announced first.
void checkEnvelope(const QString &path, const QJsonValue &json, const QString &successCode,
                   const std::function<void(const QJsonValue &)> &onResult,
                   const QWNetworkManager::DetailedFailure &failure, const QString &token = QString())
{
    const QWServerResponse response = QWServerResponse::fromJson(json);
    if (response.code == successCode) {
        if (onResult)
            onResult(response.result);
        if (!path.isNull())
            emit detectServerEvents()->requestSucceeded(path);
    } else {
        if (response.message == SessionEvents::endedText())
            SessionEvents::announceEnded(token);
        if (failure)
            failure(QWNetworkManager::RequestFailure {response.code, response.message});
    }
}

QWNetworkManager::DetailedFailure detailed(const QWNetworkManager::Failure &failure)
{
    if (!failure)
        return {};
    return [failure](const QWNetworkManager::RequestFailure &f) { failure(f.text); };
}

HttpClient::FailureHandler detailedTransportFailure(const QWNetworkManager::DetailedFailure &failure)
{
    return [failure](const HttpError &error) {
        if (failure)
            failure(QWNetworkManager::RequestFailure {QString(), error.description});
    };
}

// The avatar address: base address, then prefix, then the result's "faceurl".
QWNetworkManager::ResultSuccess faceAddress(const QString &prefix, const QWNetworkManager::TextSuccess &success,
                                            const QWNetworkManager::Failure &failure)
{
    return withObject(failure, [prefix, success](const QJsonObject &result) {
        const QString face = JsonMapper::textValue(result, QStringLiteral("faceurl"));
        if (success)
            success(QWNetworkManager::baseURL() + prefix + face);
    });
}

} // namespace

QString QWNetworkManager::baseURL()
{
    return ServerConfig::detectServer();
}

QByteArray QWNetworkManager::jpegData(const QImage &image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 50);
    return data;
}

QString QWNetworkManager::textFromUTF8(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return QString(QLatin1String(""));
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return QString();
    return text;
}

QString QWNetworkManager::articleURLWithID(qint64 articleID)
{
    return baseURL() + QStringLiteral("/news/showNews?id=") + QString::number(articleID);
}

void QWNetworkManager::GetRequestWithUrlPattern(const QString &urlPattern, const QVariantMap &parameters,
                                                const QString &successCodeString, ResultSuccess success,
                                                Failure failure)
{
    getRequestWithDetailedFailure(urlPattern, parameters, successCodeString, std::move(success), detailed(failure));
}

void QWNetworkManager::getRequestWithDetailedFailure(const QString &urlPattern, const QVariantMap &parameters,
                                                     const QString &successCodeString, ResultSuccess success,
                                                     DetailedFailure failure)
{
    HttpClient *client = newJsonClient();
    client->GET(
        QUrl(baseURL() + urlPattern), parameters,
        [urlPattern, successCodeString, success, failure, token = tokenOf(parameters)](const HttpResponse &response) {
            checkEnvelope(urlPattern, response.json, successCodeString, success, failure, token);
        },
        detailedTransportFailure(failure));
}

void QWNetworkManager::registerWithModel(const QWRegisterParamModel &model, ResultSuccess success, Failure failure)
{
    GetRequestWithUrlPattern(QStringLiteral("/customer/customerCreate"), model.toParams(), QStringLiteral("10000"),
                             std::move(success), std::move(failure));
}

namespace {
// A user from the result's "Customer" object.
QWNetworkManager::ResultSuccess customerOf(const QWNetworkManager::UserSuccess &success,
                                           const QWNetworkManager::Failure &failure)
{
    return withObject(failure, [success](const QJsonObject &result) {
        const UserInfoModel user = UserInfoModel::fromJson(result.value(QStringLiteral("Customer")).toObject());
        if (success)
            success(user);
    });
}
} // namespace

void QWNetworkManager::loginWithModel(const QWLoginParamModel &model, UserSuccess success, Failure failure)
{
    GetRequestWithUrlPattern(QStringLiteral("/index/login"), model.toParams(), QStringLiteral("10000"),
                             customerOf(success, failure), failure);
}

void QWNetworkManager::updateUserInfoWithToken(const QString &token, const QString &key, const QVariant &value,
                                               ResultSuccess success, Failure failure)
{
    QVariantMap params = signInPair(token);
    params.insert(QStringLiteral("key"), key);
    params.insert(QStringLiteral("val"), value);
    GetRequestWithUrlPattern(QStringLiteral("/customer/customerEdit"), params, QStringLiteral("10000"),
                             std::move(success), std::move(failure));
}

void QWNetworkManager::getUserInfoWithSid(const QString &sid, UserSuccess success, Failure failure)
{
    GetRequestWithUrlPattern(QStringLiteral("/customer/customerView"), QVariantMap {{QStringLiteral("sid"), sid}},
                             QStringLiteral("10000"), customerOf(success, failure), failure);
}

void QWNetworkManager::resetPasswordWithModel(const QWLoginParamModel &model, ResultSuccess success, Failure failure)
{
    QVariantMap params;
    if (!model.name.isNull())
        params.insert(QStringLiteral("telephone"), model.name);
    if (!model.pass.isNull())
        params.insert(QStringLiteral("newpass"), model.pass);
    GetRequestWithUrlPattern(QStringLiteral("/customer/customerResetPassword"), params, QStringLiteral("10000"),
                             std::move(success), std::move(failure));
}

void QWNetworkManager::logoutWithToken(const QString &token, ResultSuccess success, Failure failure)
{
    GetRequestWithUrlPattern(QStringLiteral("/index/logout"), signInPair(token), QStringLiteral("10000"),
                             std::move(success), std::move(failure));
}

void QWNetworkManager::getUserAvatarUrlWithToken(const QString &token, TextSuccess success, Failure failure)
{
    GetRequestWithUrlPattern(QStringLiteral("/customer/customerViewFace"), signInPair(token), QStringLiteral("10101"),
                             faceAddress(QStringLiteral("/"), success, failure), failure);
}

namespace {
// The value of a single key with a dot ("record.list") of the result object,
// wrapped under the model's list field for mapping.
QJsonObject wrapDottedKey(const QJsonObject &result, const QString &dottedKey, const QString &field)
{
    QJsonObject wrapped;
    if (result.contains(dottedKey))
        wrapped.insert(field, result.value(dottedKey));
    return wrapped;
}

// A model whose list field is built from the single dotted key of the result object.
template<class Model>
QWNetworkManager::ResultSuccess dottedListOf(const QString &dottedKey, const QString &field,
                                             const std::function<void(const Model &)> &success,
                                             const QWNetworkManager::Failure &failure)
{
    return withObject(failure, [dottedKey, field, success](const QJsonObject &result) {
        const Model model = Model::fromJson(wrapDottedKey(result, dottedKey, field));
        if (success)
            success(model);
    });
}
} // namespace

void QWNetworkManager::getMedicalRecordsWithToken(const QString &token,
                                                  std::function<void(const MedicalRecordModel &)> success,
                                                  Failure failure)
{
    GetRequestWithUrlPattern(
        QStringLiteral("/customer/customerGetRecord"), signInPair(token), QStringLiteral("10006"),
        dottedListOf<MedicalRecordModel>(QStringLiteral("record.list"), QStringLiteral("recordList"), success, failure),
        failure);
}

void QWNetworkManager::getBriefInformationListWithModel(const QWInformationParamModel &model,
                                                        std::function<void(const BriefInformationList &)> success,
                                                        Failure failure)
{
    GetRequestWithUrlPattern(
        QStringLiteral("/news/getNews"), model.toParams(), QStringLiteral("200"),
        dottedListOf<BriefInformationList>(QStringLiteral("news.list"), QStringLiteral("newsList"), success, failure),
        failure);
}

void QWNetworkManager::uploadScannedResultWithToken(const QString &token, const ScannedResult &model,
                                                    ResultSuccess success, Failure failure)
{
    uploadScannedResult(token, model, std::move(success), detailed(failure));
}

void QWNetworkManager::uploadScannedResult(const QString &token, const ScannedResult &model, ResultSuccess success,
                                           DetailedFailure failure)
{
    QVariantMap params = signInPair(token);
    const QVariantMap upload = model.convertToServerUploadParamDict();
    for (auto it = upload.constBegin(); it != upload.constEnd(); ++it)
        params.insert(it.key(), it.value());
    getRequestWithDetailedFailure(QStringLiteral("/detect/receiveDetect"), params, QStringLiteral("10000"),
                                  std::move(success), std::move(failure));
}

namespace {
std::atomic<bool> g_historyDecodedOnMainThread {false};

// What a history reply decodes to: the envelope's list (or no list), or the
// failure text when the reply is no JSON or not the success code.
struct DecodedHistory
{
    bool succeeded = false;
    std::optional<QList<ScannedResult>> records;
    QString failure;
};

DecodedHistory decodeHistory(const QByteArray &body, qsizetype maxRecords, const ScannedResult::RecordFilter &take,
                             const QString &token)
{
    g_historyDecodedOnMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    // As the client's JSON decoding does it: an empty body is null, bad JSON a
    // transport failure.
    QJsonValue json(QJsonValue::Null);
    if (!body.trimmed().isEmpty()) {
        QJsonParseError parseError {};
        const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
        if (parseError.error != QJsonParseError::NoError)
            return {false, std::nullopt, NetworkSupport::unexpectedReplyText()};
        if (doc.isObject())
            json = doc.object();
        else if (doc.isArray())
            json = doc.array();
    }
    DecodedHistory decoded;
    // Decoded on a worker thread: the success is announced on the main thread.
    checkEnvelope(
        QString(), json, QStringLiteral("10000"),
        [&decoded, maxRecords, &take](const QJsonValue &result) {
            decoded.succeeded = true;
            decoded.records = ScannedResult::getResultsFromObject(result, maxRecords, take);
        },
        [&decoded](const QWNetworkManager::RequestFailure &failure) { decoded.failure = failure.text; }, token);
    return decoded;
}
} // namespace

bool QWNetworkManager::lastHistoryReplyDecodedOnMainThread()
{
    return g_historyDecodedOnMainThread;
}

void QWNetworkManager::fetchLatestResultsWithToken(
    const QString &token, const QString &userID,
    std::function<void(const std::optional<QList<ScannedResult>> &)> success, Failure failure, qsizetype maxRecords,
    ScannedResult::RecordFilter take)
{
    QVariantMap params = signInPair(token);
    params.insert(QStringLiteral("user_id"), userID);
    // The bytes as they came (within the JSON limit); the decoding, the longest part
    // of a long history, runs on a worker thread.
    HttpClient *client = newJsonClient();
    client->setReplySerializer(HttpClient::ReplySerializer::Raw);
    client->setMaxReplyBytes(HttpClient::kMaxJsonReplyBytes);
    client->GET(
        QUrl(baseURL() + QStringLiteral("/detect/getDetect")), params,
        [success, failure, maxRecords, take, token](const HttpResponse &response) {
            const QByteArray body = response.body;
            // The callbacks travel on to the main thread, where they run and are let go.
            QThreadPool::globalInstance()->start([body, success, failure, maxRecords, take, token]() mutable {
                DecodedHistory decoded = decodeHistory(body, maxRecords, take, token);
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [decoded = std::move(decoded), success = std::move(success), failure = std::move(failure)] {
                        if (!decoded.succeeded) {
                            reportFailure(failure, decoded.failure);
                            return;
                        }
                        if (success)
                            success(decoded.records);
                        emit detectServerEvents()->requestSucceeded(QStringLiteral("/detect/getDetect"));
                    },
                    Qt::QueuedConnection);
            });
        },
        transportFailure(failure));
}

void QWNetworkManager::getArticleContentWithID(qint64 articleID, TextSuccess success, Failure failure)
{
    auto *client = new HttpClient;
    client->setReplySerializer(HttpClient::ReplySerializer::Raw);
    client->setAcceptableContentTypes({}); // any content type
    client->GET(
        QUrl(baseURL() + QStringLiteral("/news/showNews")), QVariantMap {{QStringLiteral("id"), articleID}},
        [success](const HttpResponse &response) {
            if (success)
                success(textFromUTF8(response.body));
        },
        transportFailure(failure));
}

void QWNetworkManager::uploadUserAvatar(const QImage &image, const QString &token, TextSuccess success, Failure failure)
{
    HttpClient *client = newJsonClient();
    const ResultSuccess onResult = faceAddress(QStringLiteral("/p/FacePic/"), success, failure);
    client->POSTMultipart(
        QUrl(baseURL() + QStringLiteral("/customer/customerSetFace")), signInPair(token),
        {HttpFilePart {QStringLiteral("imagefile"), QStringLiteral("avatar.jpg"), QStringLiteral("image/jpeg"),
                       jpegData(image)}},
        [onResult, failure, token](const HttpResponse &response) {
            checkEnvelope(QStringLiteral("/customer/customerSetFace"), response.json, QStringLiteral("10000"), onResult,
                          detailed(failure), token);
        },
        transportFailure(failure));
}

void QWNetworkManager::insertRecordWithIDString(const QString &IDString, const QString &token,
                                                std::function<void()> success, Failure failure)
{
    insertRecord(
        IDString, token,
        [success](const QJsonValue &) {
            if (success)
                success();
        },
        detailed(failure));
}

void QWNetworkManager::insertRecord(const QString &IDString, const QString &token, ResultSuccess success,
                                    DetailedFailure failure)
{
    const QVariantMap params {{QStringLiteral("code"), IDString}, {QStringLiteral("token"), token}};
    getRequestWithDetailedFailure(QStringLiteral("/index/InsertRecord"), params, QStringLiteral("10000"),
                                  std::move(success), std::move(failure));
}
