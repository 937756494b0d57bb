#include "Uploads.h"

#include "Clock.h"
#include "Credentials.h"
#include "Database.h"
#include "HttpService.h"
#include "StandinContext.h"
#include "StandinStore.h"
#include "Workers.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

namespace {

constexpr qsizetype kMaxUploadBytes = 4 * 1024 * 1024;
constexpr int kMaxSide = 4096;
constexpr qint64 kMaxPixels = qint64(4096) * 4096;
constexpr int kStoredSide = 1024;
// A picture weighs on the workers one and one more for each of these pixels (a
// password check weighs one).
constexpr qint64 kPixelsPerWeight = 2 * 1024 * 1024;
constexpr qint64 kWaitSeconds = 3600; // for an account to adopt an upload
constexpr int kMaxWaitingPerClient = 20;
constexpr qint64 kMaxWaitingBytesPerClient = 8 * 1024 * 1024;

const QString kNoPicture = QStringLiteral("请选择要上传的图片");
const QString kTooMany = QStringLiteral("上传过于频繁，请稍后再试");
const QString kBusy = QStringLiteral("服务器繁忙，请稍后再试");
const QString kBadFormat = QStringLiteral("图片格式不正确");
// The client of pictures that wait to be removed for reasons of our own.
const QString kNoClient = QStringLiteral("-");

// The decoder for the first bytes: JPEG or PNG, nothing else.
QByteArray formatOf(const QByteArray &data)
{
    if (data.startsWith(QByteArrayLiteral("\xFF\xD8\xFF")))
        return "jpeg";
    if (data.startsWith(QByteArrayLiteral("\x89PNG\r\n\x1A\n")))
        return "png";
    return {};
}

// True when the picture ends as its format ends: a PNG's chunks lead, each within the
// data, to its closing chunk; a JPEG ends with its end-of-picture marker. Read from
// the bytes as they are, before anything decodes them: a picture cut short costs no
// decoding.
bool isWhole(const QByteArray &data, const QByteArray &format)
{
    if (format == "jpeg") {
        const QByteArray end = data.right(1024);
        return end.contains(QByteArrayLiteral("\xFF\xD9"));
    }
    qsizetype at = 8; // after the signature
    while (at + 12 <= data.size()) {
        const auto *bytes = reinterpret_cast<const uchar *>(data.constData() + at);
        const quint32 length = (quint32(bytes[0]) << 24) | (quint32(bytes[1]) << 16) | (quint32(bytes[2]) << 8) | bytes[3];
        if (length > quint32(data.size()))
            return false;
        if (data.mid(at + 4, 4) == "IEND")
            return true;
        at += 12 + qsizetype(length);
    }
    return false;
}

// The picture's size as its header declares it, read without decoding it; an
// invalid size when there is none.
QSize declaredSize(const QByteArray &data, const QByteArray &format)
{
    QByteArray copy = data;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    return reader.size();
}

// Decodes the picture, of the size its header declared, and stores it as JPEG at path
// (on a worker thread); the failure text, or an empty one.
QString decodeAndStore(QByteArray data, const QByteArray &format, const QSize &size, const QString &path)
{
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    if (reader.size() != size)
        return kBadFormat;
    if (size.width() > kStoredSide || size.height() > kStoredSide)
        reader.setScaledSize(size.scaled(kStoredSide, kStoredSide, Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (image.isNull())
        return kBadFormat;
    if (!image.save(path, "JPEG", 90)) {
        QFile::remove(path);
        return QStringLiteral("图片保存失败");
    }
    return {};
}

} // namespace

Uploads::Uploads(StandinStore &store, Workers &workers, QString dir)
    : m_store(store)
    , m_workers(workers)
    , m_dir(std::move(dir))
{ }

bool Uploads::full(const QPair<int, qint64> &waiting)
{
    return waiting.first >= kMaxWaitingPerClient || waiting.second >= kMaxWaitingBytesPerClient;
}

void Uploads::store(const UploadedFile &file, const QString &client, qint64 accountId,
                    std::function<void(const Stored &)> done)
{
    if (file.data.isEmpty()) {
        done({QString(), kNoPicture});
        return;
    }
    if (file.data.size() > kMaxUploadBytes) {
        done({QString(), QStringLiteral("图片过大")});
        return;
    }
    const QByteArray format = formatOf(file.data);
    if (format.isEmpty() || !isWhole(file.data, format)) {
        done({QString(), kBadFormat});
        return;
    }
    // Its size is known before any work: one over the bound is refused here, and the
    // decoding weighs on the client's share of the workers by its pixels.
    const QSize size = declaredSize(file.data, format);
    if (!size.isValid() || size.isEmpty()) {
        done({QString(), kBadFormat});
        return;
    }
    if (size.width() > kMaxSide || size.height() > kMaxSide || qint64(size.width()) * size.height() > kMaxPixels) {
        done({QString(), QStringLiteral("图片尺寸过大")});
        return;
    }
    const int weight = 1 + int(qint64(size.width()) * size.height() / kPixelsPerWeight);
    sweep();
    auto [waiting, bytes] = m_store.waitingUploadsOf(client);
    waiting += m_inFlight.value(client);
    if (full({waiting, bytes}) || (accountId != 0 && full(m_store.waitingUploadsOfAccount(accountId)))) {
        done({QString(), kTooMany});
        return;
    }
    const QString name = Credentials::randomHex(16) + QStringLiteral(".jpg");
    const QString path = m_dir + QLatin1Char('/') + name;
    ++m_inFlight[client];
    const bool queued = m_workers.run(client, weight, [data = file.data, format, size, path] { return decodeAndStore(data, format, size, path); },
                                      [this, client, name, path, done](const QString &failure) {
                                          if (--m_inFlight[client] <= 0)
                                              m_inFlight.remove(client);
                                          if (!failure.isEmpty()) {
                                              done({QString(), failure});
                                              return;
                                          }
                                          if (!m_store.addWaitingUpload(name, client, QFileInfo(path).size())) {
                                              QFile::remove(path);
                                              done({QString(), QStringLiteral("图片保存失败")});
                                              return;
                                          }
                                          done({name, QString()});
                                      });
    if (!queued) {
        if (--m_inFlight[client] <= 0)
            m_inFlight.remove(client);
        done({QString(), kBusy});
    }
}

QString Uploads::nameInAddress(const QString &address) const
{
    const QString prefix = QStringLiteral("/p/FacePic/");
    for (const QString &base : m_bases) {
        if (!address.startsWith(base + prefix))
            continue;
        const QString name = address.mid(base.size() + prefix.size());
        if (ServedFiles::isPictureName(name) && QFileInfo::exists(m_dir + QLatin1Char('/') + name))
            return name;
    }
    return {};
}

QString Uploads::adopt(qint64 accountId, const QString &name, const QString &client)
{
    const auto account = m_store.accountById(accountId);
    if (!account)
        return kBusy;
    const QString previous = account->avatar;
    // The replaced picture waits an hour on behalf of the client and the account that
    // replaced it: they may not have more waiting than an upload may.
    if (!previous.isEmpty() && previous != name) {
        sweep();
        if (full(m_store.waitingUploadsOf(client, name)) || full(m_store.waitingUploadsOfAccount(accountId)))
            return kTooMany;
    }
    // The avatar, the picture no longer waiting and the replaced one waiting, together.
    WriteTransaction write(m_store.database());
    if (!write.isOpen() || !m_store.setAvatar(accountId, name))
        return kBusy;
    m_store.removeWaitingUpload(name);
    if (!previous.isEmpty() && previous != name && !m_store.avatarInUse(previous)
        && !m_store.addWaitingUpload(previous, client, QFileInfo(m_dir + QLatin1Char('/') + previous).size(),
                                     accountId))
        return kBusy;
    return write.commit() ? QString() : kBusy;
}

void Uploads::sweep()
{
    const qint64 before = Clock::now().toSecsSinceEpoch() - kWaitSeconds;
    const QStringList expired = m_store.uploadsWaitingSince(before);
    for (const QString &name : expired) {
        if (!m_store.avatarInUse(name) && ServedFiles::isPictureName(name))
            QFile::remove(m_dir + QLatin1Char('/') + name);
        m_store.removeWaitingUpload(name);
    }
}

void Uploads::queueOrphans()
{
    const QStringList files = QDir(m_dir).entryList(QDir::Files);
    for (const QString &name : files) {
        if (ServedFiles::isPictureName(name) && !m_store.avatarInUse(name) && !m_store.isWaitingUpload(name))
            m_store.addWaitingUpload(name, kNoClient, 0);
    }
}
