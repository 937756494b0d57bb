#include "platform/VideoDataOutput.h"

#include "platform/SerialQueue.h"

VideoDataOutput::VideoDataOutput(QObject *parent)
    : QObject(parent)
    , m_state(std::make_shared<State>())
{ }

VideoDataOutput::~VideoDataOutput() = default;

void VideoDataOutput::setSampleBufferDelegate(Handler handler, SerialQueue *queue)
{
    m_handler = std::move(handler);
    m_queue = queue;
}

void VideoDataOutput::offer(const QImage &frame)
{
    if (!m_handler || !m_queue || frame.isNull())
        return;
    if (m_state->busy.exchange(true)) {
        ++m_state->dropped;
        return;
    }
    const QImage bgra = frame.format() == QImage::Format_RGB32 ? frame : frame.convertToFormat(QImage::Format_RGB32);
    m_queue->async([state = m_state, handler = m_handler, bgra] {
        handler(bgra);
        ++state->handled;
        state->busy = false;
    });
}

quint64 VideoDataOutput::framesHandled() const
{
    return m_state->handled.load();
}

quint64 VideoDataOutput::framesDropped() const
{
    return m_state->dropped.load();
}
