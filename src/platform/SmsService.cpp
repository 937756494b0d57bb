#include "platform/SmsService.h"

#include "KelvuraConfig.h"
#include "platform/HttpClient.h"
#include "platform/Logging.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QUrl>

namespace {
struct State
{
    bool registered = false;
    QString key;
    QString secret;
    QString address;
};

State &state()
{
    static State s;
    return s;
}

QString withoutTrailingSlash(QString address)
{
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}

constexpr int kSuccessStatus = 200;

void answer(const SmsService::Completion &completion, const std::optional<SmsService::Error> &error)
{
    if (completion)
        completion(error);
}

// One request of the service; the completion runs once on the main thread.
void post(const QString &path, QVariantMap form, const SmsService::Completion &completion)
{
    if (!SmsService::isRegistered()) {
        // Answered from the event loop like every other answer, never inside the call.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [completion] {
                answer(completion, SmsService::Error {0, SmsService::notRegisteredText()});
            },
            Qt::QueuedConnection);
        return;
    }
    form.insert(QStringLiteral("appkey"), SmsService::appKey());
    auto *client = new HttpClient;
    client->setReplySerializer(HttpClient::ReplySerializer::Json);
    client->setAcceptableContentTypes(
        {QStringLiteral("application/json"), QStringLiteral("text/json"), QStringLiteral("text/plain")});
    client->POST(
        QUrl(SmsService::serviceAddress() + path), form,
        [completion](const HttpResponse &reply) {
            if (!reply.json.isObject()) {
                answer(completion, SmsService::Error {0, SmsService::unreadableAnswerText()});
                return;
            }
            const QJsonObject object = reply.json.toObject();
            const int status = object.value(QStringLiteral("status")).toInt();
            if (status == kSuccessStatus) {
                answer(completion, std::nullopt);
                return;
            }
            QString message = object.value(QStringLiteral("error")).toString();
            if (message.isEmpty())
                message = SmsService::unreadableAnswerText();
            answer(completion, SmsService::Error {status, message});
        },
        [completion](const HttpError &error) {
            answer(completion, SmsService::Error {0, error.description});
        });
}
} // namespace

void SmsService::registerApp(const QString &appKey, const QString &appSecret)
{
    State &s = state();
    s.registered = true;
    s.key = appKey;
    s.secret = appSecret;
    qCInfo(lcKelvura) << "SMS service registered, key set:" << !appKey.isEmpty()
                      << "secret set:" << !appSecret.isEmpty();
}

bool SmsService::isRegistered()
{
    return state().registered;
}

QString SmsService::appKey()
{
    return state().key;
}

bool SmsService::hasAppSecret()
{
    return !state().secret.isEmpty();
}

QString SmsService::appSecret()
{
    return state().secret;
}

void SmsService::reset()
{
    const QString address = state().address;
    state() = State();
    state().address = address;
}

QString SmsService::serviceAddress()
{
    if (!state().address.isEmpty())
        return withoutTrailingSlash(state().address);
    const QString env = qEnvironmentVariable("KELVURA_SMS_SERVICE");
    if (!env.isEmpty())
        return withoutTrailingSlash(env);
    return withoutTrailingSlash(QString::fromUtf8(KELVURA_SMS_SERVICE));
}

void SmsService::setServiceAddress(const QString &address)
{
    state().address = address;
}

void SmsService::getVerificationCode(const QString &phoneNumber, const QString &zone, Completion completion)
{
    post(QStringLiteral("/sendCode"), {{QStringLiteral("phone"), phoneNumber}, {QStringLiteral("zone"), zone}},
         completion);
}

void SmsService::commitVerificationCode(const QString &code, const QString &phoneNumber, const QString &zone,
                                        Completion completion)
{
    post(QStringLiteral("/verifyCode"),
         {{QStringLiteral("phone"), phoneNumber}, {QStringLiteral("zone"), zone}, {QStringLiteral("code"), code}},
         completion);
}

QString SmsService::unreadableAnswerText()
{
    return QStringLiteral("短信验证服务暂时不可用，请稍后再试");
}

QString SmsService::notRegisteredText()
{
    return QStringLiteral("短信验证服务未初始化");
}
