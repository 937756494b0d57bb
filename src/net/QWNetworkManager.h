#pragma once

#include "model/BriefInformationList.h"
#include "model/MedicalRecordModel.h"
#include "model/QWInformationParamModel.h"
#include "model/QWLoginParamModel.h"
#include "model/QWRegisterParamModel.h"
#include "model/QWServerResponse.h"
#include "model/ScannedResult.h"
#include "model/UserInfoModel.h"

#include <QByteArray>
#include <QImage>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <optional>

// Client of the customer/detection server: single profile field edits, medical
// records, the news and knowledge lists and article pages, the upload of a
// detection with its record insertion and the download of the user's detections.
//
// Stateless: every operation builds a new HTTP client object for its one request
// and returns at once. Callbacks run on the main thread; both are optional (an
// empty std::function is skipped). A failure hands over one text: the server's
// message (null when the reply had none) or the transport's error description.
// Callers that hold a screen in a callback hold it through QPointer.
//
// Tokens are passed in by the caller each time and never written to a log.
class QWNetworkManager
{
public:
    using Failure = std::function<void(const QString &message)>;
    using ResultSuccess = std::function<void(const QJsonValue &result)>;
    using TextSuccess = std::function<void(const QString &text)>;
    using UserSuccess = std::function<void(const UserInfoModel &user)>;

    // Why a request failed, for callers that must tell what the server refused from a
    // request that got no usable answer. `text` is what the plain failure callback
    // receives (the server's message or the transport's description; may be null).
    struct RequestFailure
    {
        // The reply's envelope code when the server answered with another code than
        // the success code; null when no envelope with a code came (no connection, a
        // time-out, a status outside 200-299, a reply that is not JSON).
        QString code;
        QString text;
    };
    using DetailedFailure = std::function<void(const RequestFailure &failure)>;

    // The server's base address, "http://host:port" without a trailing "/".
    static QString baseURL();

    // GET with the parameters in the query string; the reply's envelope "code" must
    // equal successCode (text comparison) for the success callback, which receives
    // the envelope's result. Any other code: failure with the envelope's message.
    static void GetRequestWithUrlPattern(const QString &urlPattern, const QVariantMap &parameters,
                                         const QString &successCodeString, ResultSuccess success, Failure failure);
    // The same request, its failure with the reply's code.
    static void getRequestWithDetailedFailure(const QString &urlPattern, const QVariantMap &parameters,
                                              const QString &successCodeString, ResultSuccess success,
                                              DetailedFailure failure);

    static void registerWithModel(const QWRegisterParamModel &model, ResultSuccess success, Failure failure);
    static void loginWithModel(const QWLoginParamModel &model, UserSuccess success, Failure failure);
    // "key" = the field name, "val" = the value (a number or a text).
    static void updateUserInfoWithToken(const QString &token, const QString &key, const QVariant &value,
                                        ResultSuccess success, Failure failure);
    static void getUserInfoWithSid(const QString &sid, UserSuccess success, Failure failure);
    static void resetPasswordWithModel(const QWLoginParamModel &model, ResultSuccess success, Failure failure);
    static void logoutWithToken(const QString &token, ResultSuccess success, Failure failure);
    // Success: base address + "/" + the reply's "faceurl".
    static void getUserAvatarUrlWithToken(const QString &token, TextSuccess success, Failure failure);
    static void getMedicalRecordsWithToken(const QString &token,
                                           std::function<void(const MedicalRecordModel &)> success, Failure failure);
    static void getBriefInformationListWithModel(const QWInformationParamModel &model,
                                                 std::function<void(const BriefInformationList &)> success,
                                                 Failure failure);
    static void uploadScannedResultWithToken(const QString &token, const ScannedResult &model, ResultSuccess success,
                                             Failure failure);
    // The same upload, its failure with the reply's code.
    static void uploadScannedResult(const QString &token, const ScannedResult &model, ResultSuccess success,
                                    DetailedFailure failure);
    // Success: the server's detections in reply order, or no value when the reply
    // has no list. With maxRecords of 0 or more, only the reply's first maxRecords
    // detections are read and handed over; with a filter, only those it takes count
    // (ScannedResult::getResultsFromObject; it runs on the worker thread, so it may
    // hold only its own copies). The reply (up to the client's limit for
    // JSON, many megabytes of a long history) is decoded and read on a worker thread,
    // not the main thread; the callbacks run on the main thread as always.
    static void fetchLatestResultsWithToken(const QString &token, const QString &userID,
                                            std::function<void(const std::optional<QList<ScannedResult>> &)> success,
                                            Failure failure, qsizetype maxRecords = -1,
                                            ScannedResult::RecordFilter take = {});
    // Whether the history reply handed over last was decoded on the main thread.
    static bool lastHistoryReplyDecodedOnMainThread();
    // The article page as text (any content type); a null text when the bytes are
    // not valid UTF-8.
    static void getArticleContentWithID(qint64 articleID, TextSuccess success, Failure failure);
    // Multipart upload of the image as JPEG; success: base address + "/p/FacePic/"
    // + the reply's "faceurl".
    static void uploadUserAvatar(const QImage &image, const QString &token, TextSuccess success, Failure failure);
    static void insertRecordWithIDString(const QString &IDString, const QString &token, std::function<void()> success,
                                         Failure failure);
    // The same request; the success callback receives the envelope's result.
    static void insertRecord(const QString &IDString, const QString &token, ResultSuccess success,
                             DetailedFailure failure);

    // The shared address of an article page ("/news/showNews?id=N").
    static QString articleURLWithID(qint64 articleID);

protected:
    // The image as JPEG at quality 0.5.
    static QByteArray jpegData(const QImage &image);
    // The bytes as UTF-8 text, or a null text when they are not valid UTF-8.
    static QString textFromUTF8(const QByteArray &bytes);
};
