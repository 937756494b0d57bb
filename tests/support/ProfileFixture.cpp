#include "support/ProfileFixture.h"

#include "net/KXNetworkManager.h"
#include "net/QWNetworkManager.h"
#include "platform/HttpClient.h"
#include "support/DetectionFixtures.h"
#include "support/NobodyListens.h"
#include "util/ServerConfig.h"

using namespace StandinCall;

ProfileFixture::ProfileFixture(const QStringList &standinArguments)
    : m_arguments(standinArguments)
{
    UserInfoModel::resetSharedInstanceForTesting();
    m_home.installSeedDatabase();
}

ProfileFixture::~ProfileFixture()
{
    ServerConfig::setAccountServer(QString());
    ServerConfig::setDetectServer(QString());
    UserInfoModel::resetSharedInstanceForTesting();
}

bool ProfileFixture::start()
{
    m_server = std::make_unique<StandinServer>(m_arguments);
    if (!m_server->isRunning()) {
        m_error = m_server->errorString();
        return false;
    }
    ServerConfig::setAccountServer(m_server->accountBase());
    ServerConfig::setDetectServer(m_server->detectBase());

    QString failure;
    if (!DetectionFixtures::signInDemo(&failure)) {
        m_error = QStringLiteral("sign-in failed: ") + failure;
        return false;
    }
    UserInfoModel *user = UserInfoModel::sharedInstance();
    user->telephone = StandinServer::demoPhone();
    m_token = user->token;
    const auto person = personRecord();
    if (!person) {
        m_error = QStringLiteral("profile fetch failed");
        return false;
    }
    user->memberID = person->memberID;
    user->realname = person->name;
    user->gender = person->sex;
    user->birthday = person->birthday;
    user->registday = person->create_time;
    user->saveOrUpdate();
    return true;
}

std::optional<UserInfoModel> ProfileFixture::customerRecord() const
{
    auto o = std::make_shared<Outcome>();
    auto record = std::make_shared<std::optional<UserInfoModel>>();
    QWNetworkManager::getUserInfoWithSid(
        m_token,
        [o, record](const UserInfoModel &u) {
            *record = u;
            succeed(o);
        },
        failureOf(o));
    wait(o);
    return *record;
}

std::optional<KXGetUserInfoModel> ProfileFixture::personRecord() const
{
    auto o = std::make_shared<Outcome>();
    auto record = std::make_shared<std::optional<KXGetUserInfoModel>>();
    KXNetworkManager::getUserInfoWithParam(
        UserInfoModel::sharedInstance()->token,
        [o, record](const std::optional<KXGetUserInfoModel> &m) {
            *record = m.value_or(KXGetUserInfoModel());
            succeed(o);
        },
        failureOf(o));
    wait(o);
    return *record;
}

std::unique_ptr<UserInfoModel> ProfileFixture::storedUser()
{
    return UserInfoModel::findByPK(1);
}

void ProfileFixture::restart()
{
    UserInfoModel::resetSharedInstanceForTesting();
}

void ProfileFixture::pointAtDeadServers()
{
    // Held by the process to its end: connections are refused at once, and no server
    // of this test or of one beside it can take the port meanwhile.
    static const NobodyListens nobody;
    ServerConfig::setAccountServer(nobody.baseUrl());
    ServerConfig::setDetectServer(nobody.baseUrl());
}
