#pragma once

#include "platform/AppEnvironment.h"
#include "platform/HttpClient.h"
#include "platform/SmsService.h"
#include "platform/UIAnimations.h"
#include "platform/VideoDevices.h"
#include "util/ServerConfig.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <type_traits>

// Guards for the process-wide state a test changes. Each one takes the state as it finds
// it when it is made and puts that back when it goes: at the end of the block, and also
// when a failing check leaves the test function early. A failing check then costs one
// test function, never the ones that run after it in the same process.
//
//     const ServerAddressGuard servers; // both addresses come back at the end of the block
//     ServerConfig::setDetectServer(nobody.baseUrl());
//     const DefaultTimeoutGuard timeout(300);
//     const EnvironmentGuard frames("KELVURA_CAMERA_FRAMES", dir.path().toLocal8Bit());

// A setting with a getter and a setter: the given value while the guard lives (or the
// value as it is, for a guard made without one), the value found before afterwards. A
// text setting that held no value of its own (the getter answered with the configured
// one: compiled in or from the environment) is given none again, so that it follows
// the environment as before.
template<auto Get, auto Set>
class SettingGuard
{
public:
    using Value = std::decay_t<decltype(Get())>;
    SettingGuard()
        : m_saved(found())
    { }
    explicit SettingGuard(const Value &value)
        : SettingGuard()
    {
        Set(value);
    }
    ~SettingGuard() { Set(m_saved); }
    SettingGuard(const SettingGuard &) = delete;
    SettingGuard &operator=(const SettingGuard &) = delete;

private:
    static Value found()
    {
        Value now = Get();
        if constexpr (std::is_same_v<Value, QString>) {
            Set(QString());
            if (Get() == now)
                return QString();
            Set(now);
        }
        return now;
    }
    const Value m_saved;
};

// The time-out of new HTTP client objects (HttpClient::setDefaultTimeout).
using DefaultTimeoutGuard = SettingGuard<&HttpClient::defaultTimeout, &HttpClient::setDefaultTimeout>;
// View animations on or off (UIAnimations::setEnabled).
using AnimationsGuard = SettingGuard<&UIAnimations::enabled, &UIAnimations::setEnabled>;
// The pictures the camera plays (VideoDevices::setPicturesPath).
using PicturesPathGuard = SettingGuard<&VideoDevices::picturesPath, &VideoDevices::setPicturesPath>;
// The folder of the package's resources (AppEnvironment::setBundlePath).
using BundlePathGuard = SettingGuard<&AppEnvironment::bundlePath, &AppEnvironment::setBundlePath>;
// The SMS service's address (SmsService::setServiceAddress).
using SmsAddressGuard = SettingGuard<&SmsService::serviceAddress, &SmsService::setServiceAddress>;

// Both server addresses (ServerConfig), as they are when the guard is made.
class ServerAddressGuard
{
public:
    ServerAddressGuard() = default;
    ServerAddressGuard(const ServerAddressGuard &) = delete;
    ServerAddressGuard &operator=(const ServerAddressGuard &) = delete;

private:
    SettingGuard<&ServerConfig::accountServer, &ServerConfig::setAccountServer> m_account;
    SettingGuard<&ServerConfig::detectServer, &ServerConfig::setDetectServer> m_detect;
};

// One environment variable: set to the given value (or left as it is) while the guard
// lives; afterwards its value before, or unset if it was not set.
class EnvironmentGuard
{
public:
    explicit EnvironmentGuard(const char *name)
        : m_name(name)
    {
        if (qEnvironmentVariableIsSet(name))
            m_saved = qgetenv(name);
    }
    EnvironmentGuard(const char *name, const QByteArray &value)
        : EnvironmentGuard(name)
    {
        qputenv(name, value);
    }
    ~EnvironmentGuard()
    {
        if (m_saved)
            qputenv(m_name.constData(), *m_saved);
        else
            qunsetenv(m_name.constData());
    }
    EnvironmentGuard(const EnvironmentGuard &) = delete;
    EnvironmentGuard &operator=(const EnvironmentGuard &) = delete;

private:
    const QByteArray m_name;
    std::optional<QByteArray> m_saved;
};

// The function that names the hosts whose cookies the HTTP client keeps
// (HttpClient::setCookieHosts). It may capture the test's own locals: the guard takes it
// away before they go. Afterwards the client keeps no cookies, as in a test process that
// has set no function (the client does not tell which function it had before).
class CookieHostsGuard
{
public:
    explicit CookieHostsGuard(std::function<QStringList()> hosts) { HttpClient::setCookieHosts(std::move(hosts)); }
    ~CookieHostsGuard() { HttpClient::setCookieHosts(nullptr); }
    CookieHostsGuard(const CookieHostsGuard &) = delete;
    CookieHostsGuard &operator=(const CookieHostsGuard &) = delete;
};
