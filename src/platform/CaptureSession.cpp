#include "platform/CaptureSession.h"

#include "platform/VideoDataOutput.h"
#include "platform/VideoInput.h"

const QString CaptureSession::Preset1920x1080 = QStringLiteral("1920x1080");
const QString CaptureSession::Preset1280x720 = QStringLiteral("1280x720");
const QString CaptureSession::Preset640x480 = QStringLiteral("640x480");

QSize CaptureSession::frameSizeOfPreset(const QString &preset)
{
    if (preset == Preset1920x1080)
        return QSize(1920, 1080);
    if (preset == Preset1280x720)
        return QSize(1280, 720);
    if (preset == Preset640x480)
        return QSize(640, 480);
    return QSize();
}

CaptureSession::CaptureSession(QObject *parent)
    : QObject(parent)
{ }

CaptureSession::~CaptureSession()
{
    if (m_input)
        m_input->stop();
}

void CaptureSession::beginConfiguration()
{
    ++m_configurationDepth;
}

void CaptureSession::commitConfiguration()
{
    if (m_configurationDepth > 0 && --m_configurationDepth == 0)
        applyConfiguration();
}

void CaptureSession::applyConfiguration()
{
    if (m_configurationDepth > 0 || !m_input)
        return;
    m_input->setFrameSize(frameSizeOfPreset(m_preset));
    if (m_running && !m_input->isActive())
        m_input->start();
}

QList<VideoInput *> CaptureSession::inputs() const
{
    return m_input ? QList<VideoInput *> {m_input.data()} : QList<VideoInput *> {};
}

bool CaptureSession::canAddInput(VideoInput *input) const
{
    return input && !m_input;
}

void CaptureSession::addInput(VideoInput *input)
{
    if (!canAddInput(input))
        return;
    m_input = input;
    connect(input, &VideoInput::frameReady, this, &CaptureSession::deliver);
    connect(input, &VideoInput::failed, this, &CaptureSession::inputsChanged);
    connect(input, &QObject::destroyed, this, &CaptureSession::inputsChanged);
    applyConfiguration();
    emit inputsChanged();
}

void CaptureSession::removeInput(VideoInput *input)
{
    if (!input || input != m_input)
        return;
    disconnect(input, nullptr, this, nullptr);
    input->stop();
    m_input = nullptr;
    emit inputsChanged();
}

bool CaptureSession::hasWorkingInput() const
{
    return m_input && !m_input->hasFailed();
}

bool CaptureSession::canSetSessionPreset(const QString &preset) const
{
    const QSize size = frameSizeOfPreset(preset);
    return m_input && size.isValid() && m_input->supportsFrameSize(size);
}

void CaptureSession::setSessionPreset(const QString &preset)
{
    if (!frameSizeOfPreset(preset).isValid())
        return;
    m_preset = preset;
    applyConfiguration();
}

QList<VideoDataOutput *> CaptureSession::outputs() const
{
    QList<VideoDataOutput *> out;
    for (const auto &o : m_outputs)
        if (o)
            out.append(o);
    return out;
}

bool CaptureSession::canAddOutput(VideoDataOutput *output) const
{
    return output && !outputs().contains(output);
}

void CaptureSession::addOutput(VideoDataOutput *output)
{
    if (canAddOutput(output))
        m_outputs.append(output);
}

void CaptureSession::removeOutput(VideoDataOutput *output)
{
    m_outputs.removeAll(output);
}

void CaptureSession::startRunning()
{
    if (m_running)
        return;
    m_running = true;
    applyConfiguration();
    emit runningChanged(true);
}

void CaptureSession::stopRunning()
{
    if (!m_running)
        return;
    m_running = false;
    if (m_input)
        m_input->stop();
    emit runningChanged(false);
}

void CaptureSession::deliver(const QImage &frame)
{
    if (!m_running || frame.isNull())
        return;
    const QSize size = frameSizeOfPreset(m_preset);
    QImage bgra = frame.size() == size ? frame : VideoInput::coverCrop(frame, size);
    if (bgra.format() != QImage::Format_RGB32)
        bgra = bgra.convertToFormat(QImage::Format_RGB32);
    emit previewFrameReady(bgra);
    for (VideoDataOutput *output : outputs())
        output->offer(bgra);
}
