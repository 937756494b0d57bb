#include "platform/PictureVideoInput.h"

#include "platform/Logging.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>

#include <cmath>

namespace {
// Prepared frames kept for the loop: about 30 frames of 1920 x 1080.
constexpr int kFrameBudgetKiB = 256 * 1024;
} // namespace

QStringList PictureVideoInput::picturesAt(const QString &path, QSet<QString> *rejected)
{
    const QFileInfo info(path);
    QStringList files;
    if (info.isDir()) {
        const QDir dir(path);
        const QStringList names = dir.entryList(QDir::Files | QDir::Readable, QDir::Name);
        for (const QString &name : names)
            files.append(dir.filePath(name));
    } else if (info.isFile()) {
        files.append(info.filePath());
    }
    // A quick look at each file's header; the pictures themselves are read when played.
    QStringList readable;
    for (const QString &file : std::as_const(files)) {
        if (rejected->contains(file))
            continue;
        QImageReader reader(file);
        if (reader.canRead()) {
            readable.append(file);
        } else {
            qWarning().noquote() << "Camera frames: skipped" << file << "- not a picture:" << reader.errorString();
            rejected->insert(file);
        }
    }
    return readable;
}

PictureVideoInput *PictureVideoInput::open(const VideoDevice &device, const QString &path, QObject *parent)
{
    if (!QFileInfo::exists(path)) {
        qWarning().noquote() << "Camera frames: no such picture or folder:" << path;
        return nullptr;
    }
    QSet<QString> rejected;
    const QStringList readable = picturesAt(path, &rejected);
    if (readable.isEmpty()) {
        qWarning().noquote() << "Camera frames: nothing to play in" << path;
        return nullptr;
    }
    qCInfo(lcKelvura).noquote() << "Camera frames: playing" << readable.size() << "picture(s) from" << path;
    auto *input = new PictureVideoInput(device, path, readable, parent);
    input->m_rejected = rejected;
    return input;
}

PictureVideoInput::PictureVideoInput(const VideoDevice &device, const QString &path, const QStringList &files,
                                     QObject *parent)
    : VideoInput(device, parent)
    , m_path(path)
    , m_files(files)
    , m_frames(kFrameBudgetKiB)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &PictureVideoInput::step);
    setFrameRate(m_frameRate);
}

void PictureVideoInput::setFrameSize(const QSize &size)
{
    if (size.isEmpty() || size == m_frameSize)
        return;
    m_frameSize = size;
    m_frames.clear();
}

void PictureVideoInput::setFrameRate(double framesPerSecond)
{
    m_frameRate = framesPerSecond;
    const bool running = m_timer.isActive();
    m_timer.stop();
    if (framesPerSecond > 0) {
        m_timer.setInterval(std::max(1, int(std::lround(1000.0 / framesPerSecond))));
        if (running)
            m_timer.start();
    }
}

void PictureVideoInput::reread()
{
    if (!QFileInfo(m_path).isDir())
        return;
    const QStringList files = picturesAt(m_path, &m_rejected);
    if (files.isEmpty())
        return;
    if (files == m_files) {
        forgetStaleFrames(); // pictures saved again under their names
        return;
    }
    qCInfo(lcKelvura).noquote() << "Camera frames: playing" << files.size() << "picture(s) from" << m_path;
    m_files = files;
    forgetStaleFrames();
    m_skipped.intersect(QSet<QString>(files.begin(), files.end()));
    m_next = 0;
}

void PictureVideoInput::start()
{
    if (!m_timer.isActive())
        reread();
    if (m_frameRate > 0 && !m_timer.isActive())
        m_timer.start();
}

void PictureVideoInput::stop()
{
    m_timer.stop();
}

void PictureVideoInput::step()
{
    // One full round at most: skipped pictures are passed over.
    for (int tries = 0; tries < m_files.size(); ++tries) {
        const QString file = m_files.at(m_next);
        m_next = (m_next + 1) % int(m_files.size());
        if (m_skipped.contains(file))
            continue;
        const QImage frame = frameOf(file);
        if (frame.isNull())
            continue;
        emit frameReady(frame);
        return;
    }
    if (m_skipped.size() == m_files.size()) {
        m_timer.stop();
        fail(QStringLiteral("no picture could be read"));
    }
}

QString PictureVideoInput::frameKey(const QString &file)
{
    return file + QLatin1Char('@') + QString::number(QFileInfo(file).lastModified().toMSecsSinceEpoch());
}

void PictureVideoInput::forgetStaleFrames()
{
    QSet<QString> current;
    for (const QString &file : std::as_const(m_files))
        current.insert(frameKey(file));
    const QList<QString> kept = m_frames.keys();
    for (const QString &key : kept) {
        if (!current.contains(key))
            m_frames.remove(key);
    }
}

QImage PictureVideoInput::frameOf(const QString &file)
{
    // A picture saved again under its name is prepared anew.
    const QString key = frameKey(file);
    if (const QImage *kept = m_frames.object(key))
        return *kept;
    QImageReader reader(file);
    reader.setAutoTransform(true);
    const QImage picture = reader.read();
    if (picture.isNull()) {
        qWarning().noquote() << "Camera frames: skipped" << file << "- cannot be read:" << reader.errorString();
        m_skipped.insert(file);
        return QImage();
    }
    // Upright as the phone would hold it, then turned back into the sensor's orientation.
    const QImage upright = coverCrop(picture, m_frameSize.transposed()).convertToFormat(QImage::Format_RGB32);
    const QImage frame = upright.transformed(QTransform().rotate(-90.0), Qt::FastTransformation);
    m_frames.insert(key, new QImage(frame), int(frame.sizeInBytes() / 1024));
    return frame;
}
