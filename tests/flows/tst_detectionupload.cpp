// The upload of a stored detection (detection, then the card's record) against the
// stand-in server, and against a scripted peer for the failures of each step: the
// detection is marked acknowledged when both steps succeeded and the server named
// what it stored, refused when the server refuses its data for good (or its values
// are missing), and is otherwise left as it was. Detections not yet acknowledged are
// sent again, once at each occasion, only under their own account, never twice at
// once (also not from another process on the same home), never in a loop of their
// own replies, and refused ones never hold back the others.
#include "flows/DetectionUpload.h"
#include "model/StoreEvents.h"
#include "model/UserInfoModel.h"
#include "net/QWNetworkManager.h"
#include "platform/HttpClient.h"
#include "platform/SqliteDatabase.h"
#include "store/KXDBManager.h"
#include "support/DetectionFixtures.h"
#include "support/ScriptedHttpPeer.h"
#include "support/StandinServer.h"
#include "support/TestHome.h"
#include "util/ServerConfig.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QPointer>
#include <QProcess>
#include <QSysInfo>
#include <QTest>
#include <memory>

using namespace DetectionFixtures;

class TestDetectionUpload : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignedInStandin> m_standin;
    std::unique_ptr<TestHome> m_home;
    QString m_token;
    qint64 m_userID = 0;
    int m_serial = 0;

    // A new stored detection of the signed-in user with mixed degrees, read back.
    DetectResultModelPtr storedDetection()
    {
        const QString qr = QStringLiteral("A20260721UPLOAD%1").arg(++m_serial, 4, 10, QLatin1Char('0'));
        if (!store(record(m_userID, qr, QStringLiteral("2026-07-21 08:30:00"), mixedStandards(), 62)))
            return {};
        return KXDBManager::getLatestDetectResultForUser(m_userID);
    }

    // A new detection of the user stored as the scan stores it: not yet acknowledged.
    DetectResultModelPtr scannedDetection(qint64 userID = 0)
    {
        const QString qr = QStringLiteral("A20260721SCANNED%1").arg(++m_serial, 4, 10, QLatin1Char('0'));
        const qint64 id = storeScanned(
            record(userID ? userID : m_userID, qr, QStringLiteral("2026-07-21 08:30:00"), mixedStandards(), 62));
        return id > 0 ? KXDBManager::getDetectResultWithID(id) : DetectResultModelPtr();
    }

    bool pending(const DetectResultModelPtr &detection) const
    {
        return KXDBManager::getPendingUploadIDs(detection->user_id.toLongLong()).contains(detection->ID);
    }
    // The reason stored for a detection that is never sent; null for any other.
    static QString refusal(const DetectResultModelPtr &detection)
    {
        const DetectResultModelPtr stored = KXDBManager::getDetectResultWithID(detection->ID);
        return stored ? stored->uploadRefusal : QStringLiteral("(gone)");
    }

    static QList<qint64> tableOrderStandards(const DetectResultModel &detection)
    {
        QList<qint64> ids;
        for (const ResultValue &item : detection.detailResults)
            ids << item.standard_id;
        return ids;
    }

    // Runs an upload and waits for its outcome.
    static std::optional<DetectionUpload::Outcome> upload(const DetectResultModel &detection, const QString &token)
    {
        auto outcome = std::make_shared<std::optional<DetectionUpload::Outcome>>();
        DetectionUpload::uploadResult(detection, token, [outcome](const DetectionUpload::Outcome &o) { *outcome = o; });
        ScriptedHttpPeer::waitUntil([&] { return outcome->has_value(); }, 15000);
        return *outcome;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_standin = std::make_unique<SignedInStandin>();
        QVERIFY2(m_standin->errorString().isNull(), qPrintable(m_standin->errorString()));
        m_token = UserInfoModel::sharedInstance()->token;
        m_userID = UserInfoModel::sharedInstance()->ID;
    }

    void init() { m_home = m_standin->freshHome(); }

    void cleanup() { m_home.reset(); }
    void cleanupTestCase() { m_standin.reset(); }

    void theServerForm()
    {
        const DetectResultModelPtr detection = storedDetection();
        QVERIFY(detection);
        detection->qualified = QStringLiteral("1");
        detection->product_id = QStringLiteral("2");
        const ScannedResult scanned = DetectionUpload::scannedResultFrom(*detection);
        QCOMPARE(scanned.user_id, m_userID);
        QCOMPARE(scanned.home_id, 1);
        QCOMPARE(scanned.score, 62);
        QCOMPARE(scanned.qualified, 1);
        QCOMPARE(scanned.product_id, 2);
        QCOMPARE(scanned.detect_age_month, 420);
        QCOMPARE(scanned.detect_date, QStringLiteral("2026-07-21 08:30:00"));
        QCOMPARE(scanned.qrcode, detection->qrString);
        QCOMPARE(scanned.detail, QStringLiteral("detail"));
        QCOMPARE(scanned.detailValues.size(), 12);
        for (int i = 0; i < 12; ++i) {
            const ResultValue &item = detection->detailResults.at(i);
            const DetailValue &value = scanned.detailValues.at(i);
            QCOMPARE(value.ID, 0);
            QCOMPARE(value.standard_id, item.standard_id);
            QCOMPARE(QList<qint64>({value.value_r, value.value_g, value.value_b, value.spot}),
                     QList<qint64>({item.value_r, item.value_g, item.value_b, item.spot}));
        }
    }

    // The stand-in keeps one detection with the values in the table's order (the two
    // "重症" items first), and one record of the card; the detection is then
    // acknowledged and nothing else of it changed.
    void uploadsInTableOrderThenInsertsTheRecord()
    {
        const DetectResultModelPtr detection = scannedDetection();
        QVERIFY(detection);
        QVERIFY(detection->uploadPending);
        const QList<qint64> tableOrder = tableOrderStandards(*detection);
        QCOMPARE(tableOrder.mid(0, 3), QList<qint64>({44, 104, 63}));
        const QByteArray before = dumpDetection(detection->qrString);

        const auto outcome = upload(*detection, m_token);
        QVERIFY(outcome);
        QVERIFY2(outcome->succeeded(), qPrintable(outcome->failure));

        const StandinReceived received = standinReceived(m_standin->server(), detection->qrString);
        QCOMPARE(received.uploads.size(), 1);
        QCOMPARE(received.uploads.first(), tableOrder);
        QCOMPARE(received.records, 1);
        QVERIFY(!pending(detection));
        // The flag is all that changed.
        QVERIFY(dumpDetection(detection->qrString) != before);
        {
            SqliteDatabase db(KXDBManager::kelvuraLocalDB().path(), SqliteDatabase::ReadWrite);
            SqliteStatement undo = db.prepare(QStringLiteral("UPDATE Detect SET upload_flag = 0 WHERE id = ?"));
            undo.bind(1, detection->ID);
            QVERIFY(undo.exec());
        }
        QCOMPARE(dumpDetection(detection->qrString), before);
    }

    // Each step's failure: what was sent, which step the outcome names, and the
    // stored detection untouched.
    void failureOfEachStep_data()
    {
        QTest::addColumn<QList<ScriptedHttpPeer::Reply>>("replies");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("failedStep");
        QTest::addColumn<QString>("refusal"); // the reason stored when it is never sent again
        using Replies = QList<ScriptedHttpPeer::Reply>;
        const auto json = [](const char *body) { return ScriptedHttpPeer::Reply::json(body); };
        const auto ok = json(R"({"code":"10000","message":"ok","result":{"id":9}})");
        const int upload = DetectionUpload::Outcome::Upload;
        const int record = DetectionUpload::Outcome::InsertRecord;
        QTest::newRow("upload answered 500")
            << Replies {ScriptedHttpPeer::Reply::json("{}", 500)} << 1 << upload << QString();
        QTest::newRow("upload: session ended") << Replies {json(R"({"code":"10002","message":"x"})")} << 1 << upload
                                               << QString();
        QTest::newRow("upload: server busy")
            << Replies {json(R"({"code":"10003","message":"服务器繁忙，请稍后再试"})")} << 1 << upload << QString();
        QTest::newRow("upload never answered")
            << Replies {ScriptedHttpPeer::Reply::neverAnswer()} << 1 << upload << QString();
        QTest::newRow("record refused") << Replies {ok, json(R"({"code":"10003","message":"x"})")} << 2 << record
                                        << QString();
        QTest::newRow("record answered 500")
            << Replies {ok, ScriptedHttpPeer::Reply::json("{}", 500)} << 2 << record << QString();
        QTest::newRow("both taken") << Replies {ok, ok} << 2 << int(DetectionUpload::Outcome::Done) << QString();
        QTest::newRow("both taken, the id as text, the record naming nothing")
            << Replies {json(R"({"code":"10000","result":{"id":"12"}})"), json(R"({"code":"10000"})")} << 2
            << int(DetectionUpload::Outcome::Done) << QString();
        // A success that does not name what the server stored is no acknowledgement.
        QTest::newRow("success naming another card")
            << Replies {json(R"({"code":"10000","result":{"qrcode":"SOMEONE-ELSES-CARD"}})")} << 1 << upload
            << QString();
        QTest::newRow("success with an id for another card")
            << Replies {json(R"({"code":"10000","result":{"id":9,"qrcode":"SOMEONE-ELSES-CARD"}})")} << 1 << upload
            << QString();
        QTest::newRow("success without a result") << Replies {json(R"({"code":"10000","message":"ok"})")} << 1
                                                  << upload << QString();
        QTest::newRow("success with an empty result") << Replies {json(R"({"code":"10000","result":{}})")} << 1
                                                      << upload << QString();
        QTest::newRow("success with id 0") << Replies {json(R"({"code":"10000","result":{"id":0}})")} << 1 << upload
                                           << QString();
        QTest::newRow("record taken for another card")
            << Replies {ok, json(R"({"code":"10000","result":{"code":"SOMEONE-ELSES-CARD"}})")} << 2 << record
            << QString();
        // The server's code for data it never takes: refused for good, with its reason.
        QTest::newRow("upload refused for good")
            << Replies {json(R"({"code":"10001","message":"参数错误"})")} << 1 << upload
            << QStringLiteral("服务器拒收：参数错误");
        QTest::newRow("upload refused for good, no reason given") << Replies {json(R"({"code":10001})")} << 1
                                                                  << upload << QStringLiteral("服务器拒收");
        QTest::newRow("record refused for good") << Replies {ok, json(R"({"code":"10001","message":"参数错误"})")}
                                                 << 2 << record << QStringLiteral("服务器拒收：参数错误");
    }

    void failureOfEachStep()
    {
        QFETCH(QList<ScriptedHttpPeer::Reply>, replies);
        QFETCH(int, requests);
        QFETCH(int, failedStep);
        QFETCH(QString, refusal);
        ScriptedHttpPeer peer;
        for (const auto &reply : replies)
            peer.enqueue(reply);
        ServerConfig::setDetectServer(peer.baseUrl());
        HttpClient::setDefaultTimeout(1500);

        const DetectResultModelPtr detection = scannedDetection();
        QVERIFY(detection);
        const QByteArray before = dumpDetection(detection->qrString);
        QVERIFY(!before.isEmpty());
        const auto outcome = upload(*detection, m_token);
        QVERIFY(outcome);
        QCOMPARE(int(outcome->failedStep), failedStep);
        QCOMPARE(outcome->refused, !refusal.isNull());
        // Acknowledged only when both steps succeeded; refused for good: not pending
        // either, and the reason kept.
        QCOMPARE(pending(detection), failedStep != DetectionUpload::Outcome::Done && refusal.isNull());
        QCOMPARE(this->refusal(detection), refusal);
        QCOMPARE(peer.requests().size(), requests);
        QCOMPARE(peer.requests().first().path, QStringLiteral("/detect/receiveDetect"));
        const QVariantMap sent = peer.requests().first().queryItems();
        QCOMPARE(sent.value("token").toString(), m_token);
        // The first value is the first row of the table: item 4, patch index 3.
        const QJsonObject first = QJsonDocument::fromJson(sent.value("value_1").toString().toUtf8()).object();
        QCOMPARE(
            first,
            QJsonObject(
                {{"id", 0}, {"standard_id", 44}, {"value_r", 103}, {"value_g", 153}, {"value_b", 203}, {"spot", 0}}));
        if (requests == 2) {
            const ScriptedHttpPeer::Request insert = peer.requests().at(1);
            QCOMPARE(insert.path, QStringLiteral("/index/InsertRecord"));
            QCOMPARE(insert.queryItems().value("code").toString(), detection->qrString);
            QCOMPARE(insert.queryItems().value("token").toString(), m_token);
        }
        if (failedStep != DetectionUpload::Outcome::Done && refusal.isNull())
            QCOMPARE(dumpDetection(detection->qrString), before);
        // Sent again at the next occasion (answered 404 now) only when it may still be taken.
        const bool stillPending = pending(detection);
        const qsizetype requestsBefore = peer.requests().size();
        QCOMPARE(DetectionUpload::sendPendingUploads(), stillPending ? 1 : 0);
        QVERIFY(ScriptedHttpPeer::waitUntil([&] { return !DetectionUpload::isUploading(*detection); }, 20000));
        QCOMPARE(peer.requests().size() > requestsBefore, stillPending);
    }

    // The screen that started the upload may be gone before the reply: the record
    // is still inserted.
    void finishesWhenTheCallerIsGone()
    {
        const DetectResultModelPtr detection = scannedDetection();
        QVERIFY(detection);
        auto *caller = new QObject;
        QPointer<QObject> guard(caller);
        bool calledBack = false;
        DetectionUpload::uploadResult(*detection, m_token, [guard, &calledBack](const DetectionUpload::Outcome &) {
            if (guard)
                calledBack = true;
        });
        delete caller;
        QVERIFY(ScriptedHttpPeer::waitUntil(
            [&] { return standinReceived(m_standin->server(), detection->qrString).records == 1; }, 15000));
        QCOMPARE(standinReceived(m_standin->server(), detection->qrString).uploads.size(), 1);
        QVERIFY(!calledBack);
    }

    // A detection read with fewer than twelve items is not sent at all.
    void fewerThanTwelveItemsSendNothing()
    {
        ScriptedHttpPeer peer;
        ServerConfig::setDetectServer(peer.baseUrl());
        DetectResultModelPtr detection = storedDetection();
        QVERIFY(detection);
        detection->detailResults.removeLast();
        const auto outcome = upload(*detection, m_token);
        QVERIFY(outcome);
        QCOMPARE(outcome->failedStep, DetectionUpload::Outcome::Upload);
        QTest::qWait(100);
        QVERIFY(peer.requests().isEmpty());
    }

    // Each pending detection of the signed-in account goes once, newest first, with
    // that account's token; one in flight is not started again; another account's
    // and acknowledged ones stay where they are.
    void sendsEachPendingDetectionOnce()
    {
        const DetectResultModelPtr older = scannedDetection();
        const DetectResultModelPtr newer = scannedDetection();
        const DetectResultModelPtr otherAccount = scannedDetection(m_userID + 1);
        const DetectResultModelPtr synced = storedDetection();
        QVERIFY(older && newer && otherAccount && synced);

        QCOMPARE(DetectionUpload::sendPendingUploads(), 2);
        QVERIFY(DetectionUpload::isUploading(*older) && DetectionUpload::isUploading(*newer));
        QCOMPARE(DetectionUpload::sendPendingUploads(), 0);
        const auto direct = upload(*newer, m_token);
        QVERIFY(direct);
        QCOMPARE(direct->failedStep, DetectionUpload::Outcome::InFlight);

        QVERIFY(ScriptedHttpPeer::waitUntil([&] { return !pending(older) && !pending(newer); }, 20000));
        for (const DetectResultModelPtr &d : {older, newer}) {
            const StandinReceived received = standinReceived(m_standin->server(), d->qrString);
            QCOMPARE(received.uploads.size(), 1);
            QCOMPARE(received.records, 1);
        }
        QCOMPARE(DetectionUpload::sendPendingUploads(), 0);
        QVERIFY(pending(otherAccount));
        QCOMPARE(standinReceived(m_standin->server(), otherAccount->qrString).uploads.size(), 0);
        QCOMPARE(standinReceived(m_standin->server(), synced->qrString).uploads.size(), 0);

        // Signed out: nothing goes.
        const DetectResultModelPtr later = scannedDetection();
        UserInfoModel *user = UserInfoModel::sharedInstance();
        user->token = QString();
        QCOMPARE(DetectionUpload::sendPendingUploads(), 0);
        user->token = m_token;
        QVERIFY(pending(later));
    }

    // Ten newer results that the stand-in refuses for good (a score of 101, a card text
    // longer than the 512 characters it keeps) in front of five older good ones: the
    // refused ones are marked with the server's reason and not sent again; the good
    // ones reach the server, once each. Read again as a restart reads them, the
    // refused ones keep their mark and reason, also through a cache clearing.
    void refusalsForGoodDoNotHoldBackOlderResults()
    {
        QList<DetectResultModelPtr> good;
        QList<DetectResultModelPtr> refused;
        for (int i = 0; i < 5; ++i)
            good << scannedDetection();
        for (int i = 0; i < 10; ++i) {
            const QString qr = i % 2 ? QStringLiteral("A20260721LONG%1").arg(i) + QString(600, QLatin1Char('7'))
                                     : QStringLiteral("A20260721SCORE%1").arg(i);
            const qint64 id = storeScanned(record(m_userID, qr, QStringLiteral("2026-07-22 08:30:00"),
                                                  mixedStandards(), i % 2 ? 62 : 101));
            refused << KXDBManager::getDetectResultWithID(id);
        }
        for (const DetectResultModelPtr &d : good + refused)
            QVERIFY(d && pending(d));

        auto settle = [&] {
            return ScriptedHttpPeer::waitUntil(
                [&] {
                    for (const DetectResultModelPtr &d : good + refused) {
                        if (DetectionUpload::isUploading(*d))
                            return false;
                    }
                    return true;
                },
                20000);
        };
        // The ten newest go first and are refused for good ...
        QCOMPARE(DetectionUpload::sendPendingUploads(), 10);
        QVERIFY(settle());
        for (const DetectResultModelPtr &d : std::as_const(refused)) {
            QVERIFY(!pending(d));
            QCOMPARE(refusal(d), QStringLiteral("服务器拒收：参数错误"));
        }
        // ... so the older ones go at the next occasion, and nothing after that.
        QCOMPARE(DetectionUpload::sendPendingUploads(), 5);
        QVERIFY(settle());
        QCOMPARE(DetectionUpload::sendPendingUploads(), 0);
        for (const DetectResultModelPtr &d : std::as_const(good)) {
            QVERIFY(!pending(d));
            const StandinReceived received = standinReceived(m_standin->server(), d->qrString);
            QCOMPARE(received.uploads.size(), 1);
            QCOMPARE(received.records, 1);
        }
        for (const DetectResultModelPtr &d : std::as_const(refused))
            QCOMPARE(standinReceived(m_standin->server(), d->qrString).uploads.size(), 0);

        // What the screens read after a restart, and after 清理缓存.
        KXDBManager::clearCache();
        for (const DetectResultModelPtr &d : std::as_const(refused)) {
            const DetectResultModelPtr stored = KXDBManager::getDetectResultWithID(d->ID);
            QVERIFY(stored);
            QVERIFY(stored->uploadPending);
            QCOMPARE(stored->uploadRefusal, QStringLiteral("服务器拒收：参数错误"));
        }
        const QHash<qint64, QString> states = KXDBManager::getUnacknowledgedUploads(m_userID);
        QCOMPARE(states.size(), 10);
        for (const DetectResultModelPtr &d : std::as_const(refused))
            QCOMPARE(states.value(d->ID), QStringLiteral("服务器拒收：参数错误"));
    }

    // A detection whose item values the database lost (its value table was made
    // again, empty) is not sent as twelve zeros: it is marked damaged and never sent.
    void aDetectionWithoutItsValuesIsMarkedDamagedAndNotSent()
    {
        ScriptedHttpPeer peer;
        ServerConfig::setDetectServer(peer.baseUrl());
        const DetectResultModelPtr detection = scannedDetection();
        QVERIFY(detection);
        {
            SqliteDatabase db(KXDBManager::kelvuraLocalDB().path(), SqliteDatabase::ReadWrite);
            QVERIFY(db.exec(QStringLiteral("DELETE FROM DetectItemValue")));
        }
        const DetectResultModelPtr damaged = KXDBManager::getDetectResultWithID(detection->ID);
        QVERIFY(damaged && damaged->valuesMissing);
        QCOMPARE(damaged->uploadRefusal, DetectResultModel::damagedValuesText());
        QCOMPARE(DetectionUpload::sendPendingUploads(), 0);
        QVERIFY(!pending(detection));
        QCOMPARE(refusal(detection), QStringLiteral("检测数据已损坏"));
        QCOMPARE(DetectionUpload::sendPendingUploads(), 0);
        QTest::qWait(100);
        QVERIFY(peer.requests().isEmpty());
    }

    // Another copy of the application on this home sending a detection holds its lock
    // file: this one does not send it at the same moment, and sends it once that copy
    // has let go without acknowledging it. A lock left by a copy that was killed is
    // taken over.
    void aDetectionAnotherProcessSendsIsNotSentAtTheSameTime()
    {
        const DetectResultModelPtr detection = scannedDetection();
        QVERIFY(detection);
        {
            QLockFile other(DetectionUpload::lockFilePath(*detection));
            QVERIFY(other.tryLock(0));
            QCOMPARE(DetectionUpload::sendPendingUploads(), 0);
            const auto outcome = upload(*detection, m_token);
            QVERIFY(outcome);
            QCOMPARE(outcome->failedStep, DetectionUpload::Outcome::InFlight);
        }
        // The other copy acknowledged it meanwhile: what this one read before is not sent.
        QVERIFY(KXDBManager::setUploadAcknowledged(detection->ID, detection->qrString));
        const auto notPending = upload(*detection, m_token);
        QVERIFY(notPending);
        QCOMPARE(notPending->failedStep, DetectionUpload::Outcome::NotPending);
        {
            SqliteDatabase db(KXDBManager::kelvuraLocalDB().path(), SqliteDatabase::ReadWrite);
            QVERIFY(db.exec(QStringLiteral("UPDATE Detect SET upload_flag = 0")));
        }

        // A lock file whose process has ended (killed before it could let go).
        QProcess ended;
        ended.start(QStringLiteral("true"), {});
        QVERIFY(ended.waitForStarted());
        const qint64 deadPid = ended.processId();
        QVERIFY(ended.waitForFinished());
        {
            QFile lock(DetectionUpload::lockFilePath(*detection));
            QVERIFY(lock.open(QIODevice::WriteOnly));
            lock.write(QByteArray::number(deadPid) + '\n' + QCoreApplication::applicationName().toUtf8() + '\n'
                       + QSysInfo::machineHostName().toUtf8() + '\n');
        }
        const auto taken = upload(*detection, m_token);
        QVERIFY(taken);
        QVERIFY2(taken->succeeded(), qPrintable(taken->failure));
        QVERIFY(!pending(detection));
        QCOMPARE(standinReceived(m_standin->server(), detection->qrString).uploads.size(), 1);
        QVERIFY(!QFileInfo::exists(DetectionUpload::lockFilePath(*detection)));
    }

    // A pending detection goes again when another request to the detection server
    // succeeds, once for each; the upload's own replies are no such occasion, so a
    // record the server keeps refusing is not sent round and round.
    void sentAgainWhenTheServerAnswersAgain()
    {
        ScriptedHttpPeer peer;
        ServerConfig::setDetectServer(peer.baseUrl());
        peer.setDefaultReplyFor(QStringLiteral("/detect/receiveDetect"),
                                ScriptedHttpPeer::Reply::json(R"({"code":"10000","message":"ok","result":{"id":9}})"));
        peer.setDefaultReplyFor(QStringLiteral("/index/InsertRecord"),
                                ScriptedHttpPeer::Reply::json(R"({"code":"10003","message":"busy"})"));
        peer.setDefaultReplyFor(QStringLiteral("/news/getNews"),
                                ScriptedHttpPeer::Reply::json(R"({"code":"200","message":"ok","result":[]})"));
        const DetectResultModelPtr detection = scannedDetection();
        QVERIFY(detection);
        const auto uploadsSent = [&peer] {
            int n = 0;
            for (const ScriptedHttpPeer::Request &r : peer.requests())
                n += r.path == QStringLiteral("/detect/receiveDetect") ? 1 : 0;
            return n;
        };

        DetectionUpload::watchPendingUploads(); // as the application starts
        QVERIFY(ScriptedHttpPeer::waitUntil([&] { return peer.requests().size() == 2; }, 20000));
        QVERIFY(ScriptedHttpPeer::waitUntil([&] { return !DetectionUpload::isUploading(*detection); }, 20000));
        QTest::qWait(300);
        QCOMPARE(uploadsSent(), 1);
        QVERIFY(pending(detection));

        // Another request succeeds: sent once more.
        bool answered = false;
        QWNetworkManager::GetRequestWithUrlPattern(QStringLiteral("/news/getNews"), {}, QStringLiteral("200"),
                                                   [&answered](const QJsonValue &) { answered = true; }, {});
        QVERIFY(ScriptedHttpPeer::waitUntil([&] { return answered; }, 20000));
        QVERIFY(ScriptedHttpPeer::waitUntil([&] { return uploadsSent() == 2; }, 20000));
        QVERIFY(ScriptedHttpPeer::waitUntil([&] { return !DetectionUpload::isUploading(*detection); }, 20000));
        QTest::qWait(300);
        QCOMPARE(uploadsSent(), 2);
        QCOMPARE(peer.requests().size(), 5);

        // A sign-in of its account: sent once more; the server now takes the record.
        peer.setDefaultReplyFor(QStringLiteral("/index/InsertRecord"),
                                ScriptedHttpPeer::Reply::json(R"({"code":"10000","message":"ok"})"));
        emit storeEvents()->accountChanged();
        QVERIFY(ScriptedHttpPeer::waitUntil([&] { return !pending(detection); }, 20000));
        QCOMPARE(uploadsSent(), 3);
    }
};

QTEST_GUILESS_MAIN(TestDetectionUpload)
#include "tst_detectionupload.moc"
