#pragma once

#include "platform/VideoInput.h"

#include <QCache>
#include <QSet>
#include <QStringList>
#include <QTimer>

// Pictures played as a camera: one picture, or every file of a folder in name order,
// over and over, one frame per picture at a steady rate (30 frames a second unless
// set otherwise). Each picture is seen as a phone held upright would see it: turned
// upright by its own orientation tag, scaled to cover the upright frame and cut to
// it around its middle, then turned into the sensor's landscape orientation. A
// picture of exactly the upright frame's size is used pixel for pixel.
//
// A file that is not a picture, or cannot be read, is skipped with a warning naming
// it; the rest still play. Prepared frames are kept (up to a memory budget), so a
// short loop decodes each file once.
//
// A folder is looked at again each time the input starts (the scan screen starts its
// camera each time it comes on screen): pictures put into it meanwhile join the loop,
// removed ones leave it (unless none would be left) and a picture saved again under
// its name plays anew, as a camera sees whatever is held before it now.
class PictureVideoInput : public VideoInput
{
    Q_OBJECT
public:
    // Opens one picture or a folder of pictures. Null, after a warning, when the
    // path does not exist or holds nothing that reads as a picture.
    static PictureVideoInput *open(const VideoDevice &device, const QString &path, QObject *parent = nullptr);

    QStringList files() const { return m_files; }
    // Frames kept prepared for the loop (one per picture at most).
    int preparedFrameCount() const { return int(m_frames.count()); }

    bool supportsFrameSize(const QSize &size) const override { return !size.isEmpty(); }
    void setFrameSize(const QSize &size) override;
    QSize frameSize() const { return m_frameSize; }

    void start() override;
    void stop() override;
    bool isActive() const override { return m_timer.isActive(); }

    double frameRate() const { return m_frameRate; }
    // Frames a second; 0 or less stops the timer's pace (frames come only from step()).
    void setFrameRate(double framesPerSecond);

    // Delivers the next picture's frame now (the timer calls this).
    void step();

private:
    PictureVideoInput(const VideoDevice &device, const QString &path, const QStringList &files, QObject *parent);
    // The readable pictures of path (one picture or a folder's in name order); each
    // file that is no picture is warned about once and remembered in rejected.
    static QStringList picturesAt(const QString &path, QSet<QString> *rejected);
    void reread();
    // The key of a file's prepared frame: its path and the time it was last saved.
    static QString frameKey(const QString &file);
    // Drops the prepared frames of pictures that left the loop or were saved again.
    void forgetStaleFrames();
    QImage frameOf(const QString &file);

    QString m_path;
    QSet<QString> m_rejected;
    QStringList m_files;
    QSet<QString> m_skipped;
    int m_next = 0;
    QSize m_frameSize = QSize(1920, 1080);
    double m_frameRate = 30.0;
    QTimer m_timer;
    QCache<QString, QImage> m_frames;
};
