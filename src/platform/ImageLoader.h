#pragma once

#include "platform/HttpTransfer.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class QNetworkDiskCache;
class QTimer;

// Remote pictures for the screens: downloads a picture once, keeps it decoded in a
// memory cache with a byte budget and as the server's bytes in a disk cache below
// the application home, and hands it to whoever asked.
//
// Only http and https addresses are loaded. Anything else (a local file, a
// relative path, a resource path) fails at once without touching the disk, so
// server text that names a picture can never show a local file.
//
// A download that fails (no connection, time-out, status outside 200-299) or whose
// bytes are not a picture of a known raster format fails: the completion receives
// a null image and nothing is kept in either cache. Pictures larger than
// maxPixelSize() on a side are scaled down while they are decoded, and downloads
// larger than maxDownloadBytes() are cut off at the socket as failures (a picture's
// bytes are taken from the network only as the loader reads them, see
// HttpTransfer). A picture that declares more than kMaxPicturePixels pixels fails
// the same way, on its declared size, before anything of it is decoded.
//
// Downloads do not outrun the decoders: the bytes of pictures downloaded and waiting
// for a decoder, together with the most that the running downloads may still bring
// (maxDownloadBytes() each), are held to maxQueuedUndecodedBytes(). A download that
// would pass it waits, like one waiting its server's turn, until decoding drains the
// queue (one download always runs when nothing waits to be decoded). A picture that
// fails on its time limit leaves the queue at once; a decode not begun for it is not
// run. Pictures read from the disk cache (itself bounded) are queued without waiting.
//
// Pictures are decoded on worker threads (two at a time), never on the main thread:
// a large or slow picture holds no screen. A JPEG of more scans than kMaxJpegScans
// is refused before it is decoded (its scans could keep a decoder busy for hours),
// and a decode that is still running when the loader goes is left to finish on its
// own: the loader (and the application with it) does not wait for it.
//
// A server cannot hold the pictures of others: at most kMaxDownloadsPerHost
// downloads run at a time to one server (the others wait their turn), and a picture
// that is not downloaded and decoded within pictureTimeLimit() of its start fails.
// Pictures are loaded without cookies: no picture server keeps one or gets one back.
//
// Two kinds of request:
//  - loadImage(target, ...): for a view showing one picture. A later request for the
//    same target replaces the earlier one, whose completion then never runs: the
//    latest request for a view wins (a reused table cell never shows the picture of
//    the row it showed before).
//  - fetchImage(context, ...): for a view showing many pictures (a web page); every
//    request completes.
// A completion never runs after its target or context was destroyed. Requests for
// the same address while it is being downloaded share that one download.
//
// A picture in the memory cache is handed over synchronously, before loadImage()
// or fetchImage() returns; otherwise the completion runs later from the event loop.
// Main thread only.
class ImageLoader : public QObject
{
    Q_OBJECT
public:
    using Completion = std::function<void(const QImage &image, const QUrl &url)>;

    // The memory budget of a new loader: 32 MiB of decoded pixels.
    static constexpr qint64 kDefaultMemoryBudget = 32LL * 1024 * 1024;
    // The disk cache of a new loader: 50 MiB.
    static constexpr qint64 kDefaultDiskBudget = 50LL * 1024 * 1024;
    // The most pixels a picture may declare: 4096 x 4096 (64 MiB decoded), the size
    // of the largest avatar the servers keep and far above any picture of a page.
    static constexpr qint64 kMaxPicturePixels = 4096LL * 4096;
    // The most scans a JPEG may have: a progressive picture has about ten.
    static constexpr int kMaxJpegScans = 100;
    // Downloads running at a time to one server (scheme, host and port).
    static constexpr int kMaxDownloadsPerHost = 4;
    // The time a picture may take from the start of its download (or of reading it
    // from disk) to its decoded pixels: 30 s.
    static constexpr int kDefaultPictureTimeLimit = 30 * 1000;
    // The bytes of downloaded pictures that may wait for the decoders: 64 MiB.
    static constexpr qint64 kDefaultMaxQueuedUndecodedBytes = 64LL * 1024 * 1024;

    // The loader of the process, created on first use.
    static ImageLoader *sharedLoader();

    explicit ImageLoader(QObject *parent = nullptr);
    ~ImageLoader() override;

    // True for an absolute http or https address with a host.
    static bool isLoadableURL(const QUrl &url);

    void loadImage(QObject *target, const QUrl &url, const Completion &completion);
    // Forgets the target's pending request (its completion will not run).
    void cancelLoad(QObject *target);
    void fetchImage(QObject *context, const QUrl &url, const Completion &completion);

    // The decoded picture from the memory cache, or a null image.
    QImage cachedImage(const QUrl &url) const;

    // Byte budget of the memory cache (decoded pixels); pictures that do not fit
    // are handed over but not kept in memory.
    qint64 memoryBudget() const;
    void setMemoryBudget(qint64 bytes);
    // Bytes of decoded pixels held in memory now.
    qint64 memoryCost() const;
    int memoryCount() const;
    void clearMemory();

    // The disk cache's folder: the application home followed by "Library/Caches/ImageCache".
    // It follows the application home when that changes (tests).
    QString diskCachePath() const;
    qint64 diskCacheSize() const;
    void clearDisk();

    int maxPixelSize() const { return m_maxPixelSize; }
    void setMaxPixelSize(int pixels) { m_maxPixelSize = pixels; }
    qint64 maxDownloadBytes() const { return m_maxDownloadBytes; }
    void setMaxDownloadBytes(qint64 bytes) { m_maxDownloadBytes = bytes; }
    int maxJpegScans() const { return m_maxJpegScans; }
    void setMaxJpegScans(int scans) { m_maxJpegScans = scans; }
    // 0 or less restores the default.
    int pictureTimeLimit() const { return m_pictureTimeLimit; }
    void setPictureTimeLimit(int msec) { m_pictureTimeLimit = msec > 0 ? msec : kDefaultPictureTimeLimit; }

    qint64 maxQueuedUndecodedBytes() const { return m_maxQueuedBytes; }
    // 0 or less restores the default.
    void setMaxQueuedUndecodedBytes(qint64 bytes)
    {
        m_maxQueuedBytes = bytes > 0 ? bytes : kDefaultMaxQueuedUndecodedBytes;
    }
    // Bytes of pictures downloaded (or read from disk) and not yet decoded, waiting
    // or being decoded, and the most of them at one time since resetMostQueuedUndecodedBytes().
    qint64 queuedUndecodedBytes() const { return m_queuedBytes; }
    qint64 mostQueuedUndecodedBytes() const { return m_mostQueuedBytes; }
    void resetMostQueuedUndecodedBytes() { m_mostQueuedBytes = m_queuedBytes; }
    // Holds back the decoders (tests): pictures queue up, nothing more is begun to be
    // decoded until they are let go again.
    void setDecodingHeld(bool held);
    // Decodes begun so far.
    int decodesStarted() const { return m_decodesStarted; }

    // Network downloads started so far (hits on disk or in memory do not count), and
    // the requests for addresses not yet answered.
    int downloadsStarted() const { return m_downloadsStarted; }
    int downloadsRunning() const { return int(m_downloads.size()); }
    // Body bytes taken from the network so far (pictures cut off included).
    qint64 bytesReceived() const { return m_bytesReceived; }
    // Decodes running now on the workers, and the thread of the last one begun.
    int decodesRunning() const;
    Qt::HANDLE lastDecodingThread() const;

    // What reading picture bytes gave: the picture, or why there is none.
    enum class Refusal { None, Empty, UnknownFormat, TooManyPixels, TooManyScans, Damaged };
    struct Picture
    {
        QImage image;
        Refusal refusal = Refusal::None;
    };
    // Decodes picture bytes the way downloads are decoded: known raster formats only
    // (PNG, JPEG, GIF, BMP, WebP) declaring at most kMaxPicturePixels, JPEGs of at
    // most maxScans scans (0 or less: any number), scaled down to maxPixels on a side.
    // Safe on any thread.
    static Picture readPicture(const QByteArray &bytes, int maxPixels, int maxScans = kMaxJpegScans);
    // The picture of readPicture(), or a null image.
    static QImage decodePicture(const QByteArray &bytes, int maxPixels);
    // The scans (start-of-scan markers) of JPEG bytes, counted up to stopAt, following
    // every marker segment; -1 when a segment cannot be followed (a length below its
    // own two bytes), which readPicture() refuses as damaged.
    static int countJpegScans(const QByteArray &bytes, int stopAt);

private:
    struct Waiter
    {
        QPointer<QObject> receiver;
        quint64 ticket = 0; // 0: a fetch, always delivered
        Completion completion;
    };
    struct Download
    {
        QPointer<HttpTransfer> transfer;
        QList<Waiter> waiters;
        bool waitingTurn = false; // queued behind the downloads of its server
        quint64 serial = 0;       // tells this download from a later one of the same address
        QTimer *limit = nullptr;  // the picture's time limit
    };
    struct DecodeState;
    struct DecodeJob
    {
        QString key;
        QUrl url;
        QByteArray bytes;
        bool fromDisk = false;
        quint64 serial = 0;
    };

    void request(QObject *receiver, quint64 ticket, const QUrl &url, const Completion &completion);
    void deliver(const Waiter &waiter, const QImage &image, const QUrl &url);
    // True while the waiter's receiver is there and still wants this picture (a later
    // load of the same target replaces an earlier one).
    bool isWaiting(const Waiter &waiter) const;
    // True while anyone waits for the download.
    bool isWanted(const Download &download) const;
    void download(const QString &key, const QUrl &url);
    void send(const QString &key, const QUrl &url);
    void finished(const QString &key, HttpTransfer *transfer, const QUrl &url, HttpTransfer::Reply &reply);
    void releaseTurn(const QUrl &url);
    // True while another download fits within the queue's bound.
    bool hasRoom() const;
    // Starts the waiting downloads whose server has a turn free, while there is room.
    void startWaiting();
    void dispatchDecodes();
    void runDecode(DecodeJob job);
    void startLimit(const QString &key, const QUrl &url);
    void expire(const QString &key, quint64 serial, const QUrl &url);
    static QString serverOf(const QUrl &url);
    // Decodes on a worker, then completes the download on the main thread.
    void decode(const QString &key, const QUrl &url, const QByteArray &bytes, bool fromDisk);
    void complete(const QString &key, const QUrl &url, const QImage &image);
    void store(const QUrl &url, const QByteArray &bytes);
    void ensureDisk();
    void forgetTarget(QObject *target);
    static QString keyOf(const QUrl &url);

    QThreadPool *m_decoders;
    std::shared_ptr<DecodeState> m_decodeState;
    QHash<QString, int> m_serverDownloads;   // downloads running per server
    QList<QPair<QString, QUrl>> m_queued;    // downloads waiting their turn, in order
    int m_transfersRunning = 0;
    QList<DecodeJob> m_decodeQueue;          // downloaded, waiting for a decoder
    int m_decodesDispatched = 0;             // handed to the workers, not yet back
    bool m_decodingHeld = false;
    int m_decodesStarted = 0;
    qint64 m_queuedBytes = 0;
    qint64 m_mostQueuedBytes = 0;
    qint64 m_maxQueuedBytes = kDefaultMaxQueuedUndecodedBytes;
    QNetworkDiskCache *m_disk = nullptr;
    QString m_diskPath;
    QCache<QString, QImage> m_memory;
    QHash<QString, Download> m_downloads;
    QHash<QObject *, quint64> m_latest;
    quint64 m_nextTicket = 1;
    int m_downloadsStarted = 0;
    quint64 m_nextSerial = 1;
    qint64 m_bytesReceived = 0;
    int m_maxJpegScans = kMaxJpegScans;
    int m_pictureTimeLimit = kDefaultPictureTimeLimit;
    int m_maxPixelSize = 2048;
    qint64 m_maxDownloadBytes = 16LL * 1024 * 1024;
};
