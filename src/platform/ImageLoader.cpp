#include "platform/ImageLoader.h"

#include "platform/AppEnvironment.h"
#include "platform/HttpClient.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFutureWatcher>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <memory>

namespace {
qsizetype costOf(const QImage &image)
{
    return qMax<qsizetype>(1, image.sizeInBytes());
}
} // namespace

ImageLoader *ImageLoader::sharedLoader()
{
    static QPointer<ImageLoader> shared;
    if (!shared)
        shared = new ImageLoader(QCoreApplication::instance());
    return shared;
}

ImageLoader::ImageLoader(QObject *parent)
    : QObject(parent)
{
    m_memory.setMaxCost(kDefaultMemoryBudget);
    // Two decodes at a time bound the memory they take (a picture at the pixel
    // budget needs 64 MiB while it is decoded).
    m_decoders.setMaxThreadCount(2);
}

ImageLoader::~ImageLoader()
{
    // Completions of running downloads are dropped with the loader.
    const QList<QString> keys = m_downloads.keys();
    for (const QString &key : keys) {
        QPointer<QNetworkReply> reply = m_downloads.value(key).reply;
        if (reply) {
            reply->disconnect(this);
            reply->abort();
            reply->deleteLater();
        }
    }
    m_downloads.clear();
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

    ensureManager();
    Download entry;
    entry.waiters.append(waiter);
    m_downloads.insert(key, entry);

    // A picture on disk is used without asking the server again: pictures live at
    // addresses of their own, and the cache must serve a start without network.
    // It is handed over from the event loop, like a download.
    if (QIODevice *stored = m_disk->data(url)) {
        const QByteArray bytes = stored->readAll();
        delete stored;
        decode(key, url, bytes, true);
        return;
    }
    download(key, url);
}

void ImageLoader::download(const QString &key, const QUrl &url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setTransferTimeout(HttpClient::defaultTimeout());
    QNetworkReply *reply = m_manager->get(request);
    ++m_downloadsStarted;
    m_downloads[key].reply = reply;

    connect(reply, &QNetworkReply::downloadProgress, this, [this, key, reply](qint64 received, qint64 total) {
        if (received <= m_maxDownloadBytes && total <= m_maxDownloadBytes)
            return;
        auto it = m_downloads.find(key);
        if (it != m_downloads.end() && it->reply == reply && !it->tooLarge) {
            it->tooLarge = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, key, reply] { finished(key, reply); });
}

void ImageLoader::finished(const QString &key, QNetworkReply *reply)
{
    reply->deleteLater();
    auto it = m_downloads.find(key);
    if (it == m_downloads.end() || it->reply != reply)
        return;
    const QUrl url = reply->request().url();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    it->reply = nullptr;
    if (reply->error() == QNetworkReply::NoError && !it->tooLarge && status >= 200 && status <= 299)
        decode(key, url, reply->readAll(), false);
    else
        complete(key, url, QImage());
}

void ImageLoader::decode(const QString &key, const QUrl &url, const QByteArray &bytes, bool fromDisk)
{
    auto promise = std::make_shared<QPromise<QImage>>();
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, key, url, bytes, fromDisk] {
        watcher->deleteLater();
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
    m_decoders.start([promise, bytes, maxPixels] {
        promise->addResult(decodePicture(bytes, maxPixels));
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
    m_downloads.erase(it);
    if (!image.isNull())
        m_memory.insert(key, new QImage(image), costOf(image));
    for (const Waiter &waiter : waiters)
        deliver(waiter, image, url);
}

void ImageLoader::deliver(const Waiter &waiter, const QImage &image, const QUrl &url)
{
    if (!waiter.receiver || !waiter.completion)
        return;
    if (waiter.ticket != 0 && m_latest.value(waiter.receiver.data()) != waiter.ticket)
        return;
    waiter.completion(image, url);
}

QImage ImageLoader::decodePicture(const QByteArray &bytes, int maxPixels)
{
    static const QList<QByteArray> kFormats = {"png", "jpeg", "jpg", "gif", "bmp", "webp"};
    if (bytes.isEmpty())
        return QImage();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    if (!kFormats.contains(reader.format().toLower()))
        return QImage();
    // Refused on the size it declares, before a byte of it is decoded; a format
    // that declares none is held to the same budget by the reader's allocation limit.
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxPicturePixels)
        return QImage();
    reader.setAllocationLimit(int(kMaxPicturePixels * 4 / (1024 * 1024)) + 1);
    if (size.isValid() && maxPixels > 0 && (size.width() > maxPixels || size.height() > maxPixels))
        reader.setScaledSize(size.scaled(maxPixels, maxPixels, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image = reader.read();
    if (image.isNull())
        return QImage();
    if (maxPixels > 0 && (image.width() > maxPixels || image.height() > maxPixels))
        image = image.scaled(maxPixels, maxPixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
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

void ImageLoader::ensureManager()
{
    if (!m_manager)
        m_manager = new QNetworkAccessManager(this);
    const QString path = diskCachePath();
    if (m_disk && m_diskPath == path)
        return;
    // Another application home is another installation: its pictures only.
    if (m_disk)
        m_memory.clear();
    m_disk = new QNetworkDiskCache(m_manager);
    m_disk->setCacheDirectory(path);
    m_disk->setMaximumCacheSize(kDefaultDiskBudget);
    m_diskPath = path;
    m_manager->setCache(m_disk);
}

qint64 ImageLoader::diskCacheSize() const
{
    return m_disk && m_diskPath == diskCachePath() ? m_disk->cacheSize() : 0;
}

void ImageLoader::clearDisk()
{
    ensureManager();
    m_disk->clear();
}
