#pragma once

#include "platform/VideoDataOutput.h"
#include "platform/VideoInput.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

// A capture session: one video input feeding its video-data outputs and its preview
// while it runs. Frames are brought to the size of the session preset (a landscape
// sensor frame) and to 32-bit BGRA before anyone sees them.
//
// Configuration changes made between beginConfiguration() and commitConfiguration()
// take effect together at the commit. Everything runs on the main thread.
class CaptureSession : public QObject
{
    Q_OBJECT
public:
    static const QString Preset1920x1080;
    static const QString Preset1280x720;
    static const QString Preset640x480;

    // The sensor frame size of a preset; invalid for an unknown name.
    static QSize frameSizeOfPreset(const QString &preset);

    explicit CaptureSession(QObject *parent = nullptr);
    ~CaptureSession() override;

    void beginConfiguration();
    void commitConfiguration();

    // Zero or one input; not owned.
    QList<VideoInput *> inputs() const;
    bool canAddInput(VideoInput *input) const;
    void addInput(VideoInput *input);
    void removeInput(VideoInput *input);
    // An input that works: present and not failed.
    bool hasWorkingInput() const;

    // Whether the input can deliver the preset's frames (false without an input).
    bool canSetSessionPreset(const QString &preset) const;
    QString sessionPreset() const { return m_preset; }
    void setSessionPreset(const QString &preset);

    QList<VideoDataOutput *> outputs() const;
    bool canAddOutput(VideoDataOutput *output) const;
    void addOutput(VideoDataOutput *output); // not owned
    void removeOutput(VideoDataOutput *output);

    void startRunning();
    void stopRunning();
    bool isRunning() const { return m_running; }

signals:
    // Each frame while the session runs, for its preview.
    void previewFrameReady(const QImage &frame);
    // An input was added, removed or failed.
    void inputsChanged();
    void runningChanged(bool running);

private:
    void deliver(const QImage &frame);
    void applyConfiguration();

    QPointer<VideoInput> m_input;
    QList<QPointer<VideoDataOutput>> m_outputs;
    QString m_preset = Preset1920x1080;
    bool m_running = false;
    int m_configurationDepth = 0;
};
