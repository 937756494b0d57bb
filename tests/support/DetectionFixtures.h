#pragma once

#include "model/ScannedResult.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class StandinServer;
class TestHome;

// Stored detections for the tests and benchmarks of the result screens and flows,
// written through the detection database manager into the current application home.
//
// Standard ids of the seed database are item * 10 + k (k from 1): standard 11 is the
// first (normal) standard of item 1, 14 its first "重症" one. Degrees read back one
// step milder than stored ("中症" shows as "轻症", "轻症" as "正常").
namespace DetectionFixtures {

// The first standard of items 1 to 12, in patch order: every item "正常".
QList<qint64> normalStandards();
// Items 4 and 10 "重症", item 6 shown "轻症" (stored "中症"), the nine others normal:
// the detail table's order (most severe first) differs from the patch order.
QList<qint64> mixedStandards();

// A detection in the server's form with twelve values on those standards (ids 0),
// product 1 and the given score.
ScannedResult record(qint64 userID, const QString &qrcode, const QString &date, const QList<qint64> &standards,
                     qint64 score = 80);
// Stores it (values under new local ids); false when the store refused it.
bool store(const ScannedResult &record);
// Stores it as a card read on this phone is stored (value rows, then the Detect row
// with its upload not yet acknowledged). The Detect id, or -1.
qint64 storeScanned(const ScannedResult &record);

// Stores count detections of the user at once (one transaction, for large
// databases): a day apart going back from 2026-07-21 10:00, the newest last, QR texts
// qrPrefix followed by a serial, the twelve items' standards cycling through mixed and
// normal ones. False when the database refused them.
bool fillDetections(qint64 userID, int count, const QString &qrPrefix = QStringLiteral("A-FILL-"));

// A reply of the history request ("/detect/getDetect") with count records of the user,
// newest first, QR texts qrPrefix followed by a serial.
QByteArray historyReply(qint64 userID, int count, const QString &qrPrefix);

// The QR texts of the user's stored detections in Detect id order (oldest first).
QStringList storedQRCodes(qint64 userID);
// Every column of the Detect row with that QR text and of its twelve value rows, as
// typed text: equal dumps mean the rows are byte for byte the same. Empty when the
// detection is not stored.
QByteArray dumpDetection(const QString &qrcode);

// What the stand-in server has taken for a QR text, read from its database: each
// stored upload as the standard ids of its values in the order they were sent, and
// the number of records inserted with that code.
struct StandinReceived
{
    QList<QList<qint64>> uploads;
    int records = 0;
};
StandinReceived standinReceived(const StandinServer &server, const QString &qrcode);

// Signs the demo account in at the configured account server (ServerConfig) and
// makes it the current user (token and ID). False, with the reason, when it failed.
bool signInDemo(QString *error = nullptr);

// A stand-in server with the demo account signed in as the current user, for a
// whole test case. While it lives both server addresses point at it. freshHome()
// gives each test function its own home with the seed database, points the detection
// server's address back at the stand-in (tests point it at scripted peers) and
// restores the default time-out of the HTTP client.
class SignedInStandin
{
public:
    SignedInStandin();
    ~SignedInStandin();
    SignedInStandin(const SignedInStandin &) = delete;
    SignedInStandin &operator=(const SignedInStandin &) = delete;

    // Null when the server runs and the demo account is signed in.
    QString errorString() const { return m_error; }
    StandinServer &server() { return *m_server; }
    std::unique_ptr<TestHome> freshHome();

private:
    std::unique_ptr<StandinServer> m_server;
    QString m_error;
};

} // namespace DetectionFixtures
