#include "support/DetectionFixtures.h"

#include "model/UserInfoModel.h"
#include "net/KXNetworkManager.h"
#include "platform/HttpClient.h"
#include "platform/SqliteDatabase.h"
#include "store/KXDBManager.h"
#include "support/StandinServer.h"
#include "support/TestHome.h"
#include "util/ServerConfig.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>

namespace DetectionFixtures {

QList<qint64> normalStandards()
{
    QList<qint64> ids;
    // Yields 11, 21, …, 121: the first standard of each of items 1 to 12.
    for (qint64 item = 1; item <= 12; ++item)
        ids << item * 10 + 1;
    return ids;
}

QList<qint64> mixedStandards()
{
    // Indexes are zero-based, so index i is item i + 1: index 3 replaces 41 with 44, index 5
    // replaces 61 with 63, and index 9 replaces 101 with 104.
    QList<qint64> ids = normalStandards();
    ids[3] = 44;  // 蛋白质 ++: 重症
    ids[5] = 63;  // 潜血 +: stored 中症, shown 轻症
    ids[9] = 104; // 葡萄糖 ++: 重症
    return ids;
}

ScannedResult record(qint64 userID, const QString &qrcode, const QString &date, const QList<qint64> &standards,
                     qint64 score)
{
    ScannedResult r;
    r.user_id = userID;
    r.home_id = 1;
    r.score = score;
    r.qualified = 0;
    r.product_id = 1;
    r.detect_age_month = 420;
    r.detect_date = date;
    r.qrcode = qrcode;
    r.detail = QStringLiteral("detail");
    // Always builds twelve values. QList::value gives 0 past the end of the list, so a shorter
    // standards list leaves the missing slots on standard 0. The colours grow with the index: slot
    // 0 gets 100/150/200 and slot 11 gets 111/161/211.
    for (int i = 0; i < 12; ++i) {
        DetailValue v;
        v.standard_id = standards.value(i);
        v.value_r = 100 + i;
        v.value_g = 150 + i;
        v.value_b = 200 + i;
        r.detailValues << v;
    }
    return r;
}

bool store(const ScannedResult &record)
{
    return KXDBManager::setScannedResultWithModel(record, nullptr);
}

qint64 storeScanned(const ScannedResult &record)
{
    // Copies every Detect column from the record. The values travel separately to
    // addDetectionWithValues, which writes them before the row that points at them.
    KXDetectTableModel row;
    row.user_id = record.user_id;
    row.home_id = record.home_id;
    row.detect_date = record.detect_date;
    row.detect_age_month = record.detect_age_month;
    row.qrcode = record.qrcode;
    row.product_id = record.product_id;
    row.detail = record.detail;
    row.qualified = record.qualified;
    row.score = record.score;
    row.upload_flag = KXDBManager::kUploadPending;
    return KXDBManager::addDetectionWithValues(row, record.detailValues);
}

bool fillDetections(qint64 userID, int count, const QString &qrPrefix)
{
    // Opens the database file directly, bypassing the manager, so that all rows can share one
    // transaction.
    SqliteDatabase db(KXDBManager::kelvuraLocalDB().path(), SqliteDatabase::ReadWrite);
    if (!db.isOpen())
        return false;
    // Every insert below runs inside this transaction and is committed only at the end. The early
    // returns leave without calling commit.
    SqliteTransaction transaction(db);
    // The value rows have fixed colours and spot 0; only the standard is bound per row.
    SqliteStatement value = db.prepare(QStringLiteral(
        "INSERT INTO DetectItemValue (standard_id, value_r, value_g, value_b, spot) VALUES (?, 120, 130, 140, 0)"));
    SqliteStatement detect = db.prepare(QStringLiteral(
        "INSERT INTO Detect (user_id, home_id, detect_date, detect_age_month, qrcode, product_id, detail, "
        "value_id1, value_id2, value_id3, value_id4, value_id5, value_id6, value_id7, value_id8, "
        "value_id9, value_id10, value_id11, value_id12, qualified, score, upload_flag) "
        "VALUES (?, 1, ?, 420, ?, 1, 'detail', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, 0)"));
    // Even serials use the mixed set and odd serials the normal set.
    const QList<qint64> standards[2] = {mixedStandards(), normalStandards()};
    const QDateTime newest(QDate(2026, 7, 21), QTime(10, 0));
    for (int n = 0; n < count; ++n) {
        const QList<qint64> &set = standards[n % 2];
        // Both statements are reused for every row, so each one is reset before it is bound again.
        detect.reset();
        detect.bind(1, userID);
        // The offset is n − count + 1 days. With count 3, serial 0 is two days before the newest
        // and serial 2 is the newest itself.
        detect.bind(2, newest.addDays(n - count + 1).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        detect.bind(3, qrPrefix + QString::number(n));
        for (int i = 0; i < 12; ++i) {
            value.reset();
            value.bind(1, set.at(i));
            if (!value.exec())
                return false;
            // Each new value row's rowid goes to parameters 4 to 15 in slot order, filling
            // value_id1 to value_id12.
            detect.bind(4 + i, db.lastInsertRowId());
        }
        // Parameter 16 is the score, 60 + n % 40. Serial 0 scores 60, serial 39 scores 99, and
        // serial 40 starts again at 60.
        detect.bind(16, qint64(60 + n % 40));
        if (!detect.exec())
            return false;
    }
    return transaction.commit();
}

QByteArray historyReply(qint64 userID, int count, const QString &qrPrefix)
{
    QJsonArray list;
    for (int n = 0; n < count; ++n) {
        // This alternation is the reverse of fillDetections(): even serials use the normal set and
        // odd serials the mixed set. Every record gets the same date and score 70.
        const ScannedResult r = record(userID, qrPrefix + QString::number(n), QStringLiteral("2026-08-01 10:00:00"),
                                       n % 2 ? mixedStandards() : normalStandards(), 70);
        QJsonObject detect {
            {"user_id", r.user_id},         {"home_id", r.home_id},       {"score", r.score},
            {"qualified", r.qualified},     {"product_id", r.product_id}, {"detect_age_month", r.detect_age_month},
            {"detect_date", r.detect_date}, {"qrcode", r.qrcode},         {"detail", r.detail}};
        QJsonObject entry {{"id", n + 1}, {"detect", detect}};
        for (int i = 0; i < r.detailValues.size(); ++i) {
            QJsonObject v = r.detailValues.at(i).toJson();
            // Value ids are 500000 + n * 12 + i, so they never repeat across records. For example,
            // record 1, slot 0 gets 500012.
            v.insert(QStringLiteral("id"), 500000 + n * 12 + i);
            // The keys run from value_1 to value_12, following the slot order.
            entry.insert(QStringLiteral("value_%1").arg(i + 1), v);
        }
        list.append(entry);
    }
    // The list sits under result.detectValueList, inside the code/message envelope.
    const QJsonObject reply {{"code", "10000"}, {"message", "ok"}, {"result", QJsonObject {{"detectValueList", list}}}};
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

QStringList storedQRCodes(qint64 userID)
{
    QStringList codes;
    SqliteDatabase db(KXDBManager::kelvuraLocalDB().path(), SqliteDatabase::ReadOnly);
    SqliteStatement s = db.prepare(QStringLiteral("SELECT qrcode FROM Detect WHERE user_id = ? ORDER BY id"));
    s.bind(1, userID);
    while (s.step() == SqliteStatement::Row)
        codes << s.columnText(0);
    return codes;
}

namespace {
// Writes each column as the hex of its UTF-8 text, or as NULL, followed by '|', and ends with a
// newline. Because the text is hex, data containing '|' cannot blur the columns: "ab" becomes
// "6162|".
QByteArray rowText(const SqliteStatement &s)
{
    QByteArray text;
    for (int c = 0; c < s.columnCount(); ++c) {
        if (s.isNull(c))
            text += "NULL";
        else
            text += s.columnText(c).toUtf8().toHex();
        text += '|';
    }
    return text + '\n';
}
} // namespace

QByteArray dumpDetection(const QString &qrcode)
{
    QByteArray dump;
    SqliteDatabase db(KXDBManager::kelvuraLocalDB().path(), SqliteDatabase::ReadOnly);
    // The typeof columns add each value's storage type to the dump. Two rows that read the same as
    // text but store an integer versus text therefore dump differently.
    SqliteStatement s =
        db.prepare(QStringLiteral("SELECT *, typeof(user_id), typeof(score) FROM Detect WHERE qrcode = ?"));
    s.bind(1, qrcode);
    // When no row has this QR text, the dump is empty.
    if (s.step() != SqliteStatement::Row)
        return dump;
    dump += rowText(s);
    QList<qint64> valueIDs;
    for (int i = 1; i <= 12; ++i)
        valueIDs << s.columnInt64(s.columnIndex(QStringLiteral("value_id%1").arg(i)));
    SqliteStatement v = db.prepare(QStringLiteral("SELECT * FROM DetectItemValue WHERE id = ?"));
    for (qint64 id : valueIDs) {
        v.reset();
        v.bind(1, id);
        // A dangling value id still adds a line, so the dump records the gap.
        dump += v.step() == SqliteStatement::Row ? rowText(v) : QByteArray("missing\n");
    }
    return dump;
}

StandinReceived standinReceived(const StandinServer &server, const QString &qrcode)
{
    StandinReceived received;
    SqliteDatabase db(server.dataDir() + QStringLiteral("/standin.sqlite"), SqliteDatabase::ReadOnly);
    db.setBusyTimeout(2000);
    SqliteStatement uploads = db.prepare(QStringLiteral("SELECT id FROM Detection WHERE qrcode = ? ORDER BY id"));
    uploads.bind(1, qrcode);
    QList<qint64> ids;
    // Collects every upload id first, then reads each upload's standards with a second statement
    // that is reset for each id.
    while (uploads.step() == SqliteStatement::Row)
        ids << uploads.columnInt64(0);
    SqliteStatement values =
        db.prepare(QStringLiteral("SELECT standard_id FROM DetectValue WHERE detection_id = ? ORDER BY position"));
    for (qint64 id : ids) {
        values.reset();
        values.bind(1, id);
        QList<qint64> standards;
        while (values.step() == SqliteStatement::Row)
            standards << values.columnInt64(0);
        received.uploads << standards;
    }
    SqliteStatement records = db.prepare(QStringLiteral("SELECT count(*) FROM Record WHERE code = ?"));
    records.bind(1, qrcode);
    // records stays 0 when the count query returns no row.
    if (records.step() == SqliteStatement::Row)
        received.records = int(records.columnInt64(0));
    return received;
}

bool signInDemo(QString *error)
{
    // The outcome is shared between the success callback, the failure callback and the wait below.
    auto o = std::make_shared<StandinCall::Outcome>();
    KXUserLoginParam param;
    param.phone = StandinServer::demoPhone();
    param.password = StandinServer::demoPassword();
    KXNetworkManager::loginWithParam(
        param,
        [o](const QString &token, const QString &, qint64 id) {
            UserInfoModel *user = UserInfoModel::sharedInstance();
            user->token = token;
            user->ID = id;
            StandinCall::succeed(o);
        },
        StandinCall::failureOf(o));
    if (!StandinCall::wait(o) || !o->success) {
        if (error)
            *error = o->done ? o->failure : QStringLiteral("no reply");
        return false;
    }
    return true;
}

SignedInStandin::SignedInStandin()
    : m_server(std::make_unique<StandinServer>())
{
    // When the server fails to start, only the error is kept: the addresses and the current user
    // stay untouched.
    if (!m_server->isRunning()) {
        m_error = m_server->errorString();
        return;
    }
    ServerConfig::setAccountServer(m_server->accountBase());
    ServerConfig::setDetectServer(m_server->detectBase());
    // Clears any earlier user before signing in, so the token and ID come only from this sign-in.
    UserInfoModel::resetSharedInstanceForTesting();
    QString error;
    if (!signInDemo(&error))
        m_error = QStringLiteral("sign-in failed: ") + error;
}

SignedInStandin::~SignedInStandin()
{
    // Stops the server first, then clears the settings that the constructor and freshHome()
    // changed.
    m_server.reset();
    ServerConfig::setAccountServer(QString());
    ServerConfig::setDetectServer(QString());
    HttpClient::setDefaultTimeout(0);
    UserInfoModel::resetSharedInstanceForTesting();
}

std::unique_ptr<TestHome> SignedInStandin::freshHome()
{
    auto home = std::make_unique<TestHome>();
    // The home is seeded before the detection address and time-out are reset, so each test starts
    // from the same database and settings.
    home->installSeedDatabase();
    ServerConfig::setDetectServer(m_server->detectBase());
    HttpClient::setDefaultTimeout(0);
    return home;
}

} // namespace DetectionFixtures
