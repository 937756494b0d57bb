// The customer/detection side of the stand-in servers, driven over HTTP: the
// sign-in pair, profile field edits, medical records, the article lists with their
// paging, article pages, and detection upload and history.

#include "StandinReplies.h"
#include "platform/SqliteDatabase.h"
#include "support/StandinServer.h"

#include "KelvuraConfig.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTest>
#include <QUrl>

namespace {

using Params = StandinServer::Params;
// Shared post key: the server is started with it as --post-key, and every request to the account
// base sends it as the PostKey form field.
const QString kKey = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");

// Builds the compact JSON text carried by one value_N upload parameter, with id and spot fixed at
// 0; for example valueText(12, 101, 150, 199) gives standard_id 12 and those three colour
// channels.
QString valueText(qint64 standardId, int r, int g, int b)
{
    const QJsonObject value {{QStringLiteral("id"), 0},      {QStringLiteral("standard_id"), standardId},
                             {QStringLiteral("value_r"), r}, {QStringLiteral("value_g"), g},
                             {QStringLiteral("value_b"), b}, {QStringLiteral("spot"), 0}};
    return QString::fromUtf8(QJsonDocument(value).toJson(QJsonDocument::Compact));
}

} // namespace

// Slots run in declaration order against one server started in initTestCase, so uploads, edits and
// inserted rows build up across tests; later tests measure history size before and after rather
// than assuming fixed counts.
class TestStandinDetect : public QObject
{
    Q_OBJECT

    std::unique_ptr<StandinServer> m_server;
    // Token and account id from the demo login in initTestCase, shared by every later request that
    // needs to be signed in.
    QString m_token;
    qint64 m_userId = 0;

    // Every detection-side path is resolved against the server's detection base address; account
    // calls use accountBase() instead.
    QString url(const QString &path) const { return m_server->detectBase() + path; }

    // GET helper that requires HTTP 200 and returns the parsed JSON body; application-level
    // failures therefore show up in the reply's code field, not in the HTTP status.
    QJsonObject get(const QString &path, const Params &params)
    {
        const StandinServer::Response response = StandinServer::get(url(path), params);
        // QCOMPARE returns from the enclosing function on failure, which cannot compile inside a
        // function returning QJsonObject, so it runs inside a void lambda; on failure the test is
        // marked failed and the body is still returned.
        [&] { QCOMPARE(response.status, 200); }();
        return response.json();
    }
    // Puts the sign-in pair in front of the caller's parameters, giving the order sid, token, then
    // the rest; sid is always the literal "Session".
    Params signedIn(Params params = {}) const
    {
        params.prepend({QStringLiteral("token"), m_token});
        params.prepend({QStringLiteral("sid"), QStringLiteral("Session")});
        return params;
    }
    static QString code(const QJsonObject &reply) { return reply.value(QStringLiteral("code")).toString(); }
    static QString message(const QJsonObject &reply) { return reply.value(QStringLiteral("message")).toString(); }
    static QJsonObject result(const QJsonObject &reply) { return reply.value(QStringLiteral("result")).toObject(); }

    // Builds a complete, valid upload for receiveDetect; tests change or remove single entries of
    // the result to check how the server handles bad input.
    Params upload(const QString &qrcode, const QString &date, qint64 userId) const
    {
        Params params = signedIn({{QStringLiteral("user_id"), QString::number(userId)},
                                  {QStringLiteral("home_id"), QStringLiteral("1")},
                                  {QStringLiteral("score"), QStringLiteral("88")},
                                  {QStringLiteral("qualified"), QStringLiteral("0")},
                                  {QStringLiteral("product_id"), QStringLiteral("1")},
                                  {QStringLiteral("detect_age_month"), QStringLiteral("460")},
                                  {QStringLiteral("detect_date"), date},
                                  {QStringLiteral("qrcode"), qrcode}});
        // Adds value_1 to value_12; for i = 3 this is standard_id 32 with r 103, g 150, b 197, and
        // uploadThenListedFirst checks these numbers come back.
        for (int i = 1; i <= 12; ++i)
            params.append({QStringLiteral("value_%1").arg(i), valueText(i * 10 + 2, 100 + i, 150, 200 - i)});
        return params;
    }

    // Reads the signed-in account's detection history from getDetect; size checks before and after
    // a request show whether the server stored anything.
    QJsonArray history()
    {
        return result(get(QStringLiteral("/detect/getDetect"),
                          signedIn({{QStringLiteral("user_id"), QString::number(m_userId)}})))
            .value(QStringLiteral("detectValueList"))
            .toArray();
    }

    // A second account, registered through an SMS code; its token.
    QString registerOther(QString *phone)
    {
        *phone = QStringLiteral("13722220000");
        // Registers through UserReg, passing proveNumber(phone) as postForm's fourth argument, and
        // returns the token from return_info. The number is fixed, so this only works once per
        // server run.
        return StandinReplies::returnInfo(
                   StandinServer::postForm(m_server->accountBase() + QStringLiteral("/index/UserReg"),
                                           {{QStringLiteral("phone"), *phone},
                                            {QStringLiteral("password"), QStringLiteral("secret123")},
                                            {QStringLiteral("PostKey"), kKey}},
                                           m_server->proveNumber(*phone))
                       .json())
            .value(QStringLiteral("token"))
            .toString();
    }

private Q_SLOTS:
    // Starts the server with the shared post key, then signs in as the demo account to fill
    // m_token and m_userId; an empty token fails here before any other test runs.
    void initTestCase()
    {
        m_server = std::make_unique<StandinServer>(QStringList {QStringLiteral("--post-key"), kKey});
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->errorString()));
        const QJsonObject login = StandinServer::postForm(m_server->accountBase() + QStringLiteral("/index/UserLogin"),
                                                          {{QStringLiteral("phone"), StandinServer::demoPhone()},
                                                           {QStringLiteral("password"), StandinServer::demoPassword()},
                                                           {QStringLiteral("PostKey"), kKey}})
                                      .json();
        const QJsonObject info = login.value(QStringLiteral("return_info")).toObject();
        m_token = info.value(QStringLiteral("token")).toString();
        m_userId = info.value(QStringLiteral("id")).toInteger();
        QVERIFY(!m_token.isEmpty());
    }

    void cleanupTestCase()
    {
        // Checks that the server's output does not contain the session token.
        QVERIFY(!m_server->output().contains(m_token.toUtf8()));
        m_server.reset();
    }

    // Each of the four signed-in paths gets two rows: a made-up token with sid present (expects
    // 10002), and the real token with sid left out (expects 10001).
    void signInPairIsChecked_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("sid");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("expectedCode");
        for (const char *path :
             {"/customer/customerEdit", "/customer/customerGetRecord", "/detect/receiveDetect", "/detect/getDetect"}) {
            QTest::addRow("%s, unknown token", path) << QString::fromLatin1(path) << QStringLiteral("Session")
                                                     << QStringLiteral("nope") << QStringLiteral("10002");
            QTest::addRow("%s, no sid", path)
                << QString::fromLatin1(path) << QString() << QStringLiteral("valid") << QStringLiteral("10001");
        }
        // InsertRecord is checked without sid, so this row only tests that an unknown token is
        // refused.
        QTest::newRow("record insertion, unknown token")
            << QStringLiteral("/index/InsertRecord") << QString() << QStringLiteral("nope") << QStringLiteral("10002");
    }
    void signInPairIsChecked()
    {
        QFETCH(QString, path);
        QFETCH(QString, sid);
        QFETCH(QString, token);
        QFETCH(QString, expectedCode);
        // The literal "valid" is replaced by the real token; key, val, user_id and code are always
        // sent so each endpoint gets enough parameters to reach its sign-in check.
        Params params {{QStringLiteral("token"), token == QLatin1String("valid") ? m_token : token},
                       {QStringLiteral("key"), QStringLiteral("realname")},
                       {QStringLiteral("val"), QStringLiteral("x")},
                       {QStringLiteral("user_id"), QString::number(m_userId)},
                       {QStringLiteral("code"), QStringLiteral("K1")}};
        if (!sid.isEmpty())
            params.append({QStringLiteral("sid"), sid});
        // get() already requires HTTP 200, so a refused sign-in must come back as a 200 reply with
        // an error code, not as an HTTP error.
        const QJsonObject reply = get(path, params);
        QCOMPARE(code(reply), expectedCode);
        QVERIFY(!message(reply).isEmpty());
        if (expectedCode == QLatin1String("10002"))
            QCOMPARE(message(reply), QStringLiteral("登录已失效，请重新登录"));
    }

    // Runs before any upload, so it only sees the server's seeded detections, of which there must
    // be at least three.
    void seededHistoryIsNewestFirst()
    {
        const QJsonArray list = history();
        QVERIFY(list.size() >= 3);
        // Starting bound for the date order check: dates in yyyy-MM-dd HH:mm:ss format compare
        // correctly as strings, and any year below 9999 sorts before it.
        QString previous = QStringLiteral("9999");
        for (const QJsonValue &entry : list) {
            const QJsonObject record = entry.toObject();
            const QJsonObject detect = record.value(QStringLiteral("detect")).toObject();
            const QString date = detect.value(QStringLiteral("detect_date")).toString();
            QVERIFY2(date <= previous, qPrintable(date));
            previous = date;
            QCOMPARE(detect.value(QStringLiteral("user_id")).toInteger(), m_userId);
            // Every stored detection has a qrcode of at least 16 characters, and each of value_1
            // to value_12 is an object with a standard_id.
            QVERIFY(detect.value(QStringLiteral("qrcode")).toString().size() >= 16);
            for (int i = 1; i <= 12; ++i)
                QVERIFY(
                    record.value(QStringLiteral("value_%1").arg(i)).toObject().contains(QStringLiteral("standard_id")));
        }
    }

    void uploadThenListedFirst()
    {
        // A date one minute in the future sorts ahead of every seeded detection, so the upload
        // should be the first entry in the newest-first history.
        const QString date = QDateTime::currentDateTime().addSecs(60).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const QJsonObject reply = get(QStringLiteral("/detect/receiveDetect"),
                                      upload(QStringLiteral("K2026UPLOADTEST000001"), date, m_userId));
        QCOMPARE(code(reply), QStringLiteral("10000"));

        const QJsonArray list = history();
        const QJsonObject newest = list.first().toObject();
        const QJsonObject detect = newest.value(QStringLiteral("detect")).toObject();
        QCOMPARE(detect.value(QStringLiteral("qrcode")).toString(), QStringLiteral("K2026UPLOADTEST000001"));
        QCOMPARE(detect.value(QStringLiteral("detect_date")).toString(), date);
        QCOMPARE(detect.value(QStringLiteral("score")).toInt(), 88);
        QCOMPARE(detect.value(QStringLiteral("detect_age_month")).toInt(), 460);
        // The upload sent no detail parameter, so the stored detection must have no detail key at
        // all.
        QVERIFY(!detect.contains(QStringLiteral("detail")));

        // The values come back in upload order, each with an id of its own.
        QSet<qint64> ids;
        for (int i = 1; i <= 12; ++i) {
            const QJsonObject value = newest.value(QStringLiteral("value_%1").arg(i)).toObject();
            QCOMPARE(value.value(QStringLiteral("standard_id")).toInteger(), qint64(i * 10 + 2));
            QCOMPARE(value.value(QStringLiteral("value_r")).toInt(), 100 + i);
            QCOMPARE(value.value(QStringLiteral("value_b")).toInt(), 200 - i);
            ids.insert(value.value(QStringLiteral("id")).toInteger());
        }
        QCOMPARE(ids.size(), 12);
        QVERIFY(!ids.contains(0));

        // The uploaded qrcode is then used as the code for InsertRecord, which must accept it.
        const QJsonObject record = get(
            QStringLiteral("/index/InsertRecord"),
            {{QStringLiteral("code"), QStringLiteral("K2026UPLOADTEST000001")}, {QStringLiteral("token"), m_token}});
        QCOMPARE(code(record), QStringLiteral("10000"));
    }

    // Each row either drops one parameter or replaces one with "key=value"; for every row the
    // history size must stay the same, showing nothing was stored.
    void uploadRefusesBadInput_data()
    {
        QTest::addColumn<QString>("drop");    // parameter left out
        QTest::addColumn<QString>("replace"); // "key=value" replacing one
        QTest::addColumn<QString>("expectedCode");
        QTest::addColumn<QString>("expectedMessage");
        QTest::newRow("someone else's user id")
            << QString() << QStringLiteral("user_id=999") << QStringLiteral("10003") << QStringLiteral("用户不匹配");
        QTest::newRow("a value missing") << QStringLiteral("value_7") << QString() << QStringLiteral("10001")
                                         << QStringLiteral("参数错误");
        QTest::newRow("value not JSON") << QString() << QStringLiteral("value_3={oops") << QStringLiteral("10001")
                                        << QStringLiteral("参数错误");
        QTest::newRow("score not a number")
            << QString() << QStringLiteral("score=high") << QStringLiteral("10001") << QStringLiteral("参数错误");
        QTest::newRow("bad date") << QString() << QStringLiteral("detect_date=yesterday") << QStringLiteral("10001")
                                  << QStringLiteral("参数错误");
        QTest::newRow("no qrcode") << QStringLiteral("qrcode") << QString() << QStringLiteral("10001")
                                   << QStringLiteral("参数错误");
    }
    void uploadRefusesBadInput()
    {
        QFETCH(QString, drop);
        QFETCH(QString, replace);
        QFETCH(QString, expectedCode);
        QFETCH(QString, expectedMessage);
        const int before = history().size();
        Params params = upload(QStringLiteral("K2026REFUSED00000001"), QStringLiteral("2026-01-02 03:04:05"), m_userId);
        // An iterator loop because erase() returns the next iterator; the loop continues straight
        // away after erasing so the same entry is not touched twice.
        for (auto it = params.begin(); it != params.end();) {
            if (it->first == drop) {
                it = params.erase(it);
                continue;
            }
            // section(0,0) is the key before the first '=', and section(1) is everything after it,
            // so "value_3={oops" sets value_3 to "{oops".
            const QString key = replace.section(QLatin1Char('='), 0, 0);
            if (!replace.isEmpty() && it->first == key)
                it->second = replace.section(QLatin1Char('='), 1);
            ++it;
        }
        const QJsonObject reply = get(QStringLiteral("/detect/receiveDetect"), params);
        QCOMPARE(code(reply), expectedCode);
        QCOMPARE(message(reply), expectedMessage);
        QCOMPARE(history().size(), before);
    }

    // A valid session asking for another user_id's history is refused with the same code and
    // message as an upload with the wrong user_id.
    void historyOfSomeoneElseIsRefused()
    {
        const QJsonObject reply =
            get(QStringLiteral("/detect/getDetect"), signedIn({{QStringLiteral("user_id"), QStringLiteral("999")}}));
        QCOMPARE(code(reply), QStringLiteral("10003"));
        QCOMPARE(message(reply), QStringLiteral("用户不匹配"));
    }

    void medicalRecords()
    {
        const QJsonObject reply = get(QStringLiteral("/customer/customerGetRecord"), signedIn());
        QCOMPARE(code(reply), QStringLiteral("10006"));
        // One key with a dot, not "record" holding "list".
        const QJsonArray records = result(reply).value(QStringLiteral("record.list")).toArray();
        QVERIFY(!records.isEmpty());
        QVERIFY(!result(reply).contains(QStringLiteral("record")));
        const QJsonObject first = records.first().toObject();
        for (const char *key : {"set_day", "department", "realname"})
            QVERIFY2(!first.value(QLatin1String(key)).toString().isEmpty(), key);
        QVERIFY(first.value(QStringLiteral("hospital_id")).toInteger() > 0);
    }

    // Each row edits one profile field through customerEdit; the message is only compared when one
    // is given, so success rows check the code alone.
    void profileFieldEdits_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("val");
        QTest::addColumn<QString>("expectedCode");
        QTest::addColumn<QString>("expectedMessage");
        QTest::newRow("name") << QStringLiteral("realname") << QStringLiteral("王小明") << QStringLiteral("10000")
                              << QString();
        // The name's rule is its form's hint, "最多10个汉字", and it is never blank.
        QTest::newRow("name of 10 characters") << QStringLiteral("realname") << QString(10, QChar(0x660E))
                                               << QStringLiteral("10000") << QString();
        // U+20000 is outside the Basic Multilingual Plane, so ten of them take 20 UTF-16 units;
        // accepting this row shows the length limit counts characters, not QChar units.
        QTest::newRow("name of 10 rare characters")
            << QStringLiteral("realname") << QString::fromUcs4(U"\U00020000").repeated(10) << QStringLiteral("10000")
            << QString();
        // Eleven BMP characters is one over the limit and is refused, while ten were accepted
        // above.
        QTest::newRow("name of 11 characters") << QStringLiteral("realname") << QString(11, QChar(0x660E))
                                               << QStringLiteral("10003") << QStringLiteral("姓名过长");
        // A name made only of spaces counts as blank.
        QTest::newRow("name of spaces") << QStringLiteral("realname") << QStringLiteral("   ")
                                        << QStringLiteral("10003") << QStringLiteral("姓名不能为空");
        QTest::newRow("gender") << QStringLiteral("sex") << QStringLiteral("2") << QStringLiteral("10000") << QString();
        QTest::newRow("province") << QStringLiteral("province_id") << QStringLiteral("11") << QStringLiteral("10000")
                                  << QString();
        QTest::newRow("e-mail") << QStringLiteral("email") << QStringLiteral("demo@example.cn")
                                << QStringLiteral("10000") << QString();
        QTest::newRow("bad gender") << QStringLiteral("sex") << QStringLiteral("5") << QStringLiteral("10001")
                                    << QStringLiteral("参数错误");
        QTest::newRow("bad e-mail") << QStringLiteral("email") << QStringLiteral("demo") << QStringLiteral("10003")
                                    << QStringLiteral("邮箱格式不正确");
        // password is not one of the fields this endpoint edits, so it is refused as unsupported.
        QTest::newRow("unknown field") << QStringLiteral("password") << QStringLiteral("x") << QStringLiteral("10003")
                                       << QStringLiteral("不支持修改该字段");
    }
    void profileFieldEdits()
    {
        QFETCH(QString, key);
        QFETCH(QString, val);
        QFETCH(QString, expectedCode);
        QFETCH(QString, expectedMessage);
        const QJsonObject reply = get(QStringLiteral("/customer/customerEdit"),
                                      signedIn({{QStringLiteral("key"), key}, {QStringLiteral("val"), val}}));
        QCOMPARE(code(reply), expectedCode);
        if (!expectedMessage.isEmpty())
            QCOMPARE(message(reply), expectedMessage);
    }

    // A name changed on the detection server must be seen by the account server's FindHomeItem, so
    // both bases share the same person data.
    void nameEditReachesThePersonRecord()
    {
        QCOMPARE(code(get(QStringLiteral("/customer/customerEdit"),
                          signedIn({{QStringLiteral("key"), QStringLiteral("realname")},
                                    {QStringLiteral("val"), QStringLiteral("赵六")}}))),
                 QStringLiteral("10000"));
        const QJsonObject person =
            StandinServer::postForm(m_server->accountBase() + QStringLiteral("/index/FindHomeItem"),
                                    {{QStringLiteral("token"), m_token}, {QStringLiteral("PostKey"), kKey}})
                .json()
                .value(QStringLiteral("return_info"))
                .toObject();
        QCOMPARE(person.value(QStringLiteral("name")).toString(), QStringLiteral("赵六"));
    }

    // The hot news and health care lists (101, 103) ignore classid1 and use 0; the knowledge list
    // 102 has categories 1 to 3.
    void articleListsPage_data()
    {
        QTest::addColumn<int>("classid");
        QTest::addColumn<int>("classid1");
        QTest::newRow("hot news") << 101 << 0;
        QTest::newRow("health care") << 103 << 0;
        QTest::newRow("knowledge 1") << 102 << 1;
        QTest::newRow("knowledge 2") << 102 << 2;
        QTest::newRow("knowledge 3") << 102 << 3;
    }
    void articleListsPage()
    {
        QFETCH(int, classid);
        QFETCH(int, classid1);
        auto page = [&](qint64 anchor, int d) {
            const QJsonObject reply =
                get(QStringLiteral("/news/getNews"), {{QStringLiteral("classid"), QString::number(classid)},
                                                      {QStringLiteral("classid1"), QString::number(classid1)},
                                                      {QStringLiteral("id"), QString::number(anchor)},
                                                      {QStringLiteral("d"), QString::number(d)}});
            // QCOMPARE and QVERIFY return on failure, so they sit in void lambdas inside this
            // list-returning lambda.
            [&] { QCOMPARE(code(reply), QStringLiteral("200")); }();
            QList<qint64> ids;
            const QJsonArray list = result(reply).value(QStringLiteral("news.list")).toArray();
            for (const QJsonValue &v : list) {
                const QJsonObject article = v.toObject();
                [&] {
                    QVERIFY(!article.value(QStringLiteral("title")).toString().isEmpty());
                    QVERIFY(!article.value(QStringLiteral("content")).toString().isEmpty());
                    QVERIFY(article.value(QStringLiteral("img_url")).toString().startsWith(QStringLiteral("http://")));
                    QVERIFY(!article.value(QStringLiteral("publish_date")).toString().isEmpty());
                }();
                ids.append(article.value(QStringLiteral("id")).toInteger());
            }
            return ids;
        };
        // Strictly decreasing, so both repeated ids and unordered ids fail.
        auto descending = [](const QList<qint64> &ids) {
            for (int i = 1; i < ids.size(); ++i) {
                if (ids[i] >= ids[i - 1])
                    return false;
            }
            return true;
        };

        // The first page is full at ten items, which is what makes a second, older page exist.
        const QList<qint64> first = page(0, 0);
        QCOMPARE(first.size(), 10);
        QVERIFY(descending(first));
        // Loading more: older than the last one, no overlap.
        const QList<qint64> second = page(first.last(), 1);
        QVERIFY(!second.isEmpty());
        QVERIFY(descending(second));
        QVERIFY(second.first() < first.last());
        // Refreshing from the top: only newer than the anchor.
        QCOMPARE(page(first.first(), 0), QList<qint64>());
        QCOMPARE(page(first.at(3), 0), first.mid(0, 3));
        // The end of the list.
        QCOMPARE(page(second.last(), 1).size(), 0);
    }

    // The reply code here is "400", and the paging test expects "200", unlike the 1000x codes used
    // by the customer and detection paths.
    void articleListRefusesUnknownLists_data()
    {
        QTest::addColumn<QString>("classid");
        QTest::addColumn<QString>("classid1");
        QTest::newRow("unknown class") << QStringLiteral("104") << QStringLiteral("0");
        // The knowledge list needs a category from 1 to 3, so 0 and 4 are both refused.
        QTest::newRow("knowledge without category") << QStringLiteral("102") << QStringLiteral("0");
        QTest::newRow("knowledge category 4") << QStringLiteral("102") << QStringLiteral("4");
        QTest::newRow("class not a number") << QStringLiteral("news") << QStringLiteral("0");
    }
    void articleListRefusesUnknownLists()
    {
        QFETCH(QString, classid);
        QFETCH(QString, classid1);
        const QJsonObject reply = get(QStringLiteral("/news/getNews"), {{QStringLiteral("classid"), classid},
                                                                        {QStringLiteral("classid1"), classid1},
                                                                        {QStringLiteral("id"), QStringLiteral("0")},
                                                                        {QStringLiteral("d"), QStringLiteral("0")}});
        QCOMPARE(code(reply), QStringLiteral("400"));
        QVERIFY(!message(reply).isEmpty());
    }

    // Takes the first article of knowledge category 2 and checks its HTML page shows the title and
    // its picture URL serves a PNG.
    void articlePages()
    {
        const QJsonArray list =
            result(get(QStringLiteral("/news/getNews"), {{QStringLiteral("classid"), QStringLiteral("102")},
                                                         {QStringLiteral("classid1"), QStringLiteral("2")},
                                                         {QStringLiteral("id"), QStringLiteral("0")},
                                                         {QStringLiteral("d"), QStringLiteral("0")}}))
                .value(QStringLiteral("news.list"))
                .toArray();
        const QJsonObject article = list.first().toObject();
        const StandinServer::Response page = StandinServer::get(
            url(QStringLiteral("/news/showNews")),
            {{QStringLiteral("id"), QString::number(article.value(QStringLiteral("id")).toInteger())}});
        QCOMPARE(page.status, 200);
        QVERIFY(page.contentType.startsWith("text/html"));
        QVERIFY(QString::fromUtf8(page.body).contains(article.value(QStringLiteral("title")).toString()));

        // The picture of the list entry is served.
        const StandinServer::Response picture = StandinServer::get(article.value(QStringLiteral("img_url")).toString());
        QCOMPARE(picture.contentType, QByteArray("image/png"));

        // A numeric id with no article gives 404, and an id that is not a number gives 400.
        QCOMPARE(
            StandinServer::get(url(QStringLiteral("/news/showNews")), {{QStringLiteral("id"), QStringLiteral("99999")}})
                .status,
            404);
        QCOMPARE(
            StandinServer::get(url(QStringLiteral("/news/showNews")), {{QStringLiteral("id"), QStringLiteral("x")}})
                .status,
            400);
    }

    void avatarOfTheDetectionServer()
    {
        // Encodes a small solid picture as JPEG in memory at quality 50, so the upload is real
        // image data.
        QImage image(40, 40, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 50);
        // Sent as a multipart form with the image in the imagefile part; the signed-in pair goes
        // in the same request.
        const QJsonObject reply =
            StandinServer::postMultipart(url(QStringLiteral("/customer/customerSetFace")), signedIn(),
                                         QStringLiteral("imagefile"), QStringLiteral("avatar.jpg"), "image/jpeg", jpeg)
                .json();
        QCOMPARE(code(reply), QStringLiteral("10000"));
        const QString name = result(reply).value(QStringLiteral("faceurl")).toString();
        QVERIFY(!name.isEmpty());
        // The returned faceurl is only a file name and must be served under /p/FacePic/ on the
        // detection base.
        QCOMPARE(StandinServer::get(url(QStringLiteral("/p/FacePic/")) + name).status, 200);
        const QJsonObject view = get(QStringLiteral("/customer/customerViewFace"), signedIn());
        // Viewing the face uses code 10101 instead of 10000, and its faceurl is relative to the
        // base, not the bare name from the upload.
        QCOMPARE(code(view), QStringLiteral("10101"));
        // A path below the base address: base + "/" + faceurl is the picture.
        QCOMPARE(result(view).value(QStringLiteral("faceurl")).toString(), QStringLiteral("p/FacePic/") + name);
    }

    // A detail over 2048 characters is refused, in a query string or a form; one
    // stored before is cut short in the history, which stays small.
    void detailIsCapped()
    {
        const int before = history().size();
        Params params = upload(QStringLiteral("K2026DETAIL000000001"), QStringLiteral("2026-01-02 03:04:05"), m_userId);
        params.append({QStringLiteral("detail"), QString(3000, QLatin1Char('d'))});
        // A 3000-character detail in the query string is refused with 10001.
        const QJsonObject query = get(QStringLiteral("/detect/receiveDetect"), params);
        QCOMPARE(code(query), QStringLiteral("10001"));
        // params.last() is the detail appended above; at 5 MiB the parameters are sent as a
        // urlencoded POST body, so the cap must also hold for forms.
        params.last().second = QString(5 * 1024 * 1024, QLatin1Char('d'));
        QByteArray form;
        // Keys and values are percent-encoded and joined with '&', with no '&' before the first
        // pair.
        for (const auto &param : params)
            form += (form.isEmpty() ? "" : "&") + QUrl::toPercentEncoding(param.first) + '='
                    + QUrl::toPercentEncoding(param.second);
        const StandinServer::Response posted = StandinServer::postRaw(url(QStringLiteral("/detect/receiveDetect")),
                                                                      "application/x-www-form-urlencoded", form);
        QCOMPARE(code(posted.json()), QStringLiteral("10001"));
        QCOMPARE(history().size(), before);

        {
            // Writes straight into the server's SQLite file to store a 1 MiB detail the endpoint
            // would refuse; the block closes the connection before the history is read.
            SqliteDatabase db(m_server->dataDir() + QStringLiteral("/standin.sqlite"), SqliteDatabase::ReadWrite);
            // The running server may hold the database, so the insert waits up to 5000 ms for a
            // lock instead of failing at once.
            db.setBusyTimeout(5000);
            SqliteStatement insert = db.prepare(QStringLiteral(
                "INSERT INTO Detection(account_id, user_id, home_id, score, qualified, product_id, detect_age_month,"
                " detect_date, qrcode, detail, received) VALUES (?, ?, 1, 50, 0, 1, 400, '2020-01-01 00:00:00',"
                " 'K2026DETAILOLD000001', ?, '2020-01-01 00:00:00')"));
            // account_id and user_id are both the signed-in account id, so the row shows up in
            // that account's history.
            insert.bind(1, m_userId);
            insert.bind(2, m_userId);
            insert.bind(3, QString(1024 * 1024, QLatin1Char('o')));
            QVERIFY(insert.exec());
        }
        // Read raw, not through get(), so the size of the whole body can be checked before
        // parsing.
        const StandinServer::Response reply =
            StandinServer::get(url(QStringLiteral("/detect/getDetect")),
                               signedIn({{QStringLiteral("user_id"), QString::number(m_userId)}}));
        // Returning the full 1 MiB detail would exceed this 200 KiB limit, so passing shows the
        // history shortens long details.
        QVERIFY2(reply.body.size() < 200 * 1024, qPrintable(QString::number(reply.body.size())));
        const QJsonArray list = result(reply.json()).value(QStringLiteral("detectValueList")).toArray();
        QCOMPARE(list.size(), before + 1);
        // The row is dated 2020-01-01, so the newest-first history is expected to list it last,
        // with its detail cut to exactly 2048 characters.
        QCOMPARE(list.last()
                     .toObject()
                     .value(QStringLiteral("detect"))
                     .toObject()
                     .value(QStringLiteral("detail"))
                     .toString()
                     .size(),
                 2048);
    }

    void colourValuesAreChecked_data()
    {
        QTest::addColumn<QString>("value"); // value_1
        // 256 and -1 are one step outside the 0 to 255 channel range on each side.
        QTest::newRow("red over 255") << valueText(12, 256, 150, 200);
        QTest::newRow("green below 0") << valueText(12, 100, -1, 200);
        // 1e300 is valid JSON but far outside any channel range, and 2^63 is one more than the
        // largest qint64; both must be refused and not wrapped or cut.
        QTest::newRow("blue 1e300") << QStringLiteral(
            "{\"standard_id\":12,\"value_r\":1,\"value_g\":1,\"value_b\":1e300}");
        QTest::newRow("standard 2^63") << QStringLiteral(
            "{\"standard_id\":9223372036854775808,\"value_r\":1,\"value_g\":1,\"value_b\":1}");
        // A fractional channel value is refused even though it lies inside the range.
        QTest::newRow("red a fraction") << QStringLiteral(
            "{\"standard_id\":12,\"value_r\":1.5,\"value_g\":1,\"value_b\":1}");
    }
    void colourValuesAreChecked()
    {
        QFETCH(QString, value);
        const int before = history().size();
        Params params = upload(QStringLiteral("K2026COLOUR000000001"), QStringLiteral("2026-01-02 03:04:05"), m_userId);
        // Only value_1 is replaced; the other eleven stay valid, so the refusal can only come from
        // this value.
        for (auto &param : params) {
            if (param.first == QLatin1String("value_1"))
                param.second = value;
        }
        const QJsonObject reply = get(QStringLiteral("/detect/receiveDetect"), params);
        QCOMPARE(code(reply), QStringLiteral("10001"));
        QCOMPARE(history().size(), before);
    }

    // The history gives texts back as they were sent, whatever characters they hold.
    void textsComeBackAsSent()
    {
        // The detail holds a quote, backslash, newline, tab and U+0001, each of which must be
        // escaped in JSON; the qrcode holds characters that are special in HTML.
        const QString detail = QStringLiteral("引号\"反斜杠\\换行\n制表\t\u0001/end");
        // Dated one day ahead so this upload is first in the newest-first history, ahead of
        // earlier uploads dated a minute ahead.
        const QString newest = QDateTime::currentDateTime().addDays(1).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        Params params = upload(QStringLiteral("K2026TEXT\"<>&000001"), newest, m_userId);
        params.append({QStringLiteral("detail"), detail});
        QCOMPARE(code(get(QStringLiteral("/detect/receiveDetect"), params)), QStringLiteral("10000"));
        const QJsonObject stored = history().first().toObject().value(QStringLiteral("detect")).toObject();
        QCOMPARE(stored.value(QStringLiteral("qrcode")).toString(), QStringLiteral("K2026TEXT\"<>&000001"));
        QCOMPARE(stored.value(QStringLiteral("detail")).toString(), detail);
    }

    // An upload sent again after its reply was lost is stored once.
    void repeatedUploadIsStoredOnce()
    {
        const int before = history().size();
        // The same parameter list is sent twice, with the same qrcode and date both times.
        const Params params =
            upload(QStringLiteral("K2026TWICE0000000001"), QStringLiteral("2026-01-03 03:04:05"), m_userId);
        const QJsonObject first = get(QStringLiteral("/detect/receiveDetect"), params);
        const QJsonObject second = get(QStringLiteral("/detect/receiveDetect"), params);
        QCOMPARE(code(first), QStringLiteral("10000"));
        QCOMPARE(code(second), QStringLiteral("10000"));
        // The repeat returns the id of the first stored detection, and the history grows by only
        // one.
        QCOMPARE(result(second).value(QStringLiteral("id")).toInteger(),
                 result(first).value(QStringLiteral("id")).toInteger());
        QCOMPARE(history().size(), before + 1);
    }

    // A card's record sent again (the detection sent again after a lost reply) is kept
    // once; another card's record is a record of its own.
    void repeatedRecordIsStoredOnce()
    {
        // Counts Record rows for a code by opening the server's database read-only; -1 means the
        // count query returned no row.
        const auto records = [this](const QString &code) {
            SqliteDatabase db(m_server->dataDir() + QStringLiteral("/standin.sqlite"), SqliteDatabase::ReadOnly);
            SqliteStatement count = db.prepare(QStringLiteral("SELECT count(*) FROM Record WHERE code = ?"));
            count.bind(1, code);
            return count.step() == SqliteStatement::Row ? count.columnInt64(0) : -1;
        };
        // The first card is sent twice and the second once; every request must succeed, even the
        // repeat.
        for (const QString &card : {QStringLiteral("K2026RECORD000000001"), QStringLiteral("K2026RECORD000000001"),
                                    QStringLiteral("K2026RECORD000000002")}) {
            const QJsonObject reply = get(QStringLiteral("/index/InsertRecord"),
                                          {{QStringLiteral("code"), card}, {QStringLiteral("token"), m_token}});
            QCOMPARE(code(reply), QStringLiteral("10000"));
        }
        QCOMPARE(records(QStringLiteral("K2026RECORD000000001")), 1);
        QCOMPARE(records(QStringLiteral("K2026RECORD000000002")), 1);
    }

    // The history is read by the account's rows, not by scanning every detection.
    void historyIsReadThroughIndexes()
    {
        SqliteDatabase db(m_server->dataDir() + QStringLiteral("/standin.sqlite"), SqliteDatabase::ReadOnly);
        // For each index on a table, collects the column at seqno 0, the index's leading column,
        // which an index needs on the searched column to help a lookup by it.
        auto firstIndexedColumns = [&db](const QString &table) {
            QStringList columns;
            SqliteStatement indexes = db.prepare(QStringLiteral("SELECT name FROM pragma_index_list(?)"));
            indexes.bind(1, table);
            while (indexes.step() == SqliteStatement::Row) {
                SqliteStatement info =
                    db.prepare(QStringLiteral("SELECT name FROM pragma_index_info(?) WHERE seqno = 0"));
                info.bind(1, indexes.columnText(0));
                if (info.step() == SqliteStatement::Row)
                    columns.append(info.columnText(0));
            }
            return columns;
        };
        // The detection, value and session tables must each have an index led by the column used
        // to find the account's rows.
        QVERIFY(firstIndexedColumns(QStringLiteral("Detection")).contains(QStringLiteral("account_id")));
        QVERIFY(firstIndexedColumns(QStringLiteral("DetectValue")).contains(QStringLiteral("detection_id")));
        QVERIFY(firstIndexedColumns(QStringLiteral("Session")).contains(QStringLiteral("account_id")));
    }

    // An e-mail address of another account is refused; the number is the account's
    // sign-in name, proven by SMS, and no edit changes it (a stranger's number stays free).
    void contactDetailsStayUnique()
    {
        // The owner stores a mixed-case address, so the later lower-case attempt by another
        // account shows addresses are compared without case.
        QCOMPARE(code(get(QStringLiteral("/customer/customerEdit"),
                          signedIn({{QStringLiteral("key"), QStringLiteral("email")},
                                    {QStringLiteral("val"), QStringLiteral("Owner@Example.cn")}}))),
                 QStringLiteral("10000"));
        QString phone;
        const QString other = registerOther(&phone);
        QVERIFY(!other.isEmpty());
        // Edits as the second account, passing its token with sid "Session", and returns only the
        // message.
        const auto edit = [&](const QString &key, const QString &val) {
            return message(
                get(QStringLiteral("/customer/customerEdit"), {{QStringLiteral("sid"), QStringLiteral("Session")},
                                                               {QStringLiteral("token"), other},
                                                               {QStringLiteral("key"), key},
                                                               {QStringLiteral("val"), val}}));
        };
        QCOMPARE(edit(QStringLiteral("email"), QStringLiteral("owner@example.cn")), QStringLiteral("该邮箱已注册"));
        const QString stranger = QStringLiteral("13722229999");
        // Setting the telephone to the demo account's number or to an unused one is refused as an
        // unsupported field.
        for (const QString &number : {StandinServer::demoPhone(), stranger})
            QCOMPARE(edit(QStringLiteral("telephone"), number), QStringLiteral("不支持修改该字段"));
        // Setting the telephone to the account's own, already proven number succeeds, since it
        // changes nothing.
        QCOMPARE(edit(QStringLiteral("telephone"), phone), QStringLiteral("操作成功"));
        // customerView is given the second account's token as its sid parameter; its
        // Customer.telephone must still be the registered number.
        const QJsonObject view =
            result(get(QStringLiteral("/customer/customerView"), {{QStringLiteral("sid"), other}}));
        QCOMPARE(view.value(QStringLiteral("Customer")).toObject().value(QStringLiteral("telephone")).toString(),
                 phone);
        // The unused number tried above is still reported as available, so the refused edit did
        // not claim it.
        QCOMPARE(StandinReplies::returnMessage(
                     StandinServer::postForm(m_server->accountBase() + QStringLiteral("/index/VeriPhoneExist"),
                                             {{QStringLiteral("phone"), stranger}, {QStringLiteral("PostKey"), kKey}})
                         .json()),
                 QStringLiteral("available"));
    }
};

// Generates main() with a QCoreApplication, so the test runs without a GUI application object.
QTEST_GUILESS_MAIN(TestStandinDetect)
#include "tst_standindetect.moc"
