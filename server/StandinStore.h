#pragma once

#include "Credentials.h"
#include "Database.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

struct Account
{
    qint64 id = 0;
    QString telephone;
    QString email;
    QString realname;
    qint64 sex = 0;
    qint64 provinceId = 0;
    qint64 cityId = 0;
    QString avatar; // picture name below "/p/FacePic/", empty for none
    QString registTime;
};

struct Person
{
    qint64 id = 0;
    qint64 accountId = 0;
    QString name;
    qint64 sex = 0;
    QString age; // birthday "yyyy-MM-dd"
    QString createTime;
};

struct DetectValue
{
    qint64 id = 0;
    qint64 standardId = 0;
    qint64 r = 0, g = 0, b = 0;
    qint64 spot = 0;
};

struct Detection
{
    qint64 id = 0;
    qint64 userId = 0;
    qint64 homeId = 0;
    qint64 score = 0;
    qint64 qualified = 0;
    qint64 productId = 0;
    qint64 detectAgeMonth = 0;
    QString detectDate;
    QString qrcode;
    QString detail;
    QList<DetectValue> values; // patch values 1 to 12
};

struct MedicalRecord
{
    QString setDay;
    qint64 hospitalId = 0;
    QString department;
    QString realname;
};

struct Article
{
    qint64 id = 0;
    qint64 classid = 0;
    qint64 classid1 = 0;
    QString title;
    QString content; // summary shown in lists
    QString image;   // file name of its picture under /media/
    QString publishDate;
    QString body; // HTML paragraphs of the article page
};

struct Banner
{
    QString position; // "IndexAdvert" (top) or "LtAdvert" (bottom)
    QString image;    // file name under /media/
    qint64 value = 0;
    QString mark;
};

// What one account may add in a day (the server's clock): detections, records, and
// the bytes their texts take. Past any of them a write is refused until the next day.
struct DailyWriteBudget
{
    qint64 detections = 10000;
    qint64 records = 10000;
    qint64 bytes = 64 * 1024 * 1024;
};

// The stand-in's state: one SQLite file in the data folder. Every write either commits
// or fails (false, 0): a write of several rows is one WriteTransaction.
class StandinStore
{
public:
    bool open(const QString &path);
    bool isEmpty(); // true before the first seeding

    // Accounts and sign-in.
    std::optional<Account> accountByLogin(const QString &phoneOrEmail);
    std::optional<Account> accountById(qint64 id);
    // The account of a sign-in token; a token unused for 30 days has ended.
    std::optional<Account> accountByToken(const QString &token);
    // The stored salt and hash of the account's password (checked off the event loop).
    std::optional<Credentials::PasswordHash> passwordHashOf(qint64 accountId);
    qint64 createAccount(const QString &phoneOrEmail, const Credentials::PasswordHash &hash);
    qint64 createAccount(const QString &phoneOrEmail, const QString &password); // hashes here (seeding)
    // Sets a new password and ends every session of the account.
    bool setPassword(qint64 accountId, const Credentials::PasswordHash &hash);
    // A new session; the account keeps its 20 most recently used ones.
    QString createSession(qint64 accountId);
    bool deleteSession(const QString &token);
    // Profile fields of the customer record; the column is chosen from a fixed list.
    // The name and the gender are written to the person record too.
    bool setAccountField(qint64 accountId, const QString &key, const QVariant &value);
    // The avatar is the name of a picture below "/p/FacePic/" (empty: none).
    bool setAvatar(qint64 accountId, const QString &name);
    bool avatarInUse(const QString &name);

    // Uploaded pictures waiting for an account to adopt them (see Uploads).
    // A picture waits on behalf of the client, and of the account (0: none) that
    // caused it to be kept.
    bool addWaitingUpload(const QString &name, const QString &client, qint64 bytes, qint64 accountId = 0);
    void removeWaitingUpload(const QString &name);
    bool isWaitingUpload(const QString &name);
    // Count and bytes of what waits on behalf of the client (but the picture `except`)
    // or of the account.
    QPair<int, qint64> waitingUploadsOf(const QString &client, const QString &except = QString());
    QPair<int, qint64> waitingUploadsOfAccount(qint64 accountId);
    QStringList uploadsWaitingSince(qint64 before);             // before: seconds since the epoch

    // Person records (one per account).
    std::optional<Person> personOfAccount(qint64 accountId);
    qint64 savePerson(qint64 accountId, const Person &person); // insert or update; returns the id

    // Detections.
    void setDailyBudget(const DailyWriteBudget &budget) { m_budget = budget; }

    // Stores a detection; one of the account with the same QR text is not stored
    // again, its id is returned. 0 when it was not stored; *overBudget then says
    // whether the account's daily budget refused it.
    qint64 addDetection(qint64 accountId, const Detection &detection, bool *overBudget = nullptr);
    // The newest `limit` detections with their values, details cut to maxDetail characters.
    // Both read by their indexes: the account's newest rows, then the values of each.
    QList<Detection> detectionsOf(qint64 accountId, int limit, int maxDetail);
    bool addRecord(qint64 accountId, const QString &code, bool *overBudget = nullptr);
    int recordCount(qint64 accountId);

    QList<MedicalRecord> medicalRecordsOf(qint64 accountId);
    bool addMedicalRecord(qint64 accountId, const MedicalRecord &record);

    // Articles: newest (highest id) first. d 0: newer than anchor (the newest page
    // when the anchor is 0); d 1: older than anchor.
    QList<Article> articles(qint64 classid, qint64 classid1, qint64 anchor, qint64 d, int pageSize);
    std::optional<Article> article(qint64 id);
    qint64 addArticle(const Article &article);

    QList<Banner> banners();
    bool addBanner(const Banner &banner);

    QString explanation(int type, int state);
    bool addExplanation(int type, int state, const QString &html);

    Database &database() { return m_db; }

private:
    // Counts a write against the account's budget of the day, within the caller's
    // transaction; false when it would pass the budget (*overBudget set) or failed.
    bool charge(qint64 accountId, qint64 detections, qint64 records, qint64 bytes, bool *overBudget);
    bool hasColumn(const char *table, const char *column);
    Account readAccount(Statement &statement);
    static Article readArticle(Statement &statement);
    Database m_db;
    qint64 m_lastSessionCleanup = 0;
    DailyWriteBudget m_budget;
    QString m_budgetDay; // the day whose counts are kept
};
