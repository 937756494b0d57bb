#include "platform/ImageLoader.h"

#include "platform/AppEnvironment.h"
#include "platform/HttpClient.h"
#include "platform/PictureReader.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFutureWatcher>
#include <QImageReader>
#include <QNetworkDiskCache>
#include <QPromise>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <cstring>
#include <memory>

#include <algorithm>

namespace {
qsizetype costOf(const QImage &image)
{
    return qMax<qsizetype>(1, image.sizeInBytes());
}

// Decoder pools that were still at work when their loader went: kept here, out of
// the way, so that nothing waits for them and nothing counts them as lost.
QList<QThreadPool *> &abandonedPools()
{
    static auto *pools = new QList<QThreadPool *>;
    return *pools;
}
} // namespace

// What the workers report, shared with them beyond the loader's life.
struct ImageLoader::DecodeState
{
    std::atomic<int> running {0};
    std::atomic<Qt::HANDLE> lastThread {nullptr};
};

ImageLoader *ImageLoader::sharedLoader()
{
    static QPointer<ImageLoader> shared;
    if (!shared)
        shared = new ImageLoader(QCoreApplication::instance());
    return shared;
}

ImageLoader::ImageLoader(QObject *parent)
    : QObject(parent)
    , m_decoders(new QThreadPool)
    , m_decodeState(std::make_shared<DecodeState>())
{
    m_memory.setMaxCost(kDefaultMemoryBudget);
    // Two decodes at a time bound the memory they take (a picture at the pixel
    // budget needs 64 MiB while it is decoded).
    m_decoders->setMaxThreadCount(2);
}

ImageLoader::~ImageLoader()
{
    // Completions of running downloads are dropped with the loader.
    for (const Download &entry : std::as_const(m_downloads))
        delete entry.transfer.data();
    m_downloads.clear();
    // Pictures not yet begun are dropped; one being decoded is not waited for (the
    // application quits at once): its pool is left to finish it and nobody takes
    // the result.
    m_decoders->clear();
    if (m_decoders->activeThreadCount() == 0)
        delete m_decoders;
    else
        abandonedPools().append(m_decoders);
}

int ImageLoader::decodesRunning() const
{
    return m_decodeState->running.load();
}

Qt::HANDLE ImageLoader::lastDecodingThread() const
{
    return m_decodeState->lastThread.load();
}

QString ImageLoader::serverOf(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme + QLatin1String("://") + url.host().toLower() + QLatin1Char(':')
        + QString::number(url.port(scheme == QLatin1String("https") ? 443 : 80));
}

bool ImageLoader::isLoadableURL(const QUrl &url)
{
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QString ImageLoader::keyOf(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveFragment).toString(QUrl::FullyEncoded);
}

void ImageLoader::loadImage(QObject *target, const QUrl &url, const Completion &completion)
{
    if (!target)
        return;
    if (!m_latest.contains(target))
        connect(target, &QObject::destroyed, this, [this, target] { forgetTarget(target); });
    const quint64 ticket = m_nextTicket++;
    m_latest.insert(target, ticket);
    request(target, ticket, url, completion);
}

void ImageLoader::cancelLoad(QObject *target)
{
    if (m_latest.contains(target))
        m_latest.insert(target, m_nextTicket++);
}

void ImageLoader::fetchImage(QObject *context, const QUrl &url, const Completion &completion)
{
    if (!context)
        return;
    request(context, 0, url, completion);
}

void ImageLoader::forgetTarget(QObject *target)
{
    m_latest.remove(target);
}

QImage ImageLoader::cachedImage(const QUrl &url) const
{
    const QImage *image = m_memory.object(keyOf(url));
    return image ? *image : QImage();
}

void ImageLoader::request(QObject *receiver, quint64 ticket, const QUrl &url, const Completion &completion)
{
    Waiter waiter {receiver, ticket, completion};
    if (!isLoadableURL(url)) {
        deliver(waiter, QImage(), url);
        return;
    }
    const QString key = keyOf(url);
    if (const QImage *image = m_memory.object(key)) {
        deliver(waiter, *image, url);
        return;
    }
    auto running = m_downloads.find(key);
    if (running != m_downloads.end()) {
        running->waiters.append(waiter);
        return;
    }

    ensureDisk();
    Download entry;
    entry.waiters.append(waiter);
    entry.serial = m_nextSerial++;
    m_downloads.insert(key, entry);

    // A picture on disk is used without asking the server again: pictures live at
    // addresses of their own, and the cache must serve a start without network.
    // It is handed over from the event loop, like a download.
    if (QIODevice *stored = m_disk->data(url)) {
        const QByteArray bytes = stored->readAll();
        delete stored;
        startLimit(key, url);
        decode(key, url, bytes, true);
        return;
    }
    download(key, url);
}

void ImageLoader::download(const QString &key, const QUrl &url)
{
    if (m_serverDownloads.value(serverOf(url)) >= kMaxDownloadsPerHost || !hasRoom()) {
        // Its turn comes when one of the server's downloads ends or decoding makes
        // room (startWaiting).
        m_downloads[key].waitingTurn = true;
        m_queued.append({key, url});
        return;
    }
    send(key, url);
}

void ImageLoader::send(const QString &key, const QUrl &url)
{
    HttpTransfer::Request request;
    request.url = url;
    // Cut off at the socket at the byte past the limit, whatever the framing. No
    // cookie jar: picture servers are not ours to keep state for.
    request.maxBodyBytes = m_maxDownloadBytes;
    // A picture may move to another server, but not from https to http.
    request.mayRedirect = [](const QUrl &from, const QUrl &to) {
        return isLoadableURL(to)
            && (from.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0
                || to.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0);
    };
    auto *transfer = new HttpTransfer(this);
    ++m_downloadsStarted;
    ++m_transfersRunning;
    ++m_serverDownloads[serverOf(url)];
    Download &entry = m_downloads[key];
    entry.transfer = transfer;
    entry.waitingTurn = false;
    startLimit(key, url);
    // Every transfer ends once, in finished() or in expire(): its turn goes back there.
    transfer->start(request, [this, key, transfer, url](HttpTransfer::Reply &reply) {
        m_bytesReceived += reply.received;
        // Its bytes are queued for decoding before its turn goes to another.
        finished(key, transfer, url, reply);
        releaseTurn(url);
    });
}

void ImageLoader::releaseTurn(const QUrl &url)
{
    const QString server = serverOf(url);
    if (--m_serverDownloads[server] <= 0)
        m_serverDownloads.remove(server);
    --m_transfersRunning;
    startWaiting();
}

bool ImageLoader::hasRoom() const
{
    // Each running download may still bring up to maxDownloadBytes(): counted as if
    // it had, the queue cannot pass its bound when they all arrive.
    const qint64 perDownload = qMax<qint64>(1, m_maxDownloadBytes);
    if (m_transfersRunning == 0 && m_queuedBytes == 0)
        return true;
    return m_queuedBytes + (m_transfersRunning + 1) * perDownload <= m_maxQueuedBytes;
}

void ImageLoader::startWaiting()
{
    for (int i = 0; i < m_queued.size() && hasRoom(); ++i) {
        const auto [key, next] = m_queued.at(i);
        auto it = m_downloads.find(key);
        if (it == m_downloads.end() || !it->waitingTurn) {
            m_queued.removeAt(i--); // answered or dropped meanwhile
            continue;
        }
        if (!isWanted(*it)) {
            // Everyone who asked for it has gone (a closed page) or asked for another
            // picture since: it is not fetched, and gives its turn to the next.
            m_queued.removeAt(i--);
            complete(key, next, QImage());
            continue;
        }
        if (m_serverDownloads.value(serverOf(next)) >= kMaxDownloadsPerHost)
            continue;
        m_queued.removeAt(i--);
        send(key, next);
    }
}

void ImageLoader::startLimit(const QString &key, const QUrl &url)
{
    auto it = m_downloads.find(key);
    if (it == m_downloads.end() || it->limit)
        return;
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    const quint64 serial = it->serial;
    connect(timer, &QTimer::timeout, this, [this, key, serial, url] { expire(key, serial, url); });
    it->limit = timer;
    timer->start(m_pictureTimeLimit);
}

void ImageLoader::expire(const QString &key, quint64 serial, const QUrl &url)
{
    auto it = m_downloads.find(key);
    if (it == m_downloads.end() || it->serial != serial)
        return;
    // Out of time, downloading or decoding: the picture fails now, its connection
    // is closed, and a decode still at work is ignored when it ends.
    QPointer<HttpTransfer> transfer = it->transfer;
    it->transfer = nullptr;
    // Its bytes waiting for a decoder go now, and their decode is never begun.
    bool dropped = false;
    for (int i = 0; i < m_decodeQueue.size(); ++i) {
        if (m_decodeQueue.at(i).key == key && m_decodeQueue.at(i).serial == serial) {
            m_queuedBytes -= m_decodeQueue.at(i).bytes.size();
            m_decodeQueue.removeAt(i--);
            dropped = true;
        }
    }
    complete(key, url, QImage());
    if (transfer) {
        m_bytesReceived += transfer->bytesReceived();
        delete transfer.data();
        releaseTurn(url);
    } else if (dropped) {
        startWaiting();
    }
}

void ImageLoader::finished(const QString &key, HttpTransfer *transfer, const QUrl &url, HttpTransfer::Reply &reply)
{
    transfer->deleteLater();
    auto it = m_downloads.find(key);
    if (it == m_downloads.end() || it->transfer != transfer)
        return;
    it->transfer = nullptr;
    if (reply.outcome == HttpTransfer::Outcome::Done && reply.status >= 200 && reply.status <= 299)
        decode(key, url, reply.body, false);
    else
        complete(key, url, QImage());
}

void ImageLoader::decode(const QString &key, const QUrl &url, const QByteArray &bytes, bool fromDisk)
{
    DecodeJob job {key, url, bytes, fromDisk, m_downloads.value(key).serial};
    m_queuedBytes += bytes.size();
    m_mostQueuedBytes = qMax(m_mostQueuedBytes, m_queuedBytes);
    m_decodeQueue.append(std::move(job));
    dispatchDecodes();
}

void ImageLoader::setDecodingHeld(bool held)
{
    m_decodingHeld = held;
    dispatchDecodes();
}

void ImageLoader::dispatchDecodes()
{
    while (!m_decodingHeld && m_decodesDispatched < m_decoders->maxThreadCount() && !m_decodeQueue.isEmpty())
        runDecode(m_decodeQueue.takeFirst());
}

void ImageLoader::runDecode(DecodeJob job)
{
    ++m_decodesDispatched;
    ++m_decodesStarted;
    auto promise = std::make_shared<QPromise<QImage>>();
    auto *watcher = new QFutureWatcher<QImage>(this);
    const QString key = job.key;
    const QUrl url = job.url;
    const QByteArray bytes = job.bytes;
    const bool fromDisk = job.fromDisk;
    const quint64 serial = job.serial;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, key, url, bytes, fromDisk, serial] {
        watcher->deleteLater();
        --m_decodesDispatched;
        m_queuedBytes -= bytes.size();
        dispatchDecodes();
        startWaiting();
        const auto it = m_downloads.constFind(key);
        if (it == m_downloads.cend() || it->serial != serial)
            return; // the picture ran out of time meanwhile
        const QImage image = watcher->future().resultCount() > 0 ? watcher->result() : QImage();
        if (!fromDisk && !image.isNull())
            store(url, bytes);
        if (fromDisk && image.isNull() && m_downloads.contains(key)) {
            // A damaged copy on disk: forget it and ask the server.
            m_disk->remove(url);
            download(key, url);
            return;
        }
        complete(key, url, image);
    });
    watcher->setFuture(promise->future());
    promise->start();
    const int maxPixels = m_maxPixelSize;
    const int maxScans = m_maxJpegScans;
    std::shared_ptr<DecodeState> state = m_decodeState;
    m_decoders->start([promise, bytes, maxPixels, maxScans, state] {
        ++state->running;
        state->lastThread.store(QThread::currentThreadId());
        promise->addResult(readPicture(bytes, maxPixels, maxScans).image);
        --state->running;
        promise->finish();
    });
}

void ImageLoader::store(const QUrl &url, const QByteArray &bytes)
{
    if (!m_disk)
        return;
    QNetworkCacheMetaData meta;
    meta.setUrl(url);
    meta.setSaveToDisk(true);
    meta.setLastModified(QDateTime::currentDateTimeUtc());
    if (QIODevice *device = m_disk->prepare(meta)) {
        device->write(bytes);
        m_disk->insert(device);
    }
}

void ImageLoader::complete(const QString &key, const QUrl &url, const QImage &image)
{
    auto it = m_downloads.find(key);
    if (it == m_downloads.end())
        return;
    const QList<Waiter> waiters = it->waiters;
    if (it->limit)
        it->limit->deleteLater();
    m_downloads.erase(it);
    if (!image.isNull())
        m_memory.insert(key, new QImage(image), costOf(image));
    for (const Waiter &waiter : waiters)
        deliver(waiter, image, url);
}

bool ImageLoader::isWaiting(const Waiter &waiter) const
{
    if (!waiter.receiver || !waiter.completion)
        return false;
    return waiter.ticket == 0 || m_latest.value(waiter.receiver.data()) == waiter.ticket;
}

bool ImageLoader::isWanted(const Download &download) const
{
    return std::any_of(download.waiters.cbegin(), download.waiters.cend(),
                       [this](const Waiter &waiter) { return isWaiting(waiter); });
}

void ImageLoader::deliver(const Waiter &waiter, const QImage &image, const QUrl &url)
{
    if (isWaiting(waiter))
        waiter.completion(image, url);
}

int ImageLoader::countJpegScans(const QByteArray &bytes, int stopAt)
{
    const auto *b = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n < 4 || b[0] != 0xFF || b[1] != 0xD8)
        return 0;
    int scans = 0;
    qsizetype i = 2;
    while (i + 3 < n) {
        if (b[i] != 0xFF) {
            ++i;
            continue;
        }
        const uchar marker = b[i + 1];
        if (marker == 0xFF) { // fill byte
            ++i;
            continue;
        }
        i += 2;
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            continue; // a stray stuffed byte, or markers without a segment
        if (marker == 0xD9)
            break; // end of the picture
        // A segment's length counts its own two bytes. A shorter one is not a
        // segment the decoder skips as this count does (it reads on right after the
        // length): the count cannot follow it, and the picture is refused.
        const qsizetype length = (qsizetype(b[i]) << 8) | b[i + 1];
        if (length < 2)
            return -1;
        i += length;
        if (marker != 0xDA)
            continue;
        if (++scans >= stopAt)
            return scans;
        // The scan's coded data runs to the next marker that is neither a stuffed
        // 0xFF nor a restart marker.
        while (i + 1 < n) {
            const void *ff = std::memchr(b + i, 0xFF, size_t(n - i - 1));
            if (!ff) {
                i = n;
                break;
            }
            i = static_cast<const uchar *>(ff) - b;
            const uchar next = b[i + 1];
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
                i += 2;
                continue;
            }
            break;
        }
    }
    return scans;
}

ImageLoader::Picture ImageLoader::readPicture(const QByteArray &bytes, int maxPixels, int maxScans)
{
    static const QList<QByteArray> kFormats = {"png", "jpeg", "jpg", "gif", "bmp", "webp"};
    if (bytes.isEmpty())
        return {QImage(), Refusal::Empty};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format().toLower();
    if (!kFormats.contains(format))
        return {QImage(), Refusal::UnknownFormat};
    // Refused on the size it declares, before a byte of it is decoded; a format
    // that declares none is held to the same budget by the reader's allocation limit.
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxPicturePixels)
        return {QImage(), Refusal::TooManyPixels};
    // Each scan of a progressive JPEG is a pass over every pixel: a picture of
    // thousands of them decodes for minutes, whatever its size.
    if (format == "jpeg" || format == "jpg") {
        const int scans = countJpegScans(bytes, maxScans > 0 ? maxScans + 1 : 1);
        if (scans < 0)
            return {QImage(), Refusal::Damaged};
        if (maxScans > 0 && scans > maxScans)
            return {QImage(), Refusal::TooManyScans};
    }
    reader.setAllocationLimit(int(kMaxPicturePixels * 4 / (1024 * 1024)) + 1);
    const QImage image = PictureReader::decodeWithin(reader, std::max(maxPixels, 0));
    if (image.isNull())
        return {QImage(), Refusal::Damaged};
    return {image, Refusal::None};
}

QImage ImageLoader::decodePicture(const QByteArray &bytes, int maxPixels)
{
    return readPicture(bytes, maxPixels).image;
}

qint64 ImageLoader::memoryBudget() const
{
    return m_memory.maxCost();
}

void ImageLoader::setMemoryBudget(qint64 bytes)
{
    m_memory.setMaxCost(qMax<qint64>(0, bytes));
}

qint64 ImageLoader::memoryCost() const
{
    return m_memory.totalCost();
}

int ImageLoader::memoryCount() const
{
    return int(m_memory.count());
}

void ImageLoader::clearMemory()
{
    m_memory.clear();
}

QString ImageLoader::diskCachePath() const
{
    return QDir(AppEnvironment::homePath()).filePath(QStringLiteral("Library/Caches/ImageCache"));
}

void ImageLoader::ensureDisk()
{
    const QString path = diskCachePath();
    if (m_disk && m_diskPath == path)
        return;
    // Another application home is another installation: its pictures only.
    if (m_disk) {
        m_memory.clear();
        delete m_disk;
    }
    m_disk = new QNetworkDiskCache(this);
    m_disk->setCacheDirectory(path);
    m_disk->setMaximumCacheSize(kDefaultDiskBudget);
    m_diskPath = path;
}

qint64 ImageLoader::diskCacheSize() const
{
    return m_disk && m_diskPath == diskCachePath() ? m_disk->cacheSize() : 0;
}

void ImageLoader::clearDisk()
{
    ensureDisk();
    m_disk->clear();
}
