#pragma once

#include "model/KXBannerInfo.h"
#include "model/KXGetUserInfoModel.h"
#include "model/KXHomeNews.h"
#include "model/KXLaunchInfo.h"
#include "model/KXServerResponse.h"
#include "model/KXSetUserInfoModel.h"
#include "model/KXUserLoginParam.h"
#include "net/QWNetworkManager.h"
#include "net/SessionEvents.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

// Client of the account/content server: sign-in, registration with its phone-number
// check, password reset, sign-out, the person's profile, avatar upload and storage,
// the banners and hot news of the home pages and the explanation page of a test item.
//
// Every request except the avatar upload carries the request key "PostKey". The
// operations inherited from QWNetworkManager go to the customer/detection server
// unchanged (the record insertion after a result upload is sent through this class).
// Callbacks, failure texts and threading as in QWNetworkManager.
class KXNetworkManager : public QWNetworkManager
{
public:
    using EnvelopeSuccess = std::function<void(const KXServerResponse &response)>;
    using DataSuccess = std::function<void(const QByteArray &data)>;
    using VoidSuccess = std::function<void()>;
    // Sign-in and registration: the sign-in token, the avatar address as received
    // ("headimgurl") and the account id (0 when missing).
    using LoginSuccess = std::function<void(const QString &token, const QString &headimgurl, qint64 ID)>;
    using ProfileSuccess = std::function<void(const std::optional<KXGetUserInfoModel> &profile)>;

    // Why a request failed, for callers that must tell a refusal by the server from a
    // request that got no usable answer. `text` is what the plain failure callback
    // receives (the server's message or the transport's description; may be null).
    struct RequestFailure
    {
        enum Kind {
            Refused,      // the server answered with a return_code other than "Success"
            SessionEnded, // ... with "Fail" and sessionEndedText(): the token is no longer a session
            Transport,    // no reply that counts: connection, time-out, status, content type, not JSON
            BadReply,     // JSON without an envelope (no return_code), or a payload the operation cannot read
        };
        Kind kind = Transport;
        QString text;
    };
    using DetailedFailure = std::function<void(const RequestFailure &failure)>;

    // The server's base address, "http://host" without a trailing "/".
    static QString baseURL();

    // Form POST with "PostKey" added; success when return_code is "Success".
    static void postRequestWithUrlPattern(const QString &urlPattern, const QVariantMap &parameters,
                                          EnvelopeSuccess success, Failure failure);
    // Query-string GET with "PostKey" added; only "text/html" replies count; the
    // success callback receives the reply bytes unchanged.
    static void getRequestWithUrlPattern(const QString &urlPattern, const QVariantMap &parameters, DataSuccess success,
                                         Failure failure);

    static void loginWithParam(const KXUserLoginParam &param, LoginSuccess success, Failure failure);
    static void getNewsForHomeSuccess(std::function<void(const QList<KXHomeNews> &)> success, Failure failure);
    // Failure with "该号码已注册" when the number is registered already.
    static void verifyPhoneNumber(const QString &phone, VoidSuccess success, Failure failure);
    // The same check, for the password reset: success when the number is registered,
    // failure with "该号码未注册" when it is not.
    static void verifyPhoneNumberRegistered(const QString &phone, VoidSuccess success, Failure failure);
    static void registerWithParam(const KXUserLoginParam &param, LoginSuccess success, Failure failure);
    static void resetPasswordWithParam(const KXUserLoginParam &param, VoidSuccess success, Failure failure);
    static void logoutWithToken(const QString &token, VoidSuccess success, Failure failure);
    // The same request, its failure told with its kind.
    static void requestLogout(const QString &token, VoidSuccess success, DetailedFailure failure);
    // Success with no value when the account has no person record yet.
    static void getUserInfoWithParam(const QString &token, ProfileSuccess success, Failure failure);
    // The same request, its failure told with its kind.
    static void requestUserInfo(const QString &token, ProfileSuccess success, DetailedFailure failure);
    static void setUserInfoWithParam(const KXSetUserInfoModel &param, qint64 memberID, VoidSuccess success,
                                     Failure failure);
    static void insertUserWithParam(const KXSetUserInfoModel &param, VoidSuccess success, Failure failure);
    // Multipart upload of the image as JPEG, without "PostKey"; success with the
    // stored file's address ("file_path").
    static void uploadImage(const QImage &image, TextSuccess success, Failure failure);
    // Success with the avatar address to keep ("avatar").
    static void setUserAvatarWithToken(const QString &token, const QString &url, TextSuccess success, Failure failure);
    // The explanation page of an item type in a state, as text (null when the bytes
    // are not valid UTF-8).
    static void showDetectionInstruction(qint32 type, qint32 state, TextSuccess success, Failure failure);
    static void getBannerImageSuccess(std::function<void(const KXBannerInfo &)> success, Failure failure);
    static void getLaunchImageSuccess(std::function<void(const KXLaunchInfo &)> success, Failure failure);

    // The text handed to the phone check's failure for a registered number.
    static QString phoneRegisteredText() { return QStringLiteral("该号码已注册"); }
    // ... and to the reset's check for a number that is not registered.
    static QString phoneNotRegisteredText() { return QStringLiteral("该号码未注册"); }
    // The profile failure text that means "no person record yet".
    static QString noPersonRecordText() { return QStringLiteral("没有绑定个人信息"); }
    // The failure text with which the server refuses a token that is no longer a
    // session (expired, signed out, unknown), under the return_code "Fail". Every
    // other refusal ("服务器繁忙，请稍后再试", a garbled return_code) says nothing about
    // the session. Such a refusal is announced through sessionEvents() too.
    static QString sessionEndedText() { return SessionEvents::endedText(); }
};
