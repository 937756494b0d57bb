#pragma once

#include "model/KXGetUserInfoModel.h"
#include "model/UserInfoModel.h"
#include "support/StandinServer.h"
#include "support/TestHome.h"

#include <QString>
#include <memory>
#include <optional>

// The demo account of a fresh stand-in, signed in as the application signs in: a
// test home of its own with the seed database, both server clients pointed at the
// stand-in, and the current user filled from the sign-in and the profile fetch and
// saved as row 1 of the store. The records the stand-in keeps can be read back
// through the servers' own operations.
//
//     ProfileFixture f;
//     QVERIFY2(f.start(), qPrintable(f.error()));
//     ... change the profile through a screen ...
//     QCOMPARE(f.customerRecord()->realname, ...);
class ProfileFixture
{
public:
    explicit ProfileFixture(const QStringList &standinArguments = {});
    ~ProfileFixture();

    // Starts the stand-in and signs the demo account in; false with error() otherwise.
    bool start();
    QString error() const { return m_error; }

    StandinServer &server() { return *m_server; }
    TestHome &home() { return m_home; }
    UserInfoModel *user() const { return UserInfoModel::sharedInstance(); }
    QString token() const { return m_token; }

    // The customer record on the customer/detection server ("/customer/customerView").
    std::optional<UserInfoModel> customerRecord() const;
    // The person record on the account/content server ("/index/FindHomeItem"); an
    // empty optional when the request failed, a model with memberID 0 when there is none.
    std::optional<KXGetUserInfoModel> personRecord() const;

    // The user as the next run of the application loads it: row 1 of the store.
    static std::unique_ptr<UserInfoModel> storedUser();
    // Forgets the user in memory, as a restart does; the next sharedInstance() loads row 1.
    static void restart();

    // Points both clients at an address where nothing answers.
    static void pointAtDeadServers();

private:
    TestHome m_home;
    std::unique_ptr<StandinServer> m_server;
    QStringList m_arguments;
    QString m_error;
    QString m_token;
};
