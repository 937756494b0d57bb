#pragma once

#include <QHash>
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
// is an avatar an account has replaced, an hour after. A client may have at most 20
// pictures or 8 MB waiting for an account.
class Uploads
{
public:
    Uploads(StandinStore &store, Workers &workers, QString dir);

    struct Stored
    {
        QString name;    // "<random>.jpg", empty on failure
        QString failure; // the failure text
    };
    // Checks and stores one picture; done() runs once, on the event loop.
    void store(const UploadedFile &file, const QString &client, std::function<void(const Stored &)> done);

    // The addresses under which our servers serve (for telling our own addresses apart).
    void setServerBases(QStringList bases) { m_bases = std::move(bases); }
    // The stored picture named by one of our own addresses ("<base>/p/FacePic/<name>"),
    // or an empty text.
    QString nameInAddress(const QString &address) const;

    // The account takes the stored picture as its avatar; the one it replaces is
    // removed an hour later (unless another account shows it).
    bool adopt(qint64 accountId, const QString &name);

    // Removes what waited too long for an account. On start, pictures that no account
    // shows and that wait for none (left by earlier versions) start to wait.
    void sweep();
    void queueOrphans();

private:
    StandinStore &m_store;
    Workers &m_workers;
    QString m_dir;
    QStringList m_bases;
    QHash<QString, int> m_inFlight; // uploads being decoded, by client
};
