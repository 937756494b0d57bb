#include "platform/SmsService.h"

#include "platform/Logging.h"

namespace {
struct State
{
    bool registered = false;
    QString key;
    QString secret;
};

State &state()
{
    static State s;
    return s;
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
    state() = State();
}
