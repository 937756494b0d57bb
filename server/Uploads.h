#pragma once

#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

class StandinStore;
class Workers;
struct UploadedFile;

// Pictures that clients upload as avatars, kept in the avatar folder under random
// names and served below "/p/FacePic/".
//
// Only JPEG and PNG are taken, recognised by their first bytes before anything
// decodes them (a vector drawing or any other format never reaches a decoder), and
// only within a pixel budget read from their header (4096 pixels a side, 16
// megapixels). They are decoded on the workers and stored as a new JPEG of at most
// 1024 pixels a side.
//
// An upload that no account adopts as its avatar within an hour is removed, and so
// is an avatar an account has replaced, an hour after. Both count against whoever
// caused them to be kept: a client (address) may have at most 20 pictures or 8 MB
// waiting, uploads and replaced avatars together, and so may an account (the
// pictures it replaced, and those uploaded with its sign-in).
class Uploads
{
public:
    Uploads(StandinStore &store, Workers &workers, QString dir);

    struct Stored
    {
        QString name;    // "<random>.jpg", empty on failure
        QString failure; // the failure text
    };
    // Checks and stores one picture of the client, on behalf of the account too
    // when it is signed in (else 0); done() runs once, on the event loop.
    void store(const UploadedFile &file, const QString &client, qint64 accountId,
               std::function<void(const Stored &)> done);

    // The addresses under which our servers serve (for telling our own addresses apart).
    void setServerBases(QStringList bases) { m_bases = std::move(bases); }
    // The stored picture named by one of our own addresses ("<base>/p/FacePic/<name>"),
    // or an empty text.
    QString nameInAddress(const QString &address) const;

    // The account takes the stored picture as its avatar at the client's request;
    // the one it replaces is removed an hour later (unless another account shows
    // it). The failure text, or an empty one.
    QString adopt(qint64 accountId, const QString &name, const QString &client);

    // Removes what waited too long for an account. On start, pictures that no account
    // shows and that wait for none (left by earlier versions) start to wait.
    void sweep();
    void queueOrphans();

private:
    // True when what waits (count and bytes) leaves no room for another picture.
    static bool full(const QPair<int, qint64> &waiting);

    StandinStore &m_store;
    Workers &m_workers;
    QString m_dir;
    QStringList m_bases;
    QHash<QString, int> m_inFlight; // uploads being decoded, by client
};
