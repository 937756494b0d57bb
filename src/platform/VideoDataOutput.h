#pragma once

#include <QImage>
#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

class SerialQueue;

// The video-data output of a capture session: hands every frame, as a 32-bit BGRA
// picture (QImage::Format_RGB32, alpha ignored), to its handler on the handler's
// serial queue. Late frames are discarded: a frame that arrives while the handler
// still works on the previous one is dropped, never queued.
class VideoDataOutput : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(const QImage &frame)>;

    explicit VideoDataOutput(QObject *parent = nullptr);
    ~VideoDataOutput() override;

    // The handler and the queue it runs on (not owned; must outlive the output's
    // frames, which its owner ensures by ending the queue first). An empty handler
    // or a null queue takes no frames.
    void setSampleBufferDelegate(Handler handler, SerialQueue *queue);

    bool alwaysDiscardsLateVideoFrames() const { return true; }
    QImage::Format pixelFormat() const { return QImage::Format_RGB32; }

    // A frame of the session (main thread).
    void offer(const QImage &frame);

    // Frames that reached the handler, and frames dropped because it was busy.
    quint64 framesHandled() const;
    quint64 framesDropped() const;

private:
    struct State
    {
        std::atomic<bool> busy {false};
        std::atomic<quint64> handled {0};
        std::atomic<quint64> dropped {0};
    };
    std::shared_ptr<State> m_state;
    Handler m_handler;
    SerialQueue *m_queue = nullptr;
};
