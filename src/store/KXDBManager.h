#pragma once

#include "model/BriefInformationList.h"
#include "model/BriefInformationModel.h"
#include "model/DetectResultModel.h"
#include "model/ResultValue.h"
#include "model/ScannedResult.h"
#include "platform/SqliteDatabase.h"
#include "store/CityDBModel.h"
#include "store/KXDetectItemModel.h"
#include "store/KXDetectItemStandardModel.h"
#include "store/KXDetectTableModel.h"
#include "store/ProvinceDBModel.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

// The only code that touches the detection database Kelvura_core.db (the copy in
// the Documents folder). Class operations only, no state: each operation opens its
// own connection, runs its statements and closes it again, except the four that
// work on a connection their caller holds open (getDetectItemValueByID,
// setScannedResultWithModel, getProductNameByID, getSysDetectItemModelByID).
//
// Every value goes into its statement as a bound parameter. A database that cannot
// be opened (missing, unreadable or not a database file) gives the empty result of
// the operation (empty list, null model, null text, -1 or false) and a debug line.
// Connections run in WAL mode with synchronous=NORMAL.
//
// Each operation that changes stored detections (a new detection's Detect row, a
// deletion, stored server history, an acknowledged upload, clearCache) announces it
// once per user through storeEvents()->detectionsChanged(userID), after its
// connection is closed.
//
// Detect's upload_flag says whether the server has acknowledged a detection:
// kUploadPending for one read here whose upload has not yet been taken by both
// server steps, kUploadAcknowledged once it has, and for every record brought from
// the server. A NULL flag (records stored from the server before the flag was
// written) counts as acknowledged. kUploadRefused marks one that is never sent
// again: the server refused its data for good, or its stored values are damaged;
// the column upload_refusal (NULL otherwise) says why, in the words the user reads.
//
// A detection the user deletes leaves its card (qrcode) in DeletedDetection under its
// account: the history synchronisation does not store the server's copy of it again,
// also after clearCache (which keeps that table) and a restart. Reading the same card
// again on this phone makes it the user's again. Nothing of it is sent to the server.
//
// Files of earlier versions lack the column upload_refusal and the table
// DeletedDetection: upgradeSchema, run at launch beside the other checks of the
// working copy, adds them.
class KXDBManager
{
public:
    static constexpr qint64 kUploadPending = 0;
    static constexpr qint64 kUploadAcknowledged = 1;
    static constexpr qint64 kUploadRefused = 2;

    // A new connection object for the working database file, not yet opened.
    static SqliteDatabase kelvuraLocalDB();

    // What the launch finds at the working copy, looked at before anything opens it.
    enum class WorkingCopy {
        Missing,     // no file: the seed is copied
        Usable,      // a database with every table of the seed (rows are not read)
        LacksFilledTables, // a database with every reference table of the seed that
                     // lacks only tables the application fills itself (kFilledTables):
                     // they can be created empty
        Broken,      // a file that is not a database (truncated, damaged header) or
                     // lacks a reference table of the seed: it can never work again
        Unavailable, // it cannot be opened or read now (no read permission, a full
                     // disk, a read-only home, I/O): left alone, it may work next time
    };
    // The tables whose rows the application writes (the article cache, the
    // detections with their values and the cards deleted here), as opposed to the
    // seed's reference tables.
    static const QStringList kFilledTables;
    // Looks at the working copy against the tables of the seed file at seedPath.
    // Costs the same however many rows are stored. A seed that cannot be read
    // counts every existing copy as Usable.
    static WorkingCopy checkWorkingCopy(const QString &seedPath);
    // Creates the tables of kFilledTables that the working copy lacks, empty, with
    // their indexes, as the seed at seedPath defines them, in one transaction.
    // True when none is missing any more.
    static bool createMissingFilledTables(const QString &seedPath);
    // Moves a broken working copy aside, with its log files, under a new name beside
    // it ("Kelvura_core.db.damaged-yyyyMMdd-HHmmss"), so that what it held is kept and
    // the seed can be copied in its place. The name it got, or a null text when it
    // could not be moved.
    static QString moveWorkingCopyAside();
    // Brings the working copy up to this version's schema: Detect's column
    // upload_refusal and the table DeletedDetection, each added when missing, in one
    // write transaction (a second process launching at the same time waits and finds
    // them there). True when both are there.
    static bool upgradeSchema();
    // Before a new working copy is made where there is no file: the log files (-wal,
    // -shm, -journal) of an earlier file at that path are moved away, since SQLite
    // would read them into the new copy. Those of the copy set aside last, while it is
    // still to be carried, go beside it (a launch that ended between moving the file
    // and its log files); any other goes under a name of its own
    // ("Kelvura_core.db.stray-yyyyMMdd-HHmmss-wal"). True when none is left at the
    // path; false when one could not be moved (then no copy may be made).
    static bool releaseStrayLogFiles();
    // Copies the detections of a set-aside copy at asidePath that the server has not
    // acknowledged (upload_flag not 1), with their item values, into the working copy
    // in their order, in one transaction: on this phone they exist nowhere else. As
    // many as can be read from the damaged file; the set-aside file is only read. A
    // detection the working copy already holds (same account, same card) is not
    // copied again, so a carry that is repeated after an interruption adds nothing
    // twice. How many were carried (0 when it holds none or can never be read), or -1
    // when it could not be done now (the working copy cannot be written, the set-aside
    // file cannot be opened at the moment).
    static int carryLocalDetections(const QString &asidePath);
    // Carries every set-aside copy beside the working copy that has not been carried
    // yet (carryLocalDetections), and marks each as carried (an empty file named after
    // it with ".carried") only once its rows are committed. A launch that ends
    // midway, or a disk too full to take them, leaves the rest for the next launch.
    // How many detections were carried.
    static int carrySetAsideCopies();

    // How many operations so far failed because the database could not be opened
    // or written (a full or read-only disk, an I/O error), as opposed to data that
    // is not there or not accepted. A caller that compares the count before and
    // after its operations tells "cannot store" from "no such product".
    static quint64 storageFailures();

    static QList<ProvinceDBModel> getProvinceArray();
    static QList<CityDBModel> getCityArrayWithProvinceID(qint64 provinceID);
    // Province name followed directly by the city name; the province alone when the
    // city is not found under it; a null text when the province is not found.
    static QString addressStringWithProvinceID(qint64 provinceID, qint64 cityID);

    // Deletes a stored detection and its twelve item values, and remembers its card for
    // its account (DeletedDetection), in one transaction. userID is not used (the
    // row's own account counts). True when the detection is gone (also when it was
    // not there); false when the database could not be written: then nothing changed.
    static bool deleteItemFromDB(qint64 ID, qint64 userID);
    // The cards (qrcodes) that the synchronisation does not store for the user: those
    // of the user's stored detections and those the user deleted on this phone. Empty
    // when the database cannot be read (the store still skips both).
    static QSet<QString> heldOrDeletedQRCodes(qint64 userID);
    // True when the user deleted the detection of this card on this phone (and has not
    // read the card here again since).
    static bool isDeletedHere(const QString &qrcode, qint64 userID);

    // The user's newest stored detection (the newest detection date), or null.
    static DetectResultModelPtr getLatestDetectResultForUser(qint64 userID);
    // The stored detection with that id, or null.
    static DetectResultModelPtr getDetectResultWithID(qint64 ID);
    // Up to count of the user's detections, newest first: by detection date, the
    // higher id first among equal dates, those without a date last. The order in
    // which rows were stored does not count: a record of the server brought after a
    // newer card was read here comes after that card. Dates are stored as
    // "yyyy-MM-dd HH:mm:ss" (fixed width, the largest unit first), so their text
    // order is their time order.
    static QList<DetectResultModelPtr> getLatestDetectResults(qint64 count, qint64 userID);
    // The next page: up to count of the user's detections that come after the given
    // one in that order (its date and id count; it need not be stored any more).
    // Pages read one after another from the last detection of the page before
    // neither skip nor repeat a detection. Nothing for a null detection.
    static QList<DetectResultModelPtr> getLatestDetectResults(qint64 count, const DetectResultModelPtr &after,
                                                              qint64 userID);
    // One result model per row of a statement that selects rows of Detect.
    static QList<DetectResultModelPtr> getDetectResultWithQueryString(const QString &query);

    // One item of a stored detection, read on the given open connection (left open).
    // Always a value: missing rows leave the fields empty (and *found false, when
    // given). A stored Degree::mild reads as normal and moderate as mild.
    static ResultValue getDetectItemValueByID(qint64 ID, SqliteDatabase *database, bool *found = nullptr);

    // Stores server history on one connection in one transaction, record by record
    // in list order.
    static void addDetectItemValuesWithItems(const QList<ScannedResult> &items);
    // Stores one server record: its twelve values (ids given by the database), then
    // the Detect row pointing at them, in one transaction; a record that fails leaves
    // nothing behind. A record whose qrcode this user already has, or deleted on
    // this phone, is skipped, and so is one without an account id (user_id 0: missing, null or not a number).
    // Without a connection it opens its own. True when the record was stored.
    static bool setScannedResultWithModel(const ScannedResult &model, SqliteDatabase *database);

    // Id of the product whose type is that text, or -1.
    static qint64 getProductIDWithType(const QString &type);
    // The product's description line, or a null text.
    static QString getProductNameByID(qint64 ID, SqliteDatabase *database);
    // The SysDetectItem row, or a model with every field empty when there is none.
    static KXDetectItemModel getSysDetectItemModelByID(qint64 ID, SqliteDatabase *database);
    // The item of patch pointIndex (0 to 11) of the product, or -1.
    static qint64 getItemIDForProduct(qint64 productID, qint64 pointIndex);
    // The item's standard colours in table order (the colour search relies on it).
    static QList<KXDetectItemStandardModel> getItemStandardArrayWithItemID(qint64 itemID);

    // Stores one measured patch (spot 0); the new row id, or -1.
    static qint64 addItemValueWithStandardID(qint64 standardID, qint64 valueR, qint64 valueG, qint64 valueB);
    // Stores the Detect row of a new detection. Its id, or -1 when it was not stored.
    static qint64 addDetectValueWithModel(const KXDetectTableModel &model);
    // Stores a new detection whole: its measured patches (standard_id and colour of
    // each value, spot 0), then its Detect row pointing at them (the model's value ids
    // are set), in one transaction, so that a failure or the end of the process
    // midway leaves nothing of it. A deletion of the same card remembered for the user
    // is forgotten with it. The Detect row's id, or -1 when nothing was stored.
    static qint64 addDetectionWithValues(KXDetectTableModel &model, const QList<DetailValue> &values);

    // The cached articles of a local list, highest id first.
    static QList<BriefInformationModel> getInformationListWithTypeID(qint64 typeID);
    // Stores the articles (an id already stored keeps its stored copy) and keeps the
    // list's ten highest ids.
    static void updateInformationListWithList(const BriefInformationList &list, qint64 typeID);

    // True when a stored detection has exactly this qrcode.
    static bool checkIfQRExists(const QString &qrcode);
    // True when the user has a stored detection (scanned here or synchronised) with
    // exactly this qrcode.
    static bool checkIfQRExists(const QString &qrcode, qint64 userID);

    // Up to count of the user's detections whose upload is not yet acknowledged and
    // not refused, highest id first.
    static QList<DetectResultModelPtr> getPendingUploads(qint64 count, qint64 userID);
    // The ids of the user's detections whose upload is not yet acknowledged and not
    // refused (the ones still to be sent).
    static QSet<qint64> getPendingUploadIDs(qint64 userID);
    // The user's detections that are not on the server: id -> why it is never sent
    // (upload_refusal), a null text for one still to be sent.
    static QHash<qint64, QString> getUnacknowledgedUploads(qint64 userID);
    // True when the detection with that id and qrcode is still to be sent.
    static bool isUploadPending(qint64 ID, const QString &qrcode);
    // Marks the upload of the detection with that id and qrcode acknowledged (the
    // qrcode makes sure it is still the detection that was sent). True when a pending
    // detection was marked (announced for its user); false when it was not pending,
    // is gone or the database could not be written.
    static bool setUploadAcknowledged(qint64 ID, const QString &qrcode);
    // Marks a pending detection as never to be sent, with the reason the user reads
    // (cut to kMaxRefusalLength characters); as setUploadAcknowledged otherwise.
    static bool setUploadRefused(qint64 ID, const QString &qrcode, const QString &reason);
    static constexpr int kMaxRefusalLength = 120;

    // Empties News, and Detect and DetectItemValue except the detections whose upload
    // is not acknowledged, pending or refused (with their item values): those exist
    // nowhere else. The seed tables stay.
    static void clearCache();

private:
    static bool openDatabase(SqliteDatabase &db);
    static QList<DetectResultModelPtr> readDetectResults(SqliteDatabase &db, SqliteStatement &query);
    static bool storeScannedResult(const ScannedResult &model, SqliteDatabase &db);
    static qint64 insertDetectRow(const KXDetectTableModel &model, SqliteDatabase &db);
    static bool markUpload(qint64 ID, const QString &qrcode, qint64 flag, const QString &reason);
    // Looks for the user's detection with that qrcode on an open connection: Row when
    // there is one, Done when there is none, Error when the query failed.
    static SqliteStatement::StepResult findQRCode(SqliteDatabase &db, const QString &qrcode, qint64 userID);
    // The same for the cards the user deleted here (Done on a file without the table).
    static SqliteStatement::StepResult findDeletedQRCode(SqliteDatabase &db, const QString &qrcode, qint64 userID);
};
