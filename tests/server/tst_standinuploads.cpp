// Avatar uploads of the stand-in servers under abuse: only JPEG and PNG pictures
// within a pixel budget are taken (a drawing that names a local file never is),
// pictures no account adopts are removed after an hour and a client may only have a
// few waiting, and an avatar is kept as a picture's name, whatever address is sent.

#include "StandinReplies.h"
#include "platform/SqliteDatabase.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTest>

namespace {

const QString kKey = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
const QString kSmsKey = QStringLiteral("test-sms-key");
using Params = StandinServer::Params;

// Draws a white picture of the given size and pixel format and encodes it in the given format at
// quality 50; if encoding fails, the bytes stay empty. A one-bit picture in a single colour
// compresses to very little, so the pixel count can be large while the body stays small.
QByteArray pictureBytes(const QSize &size, const char *format, QImage::Format pixels = QImage::Format_RGB32)
{
    QImage image(size, pixels);
    image.fill(Qt::white);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 50);
    return bytes;
}

// Thin wrappers, so the tests read the message and the info object of an account-server reply
// through StandinReplies.
QString message(const QJsonObject &reply)
{
    return StandinReplies::returnMessage(reply);
}
QJsonObject info(const QJsonObject &reply)
{
    return StandinReplies::returnInfo(reply);
}

} // namespace

// init() gives each test function a new server, so pictures, accounts and an advanced clock never
// carry from one test to the next.
class TestStandinUploads : public QObject
{
    Q_OBJECT

    std::unique_ptr<StandinServer> m_server;
    // Incremented before use, so the first account of a test gets the phone 13812340001, the
    // second 13812340002, and so on.
    int m_nextPhone = 0;

    // Posts one multipart file under the field updoimgfile, with no other form fields. By default
    // the name and type claim a JPEG whatever the bytes are, so the server's verdict has to come
    // from the content.
    QJsonObject upload(const QByteArray &data, const QString &fileName = QStringLiteral("avatar.jpg"),
                       const QByteArray &type = "image/jpeg")
    {
        return StandinServer::postMultipart(m_server->accountBase() + QStringLiteral("/fileupload/douploadimg/client"),
                                            {}, QStringLiteral("updoimgfile"), fileName, type, data)
            .json();
    }
    // The address of an upload that was taken.
    QString uploaded(const QByteArray &data)
    {
        // Empty when the upload was refused, because a refusal's info has no file_path.
        return info(upload(data)).value(QStringLiteral("file_path")).toString();
    }
    // Params is taken by value, so PostKey is appended to this call's copy only.
    QJsonObject post(const QString &path, Params params)
    {
        params.append({QStringLiteral("PostKey"), kKey});
        return StandinServer::postForm(m_server->accountBase() + path, params).json();
    }
    // A new account's token (and its id).
    QString freshAccount(qint64 *id = nullptr)
    {
        const QString phone = QStringLiteral("1381234%1").arg(++m_nextPhone, 4, 10, QLatin1Char('0'));
        // Registration on UserReg needs the proof of the number that proveNumber makes with the
        // same SMS key the server was started with.
        const QJsonObject reply = info(StandinServer::postForm(m_server->accountBase() + QStringLiteral("/index/UserReg"),
                                                               {{QStringLiteral("phone"), phone},
                                                                {QStringLiteral("password"), QStringLiteral("secret123")},
                                                                {QStringLiteral("PostKey"), kKey}},
                                                               m_server->proveNumber(phone, kSmsKey))
                                           .json());
        if (id)
            *id = reply.value(QStringLiteral("id")).toInteger();
        return reply.value(QStringLiteral("token")).toString();
    }
    QString setAvatar(const QString &token, const QString &address)
    {
        return message(post(QStringLiteral("/index/EditUserAvatar"),
                            {{QStringLiteral("token"), token}, {QStringLiteral("url"), address}}));
    }
    // 200 while the picture is stored, 404 once it has been removed.
    int served(const QString &address) { return StandinServer::get(address).status; }
    QStringList storedPictures() const
    {
        // Only plain files directly in FacePic are counted; the tests compare these counts with
        // the pictures they expect to be kept.
        return QDir(m_server->dataDir() + QStringLiteral("/FacePic")).entryList(QDir::Files);
    }

private Q_SLOTS:
    void init()
    {
        // Started with both keys, so form posts carrying PostKey and registrations proved with
        // kSmsKey are accepted.
        m_server = std::make_unique<StandinServer>(
            QStringList {QStringLiteral("--post-key"), kKey, QStringLiteral("--sms-app-key"), kSmsKey});
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->errorString()));
    }
    void cleanup() { m_server.reset(); }

    void onlyJpegAndPngAreTaken_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QString>("failure"); // empty: taken
        // A drawing whose image element points at a local file; the first row sends it labelled as
        // a JPEG and the second as an SVG, and both must be refused.
        const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                               "width=\"64\" height=\"64\"><image xlink:href=\"file:///etc/hostname\" width=\"64\" "
                               "height=\"64\"/><circle cx=\"32\" cy=\"32\" r=\"20\" fill=\"red\"/></svg>";
        // XPM is plain text that image readers can decode; it is sent named and typed as a PNG.
        const QByteArray xpm = "/* XPM */\nstatic char *x[] = {\"2 2 1 1\", \"a c #ff0000\", \"aa\", \"aa\"};\n";
        const QString refused = QStringLiteral("图片格式不正确");
        QTest::newRow("SVG naming a local file")
            << svg << QStringLiteral("avatar.jpg") << QByteArray("image/jpeg") << refused;
        QTest::newRow("SVG as such") << svg << QStringLiteral("a.svg") << QByteArray("image/svg+xml") << refused;
        QTest::newRow("text named .png") << xpm << QStringLiteral("a.png") << QByteArray("image/png") << refused;
        // A valid picture in a format other than JPEG or PNG, which is refused.
        QTest::newRow("BMP") << pictureBytes({8, 8}, "BMP") << QStringLiteral("a.bmp") << QByteArray("image/bmp")
                             << refused;
        QTest::newRow("JPEG") << pictureBytes({64, 48}, "JPEG") << QStringLiteral("avatar.jpg")
                              << QByteArray("image/jpeg") << QString();
        // Taken although its name and type say JPEG, because the content is a real PNG.
        QTest::newRow("PNG named .jpg") << pictureBytes({64, 48}, "PNG") << QStringLiteral("avatar.jpg")
                                        << QByteArray("image/jpeg") << QString();
        // 5000 × 3000 is 15 million pixels. It is encoded as a one-bit PNG so the body stays small
        // and the refusal comes from the pixel budget, not from the size of the body.
        QTest::newRow("over the pixel budget")
            << pictureBytes({5000, 3000}, "PNG", QImage::Format_Mono) << QStringLiteral("a.png")
            << QByteArray("image/png") << QStringLiteral("图片尺寸过大");
    }
    void onlyJpegAndPngAreTaken()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, fileName);
        QFETCH(QByteArray, type);
        QFETCH(QString, failure);
        // Every refused row checks that nothing reached FacePic, first after the account server's
        // upload and then after the detection server's.
        const QJsonObject reply = upload(data, fileName, type);
        if (!failure.isEmpty()) {
            QCOMPARE(message(reply), failure);
            QVERIFY(storedPictures().isEmpty());
            // Nor does the detection server's upload take it.
            const QString token = StandinReplies::signIn(*m_server, kKey);
            const QJsonObject set =
                StandinServer::postMultipart(
                    m_server->detectBase() + QStringLiteral("/customer/customerSetFace"),
                    {{QStringLiteral("sid"), QStringLiteral("Session")}, {QStringLiteral("token"), token}},
                    QStringLiteral("imagefile"), fileName, type, data)
                    .json();
            // The detection server wraps the same refusal in its own envelope: code 10003 with the
            // same message text.
            QCOMPARE(set.value(QStringLiteral("code")).toString(), QStringLiteral("10003"));
            QCOMPARE(set.value(QStringLiteral("message")).toString(), failure);
            QVERIFY(storedPictures().isEmpty());
            return;
        }
        // Taken pictures are served back as JPEG even when a PNG was sent, and 64 × 48 is under
        // the 1024 side, so the size is unchanged.
        const QString address = info(reply).value(QStringLiteral("file_path")).toString();
        const StandinServer::Response picture = StandinServer::get(address);
        QCOMPARE(picture.contentType, QByteArray("image/jpeg"));
        QCOMPARE(QImage::fromData(picture.body).size(), QSize(64, 48));
    }

    // A large photograph is kept at 1024 pixels a side.
    void largePicturesAreStoredSmaller()
    {
        const QString address = uploaded(pictureBytes({3000, 2000}, "JPEG"));
        // The longer side is scaled to 1024 and the other in proportion: 2000 × 1024 / 3000 is
        // 682.67, kept as 682.
        QCOMPARE(QImage::fromData(StandinServer::get(address).body).size(), QSize(1024, 682));
    }

    // An upload no account adopts within an hour is removed, and so is an avatar an
    // account replaced; adopted ones stay.
    void unadoptedPicturesAreRemoved()
    {
        // Three uploads at the start. Two of them are adopted in turn, so "replaced" becomes a
        // former avatar and "kept" becomes the current one, while "unadopted" is never used.
        const QString token = freshAccount();
        const QString unadopted = uploaded(pictureBytes({32, 32}, "JPEG"));
        const QString replaced = uploaded(pictureBytes({32, 32}, "JPEG"));
        const QString kept = uploaded(pictureBytes({32, 32}, "JPEG"));
        QCOMPARE(setAvatar(token, replaced), QStringLiteral("头像修改成功"));
        QCOMPARE(setAvatar(token, kept), QStringLiteral("头像修改成功"));
        // Moves the server's clock forward by 30 minutes; the QVERIFY fails the test if the server
        // does not accept the change.
        QVERIFY(m_server->advanceClock(30 * 60));
        QVERIFY(!uploaded(pictureBytes({32, 32}, "JPEG")).isEmpty());
        // At 30 minutes nothing is old enough to be removed yet.
        QCOMPARE(served(unadopted), 200);

        // 61 minutes after the first uploads, both the never-adopted one and the replaced one are
        // past the hour.
        QVERIFY(m_server->advanceClock(31 * 60));
        const QString later = uploaded(pictureBytes({32, 32}, "JPEG"));
        QCOMPARE(served(unadopted), 404);
        QCOMPARE(served(replaced), 404);
        QCOMPARE(served(kept), 200);
        QCOMPARE(served(later), 200);
        // The three left are the current avatar, the upload made at 30 minutes (31 minutes old
        // now) and the one just made.
        QCOMPARE(storedPictures().size(), 3);
        // A removed upload can no longer be taken as an avatar.
        QCOMPARE(setAvatar(token, unadopted), QStringLiteral("头像地址无效"));
    }

    // A client may have 20 pictures waiting for an account; adopting one, or an hour,
    // makes room.
    void waitingPicturesPerClientAreCapped()
    {
        // One picture's bytes are reused for every upload; each upload is stored on its own.
        const QByteArray picture = pictureBytes({16, 16}, "JPEG");
        QStringList addresses;
        for (int i = 0; i < 20; ++i)
            addresses.append(uploaded(picture));
        // All 20 were taken; a refusal would have shown up as an empty address.
        QVERIFY(!addresses.contains(QString()));
        // The 21st upload is refused because 20 are already waiting.
        QCOMPARE(message(upload(picture)), QStringLiteral("上传过于频繁，请稍后再试"));
        // Adopting one takes it out of the waiting count, which frees exactly one place; the next
        // upload fills it and the one after is refused again.
        QCOMPARE(setAvatar(freshAccount(), addresses.first()), QStringLiteral("头像修改成功"));
        QVERIFY(!uploaded(picture).isEmpty());
        QCOMPARE(message(upload(picture)), QStringLiteral("上传过于频繁，请稍后再试"));
        // Over an hour later every waiting picture has expired, so there is room again.
        QVERIFY(m_server->advanceClock(3601));
        QVERIFY(!uploaded(picture).isEmpty());
    }

    // Each avatar a client replaces waits an hour and counts like an upload: changing
    // the avatar over and over, through either server, keeps 20 pictures waiting at
    // most, beside the one shown.
    void replacedAvatarsCount_data()
    {
        QTest::addColumn<bool>("detectServer");
        QTest::newRow("upload, then the account server's avatar change") << false;
        QTest::newRow("the detection server's avatar upload") << true;
    }
    void replacedAvatarsCount()
    {
        QFETCH(bool, detectServer);
        const QString token = freshAccount();
        const QByteArray picture = pictureBytes({32, 32}, "JPEG");
        // Returns an empty string when the avatar changed, otherwise the refusal message. The
        // detection path uploads and sets the avatar in one request; the account path uploads
        // first and then sets the address it was given.
        const auto change = [&]() -> QString {
            if (detectServer) {
                const QJsonObject reply =
                    StandinServer::postMultipart(m_server->detectBase() + QStringLiteral("/customer/customerSetFace"),
                                                 {{QStringLiteral("sid"), QStringLiteral("Session")},
                                                  {QStringLiteral("token"), token}},
                                                 QStringLiteral("imagefile"), QStringLiteral("avatar.jpg"),
                                                 "image/jpeg", picture)
                        .json();
                return reply.value(QStringLiteral("code")).toString() == QLatin1String("10000")
                           ? QString()
                           : reply.value(QStringLiteral("message")).toString();
            }
            const QJsonObject uploadReply = upload(picture);
            const QString address = info(uploadReply).value(QStringLiteral("file_path")).toString();
            if (address.isEmpty())
                return message(uploadReply);
            const QString changed = setAvatar(token, address);
            return changed == QStringLiteral("头像修改成功") ? QString() : changed;
        };
        int changes = 0;
        QString refusal;
        // Stops at the first refusal, or after 30 attempts if none comes.
        for (int i = 0; i < 30 && refusal.isEmpty(); ++i) {
            refusal = change();
            changes += refusal.isEmpty() ? 1 : 0;
        }
        // The first change replaces nothing, and each later one leaves one replaced picture
        // waiting. After 21 changes, 20 are waiting, so the 22nd is refused.
        QCOMPARE(changes, 21);
        QCOMPARE(refusal, QStringLiteral("上传过于频繁，请稍后再试"));
        // 21 files: the 20 replaced pictures and the one shown.
        QCOMPARE(storedPictures().size(), 21);
        // An hour later the replaced ones are gone, and there is room again.
        QVERIFY(m_server->advanceClock(3601));
        QCOMPARE(change(), QString());
        // The 20 expired pictures are gone. What remains is the avatar that was just replaced, now
        // waiting, and the new one.
        QCOMPARE(storedPictures().size(), 2);
    }

    // Only the address the upload gave is taken, and only the picture's name is kept:
    // addresses in replies are built from the server's own.
    void avatarIsKeptAsAName_data()
    {
        QTest::addColumn<QString>("form"); // %1: the server's address, %2: the picture's name
        QTest::addColumn<bool>("taken");
        QTest::newRow("as uploaded") << QStringLiteral("%1/p/FacePic/%2") << true;
        QTest::newRow("local file") << QStringLiteral("file:///p/FacePic/%2") << false;
        // The server's real address appears after the two slashes, but the scheme is not http.
        QTest::newRow("script") << QStringLiteral("javascript:alert(1)//%1/p/FacePic/%2") << false;
        QTest::newRow("another host") << QStringLiteral("http://evil.example/p/FacePic/%2") << false;
        QTest::newRow("another port") << QStringLiteral("http://127.0.0.1:1/p/FacePic/%2") << false;
        // The exact address plus a query is enough to be refused.
        QTest::newRow("query added") << QStringLiteral("%1/p/FacePic/%2?x=1") << false;
    }
    void avatarIsKeptAsAName()
    {
        QFETCH(QString, form);
        QFETCH(bool, taken);
        qint64 id = 0;
        const QString token = freshAccount(&id);
        const QString address = uploaded(pictureBytes({32, 32}, "JPEG"));
        // The picture's name is the last path segment of the address the upload gave.
        const QString name = address.section(QLatin1Char('/'), -1);
        // replace is used rather than arg: for the forms that hold only %2, arg would put the
        // server's address into %2.
        const QString sent =
            QString(form).replace(QStringLiteral("%1"), m_server->accountBase()).replace(QStringLiteral("%2"), name);
        const QJsonObject reply = post(QStringLiteral("/index/EditUserAvatar"),
                                       {{QStringLiteral("token"), token}, {QStringLiteral("url"), sent}});
        if (!taken) {
            QCOMPARE(message(reply), QStringLiteral("头像地址无效"));
            return;
        }
        // The reply rebuilds the full address from the server's own base, while the Account row
        // stores only the name.
        QCOMPARE(info(reply).value(QStringLiteral("avatar")).toString(), address);
        // A read-only connection opened next to the running server, to read what it committed.
        SqliteDatabase db(m_server->dataDir() + QStringLiteral("/standin.sqlite"), SqliteDatabase::ReadOnly);
        SqliteStatement stored = db.prepare(QStringLiteral("SELECT avatar FROM Account WHERE id = ?"));
        stored.bind(1, id);
        QCOMPARE(stored.step(), SqliteStatement::Row);
        QCOMPARE(stored.columnText(0), name);
    }
};

QTEST_GUILESS_MAIN(TestStandinUploads)
#include "tst_standinuploads.moc"
