// The profile flows against the stand-in, without a screen: a single field edit and
// the avatar upload. The current user changes only when the server has accepted, and
// what it accepted is in the stored user after a restart.
#include "flows/AvatarUpload.h"
#include "flows/ProfileFieldEdit.h"
#include "support/ProfileFixture.h"

#include <QPainter>
#include <QtTest>

namespace {
// Waits up to 15 seconds; if no result arrives, it returns a refused Result whose failure text
// reads "<no answer>", so the test's assertion message shows that there was no answer.
ProfileFieldEdit::Result edit(const QString &key, const QVariant &value, ProfileFieldEdit::Apply apply)
{
    auto done = std::make_shared<std::optional<ProfileFieldEdit::Result>>();
    ProfileFieldEdit::run(key, value, std::move(apply), [done](const ProfileFieldEdit::Result &r) { *done = r; });
    (void)TestWaits::waitFor([done] { return done->has_value(); }, 15000);
    return done->value_or(ProfileFieldEdit::Result {false, false, QStringLiteral("<no answer>")});
}

// Works like edit: if no result arrives within 15 seconds, it returns a default Result carrying
// only the "<no answer>" text, which the test's message then shows.
AvatarUpload::Result upload(const QImage &image)
{
    auto done = std::make_shared<std::optional<AvatarUpload::Result>>();
    AvatarUpload::run(image, [done](const AvatarUpload::Result &r) { *done = r; });
    (void)TestWaits::waitFor([done] { return done->has_value(); }, 15000);
    AvatarUpload::Result none;
    none.failureText = QStringLiteral("<no answer>");
    return done->value_or(none);
}

// Draws a filled circle that touches all four edges of a 200 x 200 transparent image, so the
// corners stay transparent; avatarIsUploadedRegisteredAndStored checks the centre and a corner of
// the stored copy.
QImage circleOn(const QColor &colour)
{
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    p.drawEllipse(0, 0, 200, 200);
    return image;
}
} // namespace

// Each test builds its own ProfileFixture, and restart reloads the user from the store to show
// what a later start would see.
class TestProfileEdits : public QObject
{
    Q_OBJECT
private slots:
    // One row per field key the server accepts; the key sex corresponds to the model's gender
    // field.
    void acceptedEditsReachTheStoredUser_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("name") << "realname" << QVariant(QStringLiteral("王小明"));
        QTest::newRow("gender") << "sex" << QVariant(qint64(2));
        QTest::newRow("province") << "province_id" << QVariant(qint64(44));
        QTest::newRow("city") << "city_id" << QVariant(qint64(4401));
        QTest::newRow("e-mail") << "email" << QVariant(QStringLiteral("ming@example.com"));
    }

    void acceptedEditsReachTheStoredUser()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        ProfileFixture f;
        QVERIFY2(f.start(), qPrintable(f.error()));
        // Maps the edited key onto the user in memory; the final else handles email, the only row
        // left.
        const auto apply = [key, value](UserInfoModel &u) {
            if (key == "realname")
                u.realname = value.toString();
            else if (key == "sex")
                u.gender = value.toLongLong();
            else if (key == "province_id")
                u.province_id = value.toLongLong();
            else if (key == "city_id")
                u.city_id = value.toLongLong();
            else
                u.email = value.toString();
        };
        const ProfileFieldEdit::Result result = edit(key, value, apply);
        QVERIFY2(result.accepted, qPrintable(result.failureText));
        // Accepted with userChanged false means the same user was still current when the reply
        // arrived, so the edit was applied.
        QVERIFY(!result.userChanged);

        // The record is read before the restart, so the checks below compare both the server's
        // copy and the user reloaded from the store.
        const auto record = f.customerRecord();
        QVERIFY(record);
        ProfileFixture::restart();
        const UserInfoModel *stored = f.user(); // loaded from the store, as at the next start
        if (key == "realname") {
            QCOMPARE(record->realname, value.toString());
            QCOMPARE(stored->realname, value.toString());
        } else if (key == "sex") {
            QCOMPARE(record->gender, 2);
            QCOMPARE(stored->gender, 2);
        } else if (key == "province_id") {
            QCOMPARE(record->province_id, 44);
            QCOMPARE(stored->province_id, 44);
        } else if (key == "city_id") {
            QCOMPARE(record->city_id, 4401);
            QCOMPARE(stored->city_id, 4401);
        } else {
            QCOMPARE(record->email, value.toString());
            QCOMPARE(stored->email, value.toString());
        }
        // The token survives both the edit and the restart.
        QCOMPARE(stored->token, f.token());
    }

    void refusedOrFailedEditsChangeNothing_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("serverDown");
        QTest::addColumn<QString>("message");
        // The two refused rows check that the server's message appears in the failure text; the
        // server-down row has an empty message, so only a non-empty failure text is required.
        QTest::newRow("refused by the server") << "email" << QVariant("no address") << false << "邮箱格式不正确";
        QTest::newRow("number the server refuses") << "sex" << QVariant(qint64(7)) << false << "参数错误";
        QTest::newRow("server down") << "realname" << QVariant("王小明") << true << "";
    }

    void refusedOrFailedEditsChangeNothing()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(bool, serverDown);
        QFETCH(QString, message);
        ProfileFixture f;
        QVERIFY2(f.start(), qPrintable(f.error()));
        const UserInfoModel before = *f.user();
        if (serverDown)
            ProfileFixture::pointAtDeadServers();
        bool applied = false;
        // The apply callback only raises a flag: it must never run when the edit was not accepted.
        const ProfileFieldEdit::Result result = edit(key, value, [&applied](UserInfoModel &) { applied = true; });
        QVERIFY(!result.accepted);
        QVERIFY(!applied);
        QVERIFY(!result.failureText.isEmpty());
        if (!message.isEmpty())
            QVERIFY2(result.failureText.contains(message), qPrintable(result.failureText));
        // After the restart, the stored user still has the values it had before the edit.
        ProfileFixture::restart();
        QCOMPARE(f.user()->realname, before.realname);
        QCOMPARE(f.user()->email, before.email);
        QCOMPARE(f.user()->gender, before.gender);
    }

    void aReplyForAUserWhoSignedOutTouchesNobody()
    {
        ProfileFixture f;
        QVERIFY2(f.start(), qPrintable(f.error()));
        bool applied = false;
        auto done = std::make_shared<std::optional<ProfileFieldEdit::Result>>();
        // The request starts first, and the user is signed out before its reply arrives.
        ProfileFieldEdit::run(
            QStringLiteral("realname"), QStringLiteral("王小明"), [&applied](UserInfoModel &) { applied = true; },
            [done](const ProfileFieldEdit::Result &r) { *done = r; });
        // Signed out while the request runs.
        UserInfoModel::reset();
        UserInfoModel::clearTable();
        QTRY_VERIFY_WITH_TIMEOUT(done->has_value(), 15000);
        QVERIFY((*done)->accepted);
        // The server accepts the edit, but userChanged shows that the user who asked is gone, so
        // apply is skipped and no user is stored again.
        QVERIFY((*done)->userChanged);
        QVERIFY(!applied);
        QVERIFY(!ProfileFixture::storedUser());
    }

    void avatarIsUploadedRegisteredAndStored()
    {
        ProfileFixture f;
        QVERIFY2(f.start(), qPrintable(f.error()));
        const AvatarUpload::Result result = upload(circleOn(Qt::red));
        QVERIFY2(result.succeeded, qPrintable(result.failureText));
        // The returned URL sits under the account server's FacePic path, and the user in memory
        // and the stored user both take it.
        QVERIFY(result.avatarURL.startsWith(f.server().accountBase() + "/p/FacePic/"));
        QCOMPARE(f.user()->avatar_url, result.avatarURL);
        QCOMPARE(ProfileFixture::storedUser()->avatar_url, result.avatarURL);

        // The stand-in keeps the picture as uploaded: 80 x 80, red inside, white corners.
        const QString name = QUrl(result.avatarURL).fileName();
        QImage kept(f.server().dataDir() + "/FacePic/" + name);
        if (kept.isNull()) // wherever the stand-in keeps its pictures
            kept.loadFromData(StandinServer::get(result.avatarURL).body);
        // The 200 x 200 upload is kept at 80 x 80; its centre is still red and its transparent
        // corner has turned near white.
        QCOMPARE(kept.size(), QSize(80, 80));
        QVERIFY(qRed(kept.pixel(40, 40)) > 200 && qGreen(kept.pixel(40, 40)) < 60);
        QVERIFY(qGray(kept.pixel(1, 1)) > 230);
    }

    void avatarFailuresChangeNothing_data()
    {
        QTest::addColumn<bool>("badToken");
        // One row breaks the user's token so the server refuses registration; the other points at
        // servers that do not answer.
        QTest::newRow("registration refused") << true;
        QTest::newRow("server down") << false;
    }

    void avatarFailuresChangeNothing()
    {
        QFETCH(bool, badToken);
        ProfileFixture f;
        QVERIFY2(f.start(), qPrintable(f.error()));
        const QString before = f.user()->avatar_url;
        if (badToken) {
            f.user()->token = QStringLiteral("0123456789abcdef");
        } else {
            ProfileFixture::pointAtDeadServers();
        }
        const AvatarUpload::Result result = upload(circleOn(Qt::blue));
        QVERIFY(!result.succeeded);
        QVERIFY(!result.failureText.isEmpty());
        // On both kinds of failure, the avatar URL in memory and in the store stay as they were.
        QCOMPARE(f.user()->avatar_url, before);
        QCOMPARE(ProfileFixture::storedUser()->avatar_url, before);
    }
};

QTEST_GUILESS_MAIN(TestProfileEdits)
#include "tst_profileedits.moc"
