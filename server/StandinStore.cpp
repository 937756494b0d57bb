/*
 * Keeps the server's state in one SQLite file: accounts and sign-in sessions, person records,
 * detections with their patch values, records, medical records, articles, banners, explanations,
 * waiting uploads and daily write counts. open() must run first; it sets the journal mode, creates
 * the tables, brings older files up to the current columns, then adds the indexes. Every other
 * method is one or a few statements on m_db. Writes of several rows share one WriteTransaction,
 * and detections and records are first counted by charge() inside that transaction. Times are
 * taken from Clock, as seconds since the epoch for sessions and uploads and as text for the other
 * rows.
 */
#include "StandinStore.h"

#include "Clock.h"
#include "Credentials.h"
#include "StandinContext.h"

#include <QDebug>

namespace {

// Every CREATE uses IF NOT EXISTS, so running the schema again on an existing file adds only what
// is missing. A table already present keeps its old columns, which is why open() checks for and
// adds newer columns itself.
const char *const kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS Account(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  telephone TEXT UNIQUE,
  email TEXT UNIQUE,
  pass_salt TEXT NOT NULL,
  pass_hash TEXT NOT NULL,
  realname TEXT,
  sex INTEGER NOT NULL DEFAULT 0,
  province_id INTEGER NOT NULL DEFAULT 0,
  city_id INTEGER NOT NULL DEFAULT 0,
  avatar TEXT NOT NULL DEFAULT '',
  regist_time TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS Session(
  token_digest TEXT PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES Account(id),
  created TEXT NOT NULL,
  last_used INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS Person(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  account_id INTEGER NOT NULL UNIQUE REFERENCES Account(id),
  name TEXT,
  sex INTEGER NOT NULL DEFAULT 0,
  age TEXT,
  create_time TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS Detection(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  account_id INTEGER NOT NULL REFERENCES Account(id),
  user_id INTEGER NOT NULL,
  home_id INTEGER NOT NULL,
  score INTEGER NOT NULL,
  qualified INTEGER NOT NULL,
  product_id INTEGER NOT NULL,
  detect_age_month INTEGER NOT NULL,
  detect_date TEXT,
  qrcode TEXT,
  detail TEXT,
  received TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS DetectValue(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  detection_id INTEGER NOT NULL REFERENCES Detection(id),
  position INTEGER NOT NULL,
  standard_id INTEGER NOT NULL,
  value_r INTEGER NOT NULL,
  value_g INTEGER NOT NULL,
  value_b INTEGER NOT NULL,
  spot INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS Record(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  account_id INTEGER NOT NULL REFERENCES Account(id),
  code TEXT NOT NULL,
  created TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS MedicalRecord(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  account_id INTEGER NOT NULL REFERENCES Account(id),
  set_day TEXT, hospital_id INTEGER, department TEXT, realname TEXT);
CREATE TABLE IF NOT EXISTS Article(
  id INTEGER PRIMARY KEY,
  classid INTEGER NOT NULL,
  classid1 INTEGER NOT NULL,
  title TEXT NOT NULL,
  content TEXT NOT NULL,
  image TEXT NOT NULL,
  publish_date TEXT NOT NULL,
  body TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS Banner(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  position TEXT NOT NULL, image TEXT NOT NULL, value INTEGER NOT NULL, mark TEXT);
CREATE TABLE IF NOT EXISTS Upload(
  name TEXT PRIMARY KEY,
  client TEXT NOT NULL,
  bytes INTEGER NOT NULL,
  created INTEGER NOT NULL,
  account_id INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS WriteBudget(
  account_id INTEGER NOT NULL,
  day TEXT NOT NULL,
  detections INTEGER NOT NULL DEFAULT 0,
  records INTEGER NOT NULL DEFAULT 0,
  bytes INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY(account_id, day)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS Explanation(
  type INTEGER NOT NULL, state INTEGER NOT NULL, html TEXT NOT NULL,
  PRIMARY KEY(type, state));
)SQL";

// Every request looks its sign-in token up, every sign-in its account and every
// history read the rows of one account: without these each is a scan of a table.
const char *const kIndexes = R"SQL(
CREATE INDEX IF NOT EXISTS Session_account ON Session(account_id);
CREATE INDEX IF NOT EXISTS Account_email ON Account(lower(email));
CREATE INDEX IF NOT EXISTS Account_avatar ON Account(avatar);
CREATE INDEX IF NOT EXISTS Detection_history ON Detection(account_id, detect_date DESC, id DESC);
CREATE INDEX IF NOT EXISTS Detection_qrcode ON Detection(account_id, qrcode);
CREATE INDEX IF NOT EXISTS DetectValue_detection ON DetectValue(detection_id, position);
CREATE INDEX IF NOT EXISTS Record_account ON Record(account_id);
CREATE INDEX IF NOT EXISTS Record_code ON Record(account_id, code);
CREATE INDEX IF NOT EXISTS MedicalRecord_account ON MedicalRecord(account_id);
CREATE INDEX IF NOT EXISTS Article_list ON Article(classid, classid1, id);
CREATE INDEX IF NOT EXISTS Upload_client ON Upload(client);
CREATE INDEX IF NOT EXISTS Upload_account ON Upload(account_id);
CREATE INDEX IF NOT EXISTS Upload_created ON Upload(created);
)SQL";

// Sessions end after this long without use; their use is written down at most
// once in kSessionTouchSeconds.
constexpr qint64 kSessionIdleSeconds = 30 * 24 * 3600;
// Also the least time between two sweeps of ended sessions in createSession.
constexpr qint64 kSessionTouchSeconds = 3600;
// createSession keeps this many sessions per account, chosen by last use.
constexpr int kSessionsPerAccount = 20;

// Session and upload times are stored as these integers, so idle time is a plain subtraction.
qint64 nowSeconds()
{
    return Clock::now().toSecsSinceEpoch();
}

// Fixed-width and zero-padded, so these texts sort in time order when compared as text.
QString nowText()
{
    return Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Past this the write-ahead log is emptied by the commit that passed it (Checkpoints
// empties it at 16 MB).
constexpr qint64 kLogLimit = 40 * 1024 * 1024;

// The order must match the indexes read by readAccount: 0 is id, 7 is avatar, 8 is regist_time.
constexpr const char *kAccountColumns =
    "id, telephone, email, realname, sex, province_id, city_id, avatar, regist_time";

} // namespace

bool StandinStore::open(const QString &path)
{
    if (!m_db.open(path))
        return false;
    // Commits append to the write-ahead log without waiting for the disk; a commit
    // survives the end of the process, and the log is copied back into the file on a
    // thread of its own (Checkpoints), which empties it once it grows. Should that
    // thread fall behind, a commit empties it here, the event loop waiting meanwhile:
    // the log stays well under 64 MB under any load, and a restart after a crash,
    // which reads all of it, stays short.
    m_db.exec("PRAGMA journal_mode = WAL");
    // In WAL mode, NORMAL syncs at checkpoints rather than at each commit.
    m_db.exec("PRAGMA synchronous = NORMAL");
    // Turns off SQLite's own checkpoints after commits, so that copying the log back is left to
    // the checkpoint thread and to limitLog.
    m_db.exec("PRAGMA wal_autocheckpoint = 0");
    // After a checkpoint, a log file larger than 4 MiB is cut back to this size.
    m_db.exec("PRAGMA journal_size_limit = 4194304");
    m_db.limitLog(kLogLimit);
    // Runs before the column checks, so a new file gets every table with its current columns at
    // once.
    if (!m_db.exec(kSchema))
        return false;
    // State files of earlier versions: sessions without the time of last use count
    // as used now.
    if (!hasColumn("Session", "last_used")) {
        // Existing rows get the default 0, and the next statement turns that into now.
        if (!m_db.exec("ALTER TABLE Session ADD COLUMN last_used INTEGER NOT NULL DEFAULT 0"))
            return false;
    }
    // Runs on every open, not only after the column was added. A row still at 0 counts as used
    // now, so it lasts another 30 days instead of being ended at once as 0 would be.
    Statement(m_db, "UPDATE Session SET last_used = ? WHERE last_used = 0", {nowSeconds()}).run();
    // Pictures that waited before accounts were counted wait for no account.
    if (!hasColumn("Upload", "account_id")) {
        // Must come before kIndexes, which indexes Upload(account_id); on an older file that index
        // would fail without this column.
        if (!m_db.exec("ALTER TABLE Upload ADD COLUMN account_id INTEGER NOT NULL DEFAULT 0"))
            return false;
    }
    if (!m_db.exec(kIndexes))
        return false;
    // Earlier versions kept the avatar as a whole address, host included: only the
    // picture's name is kept now, and the addresses built from the server's own.
    QList<QPair<qint64, QString>> avatars;
    // All rows are read into the list first, so the updates below do not run while this SELECT
    // over the same table is still stepping.
    Statement stored(m_db, "SELECT id, avatar FROM Account WHERE avatar LIKE '%/%' OR avatar LIKE '%:%'");
    // Only avatars that contain "/" or ":" are selected; a stored bare name is left alone.
    while (stored.next())
        avatars.append({stored.integer(0), stored.text(1)});
    // The name is the text after the last "/p/FacePic/". An address ending in "/p/FacePic/a_1.jpg"
    // keeps "a_1.jpg". An address without that prefix, or whose tail is not a picture name, such
    // as one holding another "/", clears the avatar.
    for (const auto &[id, address] : avatars) {
        const QString prefix = QStringLiteral("/p/FacePic/");
        const qsizetype at = address.lastIndexOf(prefix);
        const QString name = at < 0 ? QString() : address.mid(at + prefix.size());
        setAvatar(id, ServedFiles::isPictureName(name) ? name : QString());
    }
    // Server value ids start high so that they rarely meet the ids a phone gives
    // its own patch values.
    Statement seq(m_db, "SELECT COUNT(*) FROM sqlite_sequence WHERE name = 'DetectValue'");
    // The row is only seeded while SQLite holds no counter for DetectValue, which is before its
    // first insert. With seq 500000, the next AUTOINCREMENT id is 500001. A file that already has
    // a counter keeps it.
    if (seq.next() && seq.integer(0) == 0)
        Statement(m_db, "INSERT INTO sqlite_sequence(name, seq) VALUES ('DetectValue', 500000)").run();
    return true;
}

bool StandinStore::hasColumn(const char *table, const char *column)
{
    // The table name is one of ours, never outside text.
    Statement s(m_db, (QByteArray("PRAGMA table_info(") + table + ")").constData());
    // Each row describes one column; the loop stops at the first match.
    while (s.next()) {
        if (s.text(1) == QLatin1String(column))
            return true;
    }
    return false;
}

// A failed read also gives false, so a store that cannot be read is not treated as empty.
bool StandinStore::isEmpty()
{
    Statement statement(m_db, "SELECT COUNT(*) FROM Account");
    return statement.next() && statement.integer(0) == 0;
}

// The columns id, classid, classid1, title, content, image, publish_date in this order.
Article StandinStore::readArticle(Statement &s)
{
    // Only the seven list columns are read. Callers that need the body read column 7 themselves,
    // as article() does.
    Article a;
    a.id = s.integer(0);
    a.classid = s.integer(1);
    a.classid1 = s.integer(2);
    a.title = s.text(3);
    a.content = s.text(4);
    a.image = s.text(5);
    a.publishDate = s.text(6);
    return a;
}

Account StandinStore::readAccount(Statement &s)
{
    Account a;
    a.id = s.integer(0);
    a.telephone = s.text(1);
    a.email = s.text(2);
    a.realname = s.text(3);
    a.sex = s.integer(4);
    a.provinceId = s.integer(5);
    a.cityId = s.integer(6);
    a.avatar = s.text(7);
    a.registTime = s.text(8);
    return a;
}

// ?1 is bound once and used twice. The telephone must match exactly, while the email matches in
// any case; lower(email) is the expression the Account_email index is built on. An empty login is
// refused before the query.
std::optional<Account> StandinStore::accountByLogin(const QString &phoneOrEmail)
{
    if (phoneOrEmail.isEmpty())
        return std::nullopt;
    const QByteArray sql =
        QByteArray("SELECT ") + kAccountColumns + " FROM Account WHERE telephone = ?1 OR lower(email) = lower(?1)";
    Statement s(m_db, sql.constData(), {phoneOrEmail});
    if (s.next())
        return readAccount(s);
    return std::nullopt;
}

std::optional<Account> StandinStore::accountById(qint64 id)
{
    const QByteArray sql = QByteArray("SELECT ") + kAccountColumns + " FROM Account WHERE id = ?";
    Statement s(m_db, sql.constData(), {id});
    if (s.next())
        return readAccount(s);
    return std::nullopt;
}

// The token itself is never stored, only its digest, so the lookup hashes first. Tokens longer
// than 256 characters are refused before hashing.
std::optional<Account> StandinStore::accountByToken(const QString &token)
{
    if (token.isEmpty() || token.size() > 256)
        return std::nullopt;
    const QString digest = QString::fromLatin1(Credentials::tokenDigest(token));
    Statement s(m_db, "SELECT account_id, last_used FROM Session WHERE token_digest = ?", {digest});
    if (!s.next())
        return std::nullopt;
    const qint64 accountId = s.integer(0);
    // A negative idle time means the clock went back since the last use.
    const qint64 idle = nowSeconds() - s.integer(1);
    // A session idle more than 30 days is deleted when it is found, apart from the hourly sweep in
    // createSession.
    if (idle > kSessionIdleSeconds) {
        Statement(m_db, "DELETE FROM Session WHERE token_digest = ?", {digest}).run();
        return std::nullopt;
    }
    // Writes last_used at most once an hour per session. For example, a token last used 1000 s ago
    // is not written, while one last used 3601 s ago is. A last use in the future is written too,
    // which brings it back to now.
    if (idle > kSessionTouchSeconds || idle < 0)
        Statement(m_db, "UPDATE Session SET last_used = ? WHERE token_digest = ?", {nowSeconds(), digest}).run();
    // The session row alone is not proof of an account: a missing account row still gives nullopt.
    return accountById(accountId);
}

std::optional<Credentials::PasswordHash> StandinStore::passwordHashOf(qint64 accountId)
{
    Statement s(m_db, "SELECT pass_salt, pass_hash FROM Account WHERE id = ?", {accountId});
    if (!s.next())
        return std::nullopt;
    // Salt and hash are stored as Latin-1 text and turned back into bytes here.
    return Credentials::PasswordHash {s.text(0).toLatin1(), s.text(1).toLatin1()};
}

qint64 StandinStore::createAccount(const QString &phoneOrEmail, const QString &password)
{
    return createAccount(phoneOrEmail, Credentials::hashPassword(password));
}

// A login containing "@" fills email and leaves telephone NULL, and the other way round. UNIQUE
// allows many NULLs, so each account sets only one of the two. A duplicate login fails the UNIQUE
// insert and gives 0.
qint64 StandinStore::createAccount(const QString &phoneOrEmail, const Credentials::PasswordHash &hash)
{
    const bool isEmail = phoneOrEmail.contains(QLatin1Char('@'));
    Statement s(m_db, "INSERT INTO Account(telephone, email, pass_salt, pass_hash, regist_time) VALUES (?, ?, ?, ?, ?)",
                {isEmail ? QVariant() : QVariant(phoneOrEmail), isEmail ? QVariant(phoneOrEmail) : QVariant(),
                 QString::fromLatin1(hash.salt), QString::fromLatin1(hash.hash), nowText()});
    return s.run() ? m_db.lastInsertId() : 0;
}

// changes() != 1 means no account had this id. The function then returns false before deleting
// sessions or committing.
bool StandinStore::setPassword(qint64 accountId, const Credentials::PasswordHash &hash)
{
    // A new password ends every session of the account, in the same transaction.
    WriteTransaction write(m_db);
    if (!write.isOpen())
        return false;
    if (!Statement(m_db, "UPDATE Account SET pass_salt = ?, pass_hash = ? WHERE id = ?",
                   {QString::fromLatin1(hash.salt), QString::fromLatin1(hash.hash), accountId})
             .run()
        || m_db.changes() != 1 || !Statement(m_db, "DELETE FROM Session WHERE account_id = ?", {accountId}).run())
        return false;
    return write.commit();
}

QString StandinStore::createSession(qint64 accountId)
{
    const QString token = Credentials::newToken();
    const qint64 now = nowSeconds();
    // Sweeps ended sessions of all accounts at most once an hour per process, and also when the
    // clock went back. m_lastSessionCleanup starts at 0, so the first call always sweeps.
    if (now - m_lastSessionCleanup > kSessionTouchSeconds || now < m_lastSessionCleanup) {
        Statement(m_db, "DELETE FROM Session WHERE last_used < ?", {now - kSessionIdleSeconds}).run();
        m_lastSessionCleanup = now;
    }
    // The new session and the end of the least recently used beyond an account's
    // share, together.
    WriteTransaction write(m_db);
    // The new row has last_used = now, so it is normally among the 20 newest that stay. With 20
    // sessions already kept, adding the 21st deletes the one used least recently, and rowid breaks
    // ties. A failed step returns an empty token without commit.
    if (!write.isOpen()
        || !Statement(m_db, "INSERT INTO Session(token_digest, account_id, created, last_used) VALUES (?, ?, ?, ?)",
                      {QString::fromLatin1(Credentials::tokenDigest(token)), accountId, nowText(), now})
                .run()
        || !Statement(m_db,
                      "DELETE FROM Session WHERE account_id = ? AND rowid NOT IN (SELECT rowid FROM Session WHERE "
                      "account_id = ? ORDER BY last_used DESC, rowid DESC LIMIT ?)",
                      {accountId, accountId, kSessionsPerAccount})
                .run())
        return QString();
    return write.commit() ? token : QString();
}

bool StandinStore::deleteSession(const QString &token)
{
    // The caller's token is hashed to find its row, as in accountByToken.
    Statement s(m_db, "DELETE FROM Session WHERE token_digest = ?",
                {QString::fromLatin1(Credentials::tokenDigest(token))});
    // True only when a row was removed; an unknown or already ended token gives false.
    return s.run() && m_db.changes() > 0;
}

bool StandinStore::setAccountField(qint64 accountId, const QString &key, const QVariant &value)
{
    // Only these columns can be named by a request.
    const char *sql = nullptr;
    // The person record carries the same name and gender.
    const char *personSql = nullptr;
    // Key names are compared exactly, so any other key, or a different case, returns false with
    // nothing written. The SQL text is always one of these fixed strings, and the value is only
    // bound.
    if (key == QLatin1String("realname")) {
        sql = "UPDATE Account SET realname = ? WHERE id = ?";
        personSql = "UPDATE Person SET name = ? WHERE account_id = ?";
    } else if (key == QLatin1String("telephone")) {
        sql = "UPDATE Account SET telephone = ? WHERE id = ?";
    } else if (key == QLatin1String("email")) {
        sql = "UPDATE Account SET email = ? WHERE id = ?";
    } else if (key == QLatin1String("sex")) {
        sql = "UPDATE Account SET sex = ? WHERE id = ?";
        personSql = "UPDATE Person SET sex = ? WHERE account_id = ?";
    } else if (key == QLatin1String("province_id")) {
        sql = "UPDATE Account SET province_id = ? WHERE id = ?";
    } else if (key == QLatin1String("city_id")) {
        sql = "UPDATE Account SET city_id = ? WHERE id = ?";
    }
    if (!sql)
        return false;
    WriteTransaction write(m_db);
    if (!write.isOpen() || !Statement(m_db, sql, {value, accountId}).run())
        return false;
    // Updating a Person that does not exist changes no row and still succeeds, so accounts without
    // a person record can change their name and sex.
    if (personSql && !Statement(m_db, personSql, {value, accountId}).run())
        return false;
    return write.commit();
}

// No check of the name is made here: callers and the migration in open() pass a picture name or
// empty. An unknown id changes nothing and still returns true.
bool StandinStore::setAvatar(qint64 accountId, const QString &name)
{
    Statement s(m_db, "UPDATE Account SET avatar = ? WHERE id = ?", {name, accountId});
    return s.run();
}

// Used to tell whether a picture name is taken by some account's avatar; Account_avatar makes this
// an index lookup.
bool StandinStore::avatarInUse(const QString &name)
{
    Statement s(m_db, "SELECT 1 FROM Account WHERE avatar = ? LIMIT 1", {name});
    return s.next();
}

bool StandinStore::addWaitingUpload(const QString &name, const QString &client, qint64 bytes, qint64 accountId)
{
    // The same name replaces the earlier row, which resets its creation time, client and account.
    Statement s(m_db, "INSERT OR REPLACE INTO Upload(name, client, bytes, created, account_id) VALUES (?, ?, ?, ?, ?)",
                {name, client, bytes, nowSeconds(), accountId});
    return s.run();
}

void StandinStore::removeWaitingUpload(const QString &name)
{
    Statement(m_db, "DELETE FROM Upload WHERE name = ?", {name}).run();
}

bool StandinStore::isWaitingUpload(const QString &name)
{
    Statement s(m_db, "SELECT 1 FROM Upload WHERE name = ?", {name});
    return s.next();
}

QPair<int, qint64> StandinStore::waitingUploadsOf(const QString &client, const QString &except)
{
    // A null `except` is bound as text rather than NULL. A comparison with NULL is never true in
    // SQL, so a NULL would drop every row from the count.
    Statement s(m_db, "SELECT COUNT(*), COALESCE(SUM(bytes), 0) FROM Upload WHERE client = ? AND name <> ?",
                {client, except.isNull() ? QStringLiteral("") : except});
    // COALESCE turns the SUM of no rows (NULL) into 0.
    return s.next() ? QPair<int, qint64>(int(s.integer(0)), s.integer(1)) : QPair<int, qint64>(0, 0);
}

QPair<int, qint64> StandinStore::waitingUploadsOfAccount(qint64 accountId)
{
    Statement s(m_db, "SELECT COUNT(*), COALESCE(SUM(bytes), 0) FROM Upload WHERE account_id = ?", {accountId});
    return s.next() ? QPair<int, qint64>(int(s.integer(0)), s.integer(1)) : QPair<int, qint64>(0, 0);
}

QStringList StandinStore::uploadsWaitingSince(qint64 before)
{
    QStringList names;
    // Strictly older than `before`; Upload_created serves the range.
    Statement s(m_db, "SELECT name FROM Upload WHERE created < ?", {before});
    while (s.next())
        names.append(s.text(0));
    return names;
}

std::optional<Person> StandinStore::personOfAccount(qint64 accountId)
{
    Statement s(m_db, "SELECT id, account_id, name, sex, age, create_time FROM Person WHERE account_id = ?",
                {accountId});
    if (!s.next())
        return std::nullopt;
    Person p;
    p.id = s.integer(0);
    p.accountId = s.integer(1);
    p.name = s.text(2);
    p.sex = s.integer(3);
    p.age = s.text(4);
    p.createTime = s.text(5);
    return p;
}

// An existing person keeps its id, account and create_time, and only name, sex and age change.
// Otherwise a new row is inserted, dated now. Returns 0 when the statement fails.
qint64 StandinStore::savePerson(qint64 accountId, const Person &person)
{
    if (const auto existing = personOfAccount(accountId)) {
        Statement s(m_db, "UPDATE Person SET name = ?, sex = ?, age = ? WHERE id = ?",
                    {person.name, person.sex, person.age, existing->id});
        return s.run() ? existing->id : 0;
    }
    Statement s(m_db, "INSERT INTO Person(account_id, name, sex, age, create_time) VALUES (?, ?, ?, ?, ?)",
                {accountId, person.name, person.sex, person.age, nowText()});
    return s.run() ? m_db.lastInsertId() : 0;
}

qint64 StandinStore::addDetection(qint64 accountId, const Detection &d, bool *overBudget)
{
    if (overBudget)
        *overBudget = false;
    // A card is read once: an upload sent again (its reply lost on the way) is the
    // detection stored before.
    Statement existing(m_db, "SELECT id FROM Detection WHERE account_id = ? AND qrcode = ? LIMIT 1",
                       {accountId, d.qrcode});
    // The repeat check runs before the transaction and before charging, so a detection sent again
    // costs nothing. *overBudget stays false in that case.
    if (existing.next())
        return existing.integer(0);
    WriteTransaction write(m_db);
    if (!write.isOpen())
        return 0;
    // What the rows take: their texts, and about 48 bytes a value and 64 the rest.
    const qint64 bytes = d.qrcode.toUtf8().size() + d.detail.toUtf8().size() + d.detectDate.toUtf8().size()
                         + 48 * d.values.size() + 64;
    // Example: qrcode 20 bytes, detail 100, date 10 and 12 values make 20 + 100 + 10 + 576 + 64 =
    // 770 bytes. When the charge is refused, the function returns 0 before any insert and without
    // commit.
    if (!charge(accountId, 1, 0, bytes, overBudget))
        return 0;
    if (!Statement(m_db,
                   "INSERT INTO Detection(account_id, user_id, home_id, score, qualified, product_id, detect_age_month,"
                   " detect_date, qrcode, detail, received) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                   {accountId, d.userId, d.homeId, d.score, d.qualified, d.productId, d.detectAgeMonth, d.detectDate,
                    d.qrcode, d.detail, nowText()})
             .run())
        return 0;
    // Read right after the insert, before any other insert on m_db, so it is the new detection's
    // id.
    const qint64 id = m_db.lastInsertId();
    Statement value(m_db, "INSERT INTO DetectValue(detection_id, position, standard_id, value_r, value_g, value_b, spot)"
                          " VALUES (?, ?, ?, ?, ?, ?, ?)");
    // Positions run 1, 2, ... in the order of d.values. detectionsOf returns values in this order.
    int position = 1;
    for (const DetectValue &v : d.values) {
        // One prepared statement is reused for each value; rebind replaces all seven parameters. A
        // failed value insert returns 0 without commit.
        value.rebind({id, position++, v.standardId, v.r, v.g, v.b, v.spot});
        if (!value.run())
            return 0;
    }
    return write.commit() ? id : 0;
}

QList<Detection> StandinStore::detectionsOf(qint64 accountId, int limit, int maxDetail)
{
    // The newest detections by the history index, then the values of each by theirs.
    QList<Detection> result;
    // The parameters are numbered and bound in the order ?1, ?2, ?3. substr counts characters of
    // text, so a detail of 5000 characters with maxDetail 200 comes back as its first 200.
    Statement s(m_db,
                "SELECT id, user_id, home_id, score, qualified, product_id, detect_age_month, detect_date, qrcode,"
                " substr(detail, 1, ?3) FROM Detection WHERE account_id = ?1 ORDER BY detect_date DESC, id DESC"
                " LIMIT ?2",
                {accountId, limit, maxDetail});
    while (s.next()) {
        Detection d;
        d.id = s.integer(0);
        d.userId = s.integer(1);
        d.homeId = s.integer(2);
        d.score = s.integer(3);
        d.qualified = s.integer(4);
        d.productId = s.integer(5);
        d.detectAgeMonth = s.integer(6);
        d.detectDate = s.text(7);
        d.qrcode = s.text(8);
        d.detail = s.text(9);
        result.append(d);
    }
    Statement v(m_db, "SELECT id, standard_id, value_r, value_g, value_b, spot FROM DetectValue"
                      " WHERE detection_id = ? ORDER BY position");
    // One query per detection, through DetectValue_detection; 12 is the usual count of patch
    // values, not a limit.
    for (Detection &d : result) {
        v.rebind({d.id});
        d.values.reserve(12);
        // The fields are id, standardId, r, g, b and spot, in DetectValue's member order.
        while (v.next())
            d.values.append(
                DetectValue {v.integer(0), v.integer(1), v.integer(2), v.integer(3), v.integer(4), v.integer(5)});
    }
    return result;
}

bool StandinStore::addRecord(qint64 accountId, const QString &code, bool *overBudget)
{
    if (overBudget)
        *overBudget = false;
    // One record per card: a record sent again (its reply lost, or the detection sent
    // again) is the record stored before, and costs nothing.
    Statement existing(m_db, "SELECT 1 FROM Record WHERE account_id = ? AND code = ? LIMIT 1", {accountId, code});
    // A known code returns true before the transaction opens, and *overBudget stays false.
    if (existing.next())
        return true;
    WriteTransaction write(m_db);
    // Each step runs only if the one before succeeded: a refused charge leaves no Record row and
    // returns false, with *overBudget set by charge.
    return write.isOpen() && charge(accountId, 0, 1, code.toUtf8().size() + 48, overBudget)
           && Statement(m_db, "INSERT INTO Record(account_id, code, created) VALUES (?, ?, ?)",
                        {accountId, code, nowText()})
                  .run()
           && write.commit();
}

// The day is the server clock's date as "yyyy-MM-dd", which sorts as text in date order.
bool StandinStore::charge(qint64 accountId, qint64 detections, qint64 records, qint64 bytes, bool *overBudget)
{
    const QString day = Clock::now().toString(QStringLiteral("yyyy-MM-dd"));
    // Yesterday's counts and older are of no use once a new day has begun.
    if (day != m_budgetDay) {
        if (!Statement(m_db, "DELETE FROM WriteBudget WHERE day < ?", {day}).run())
            return false;
        m_budgetDay = day;
    }
    Statement used(m_db, "SELECT detections, records, bytes FROM WriteBudget WHERE account_id = ? AND day = ?",
                   {accountId, day});
    // An account with no row for today has used nothing.
    qint64 usedDetections = 0, usedRecords = 0, usedBytes = 0;
    if (used.next()) {
        usedDetections = used.integer(0);
        usedRecords = used.integer(1);
        usedBytes = used.integer(2);
    }
    // A write that reaches a limit exactly is allowed. With 9999 detections used, one more makes
    // 10000 and passes; with 10000 used, the next is refused. The refusal writes nothing.
    if (usedDetections + detections > m_budget.detections || usedRecords + records > m_budget.records
        || usedBytes + bytes > m_budget.bytes) {
        if (overBudget)
            *overBudget = true;
        return false;
    }
    // Inserts today's row, or adds to it when one exists. ?3, ?4 and ?5 are bound once each and
    // used in both branches.
    return Statement(m_db,
                     "INSERT INTO WriteBudget(account_id, day, detections, records, bytes) VALUES (?1, ?2, ?3, ?4, ?5)"
                     " ON CONFLICT(account_id, day) DO UPDATE SET detections = detections + ?3,"
                     " records = records + ?4, bytes = bytes + ?5",
                     {accountId, day, detections, records, bytes})
        .run();
}

int StandinStore::recordCount(qint64 accountId)
{
    Statement s(m_db, "SELECT COUNT(*) FROM Record WHERE account_id = ?", {accountId});
    return s.next() ? int(s.integer(0)) : 0;
}

QList<MedicalRecord> StandinStore::medicalRecordsOf(qint64 accountId)
{
    QList<MedicalRecord> result;
    // Newest set_day first; rows with the same day come in reverse insertion order.
    Statement s(m_db,
                "SELECT set_day, hospital_id, department, realname FROM MedicalRecord WHERE account_id = ?"
                " ORDER BY set_day DESC, id DESC",
                {accountId});
    while (s.next())
        result.append(MedicalRecord {s.text(0), s.integer(1), s.text(2), s.text(3)});
    return result;
}

bool StandinStore::addMedicalRecord(qint64 accountId, const MedicalRecord &r)
{
    Statement s(
        m_db,
        "INSERT INTO MedicalRecord(account_id, set_day, hospital_id, department, realname) VALUES (?, ?, ?, ?, ?)",
        {accountId, r.setDay, r.hospitalId, r.department, r.realname});
    return s.run();
}

// Both anchored forms still return the highest ids first. For example, anchor 50 with d 1 and
// pageSize 10 gives ids 49 down to 40. Every d other than 1 selects ids above the anchor. An
// anchor of 0 or below ignores d and gives the newest page.
QList<Article> StandinStore::articles(qint64 classid, qint64 classid1, qint64 anchor, qint64 d, int pageSize)
{
    QList<Article> result;
    const char *sql = nullptr;
    if (anchor <= 0)
        sql = "SELECT id, classid, classid1, title, content, image, publish_date FROM Article"
              " WHERE classid = ?1 AND classid1 = ?2 ORDER BY id DESC LIMIT ?4";
    else if (d == 1)
        sql = "SELECT id, classid, classid1, title, content, image, publish_date FROM Article"
              " WHERE classid = ?1 AND classid1 = ?2 AND id < ?3 ORDER BY id DESC LIMIT ?4";
    else
        sql = "SELECT id, classid, classid1, title, content, image, publish_date FROM Article"
              " WHERE classid = ?1 AND classid1 = ?2 AND id > ?3 ORDER BY id DESC LIMIT ?4";
    // ?3 is bound even when the SQL does not use it, so one binding list serves all three forms.
    Statement s(m_db, sql, {classid, classid1, anchor, pageSize});
    while (s.next())
        result.append(readArticle(s));
    return result;
}

std::optional<Article> StandinStore::article(qint64 id)
{
    Statement s(m_db,
                "SELECT id, classid, classid1, title, content, image, publish_date, body FROM Article WHERE id = ?",
                {id});
    if (!s.next())
        return std::nullopt;
    // readArticle takes columns 0 to 6; the body is the extra eighth column.
    Article a = readArticle(s);
    a.body = s.text(7);
    return a;
}

qint64 StandinStore::addArticle(const Article &a)
{
    // The id is given by the caller, not generated. With an INTEGER PRIMARY KEY, lastInsertId
    // returns that same id, and an id already present fails the insert and gives 0.
    Statement s(m_db,
                "INSERT INTO Article(id, classid, classid1, title, content, image, publish_date, body)"
                " VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                {a.id, a.classid, a.classid1, a.title, a.content, a.image, a.publishDate, a.body});
    return s.run() ? m_db.lastInsertId() : 0;
}

QList<Banner> StandinStore::banners()
{
    QList<Banner> result;
    // Ordered by id, which is the order in which addBanner stored them.
    Statement s(m_db, "SELECT position, image, value, mark FROM Banner ORDER BY id");
    while (s.next())
        result.append(Banner {s.text(0), s.text(1), s.integer(2), s.text(3)});
    return result;
}

bool StandinStore::addBanner(const Banner &b)
{
    Statement s(m_db, "INSERT INTO Banner(position, image, value, mark) VALUES (?, ?, ?, ?)",
                {b.position, b.image, b.value, b.mark});
    return s.run();
}

QString StandinStore::explanation(int type, int state)
{
    Statement s(m_db, "SELECT html FROM Explanation WHERE type = ? AND state = ?", {type, state});
    // A missing pair gives a null QString.
    return s.next() ? s.text(0) : QString();
}

bool StandinStore::addExplanation(int type, int state, const QString &html)
{
    // A second text for the same type and state replaces the first.
    Statement s(m_db, "INSERT OR REPLACE INTO Explanation(type, state, html) VALUES (?, ?, ?)", {type, state, html});
    return s.run();
}
