#pragma once

#include "detect/ZXResult.h"

class ZXCapture;

// Told by a ZXCapture, on the main thread, of what it decodes. A delegate that is a
// QObject is held weakly: once it is gone it is told nothing more.
class ZXCaptureDelegate
{
public:
    virtual ~ZXCaptureDelegate() = default;

    // Every decoded frame.
    virtual void captureResult(ZXCapture *capture, const ZXResultPtr &result) = 0;
    // Every frame looked at in which no code was found (nothing before the camera,
    // or nothing readable).
    virtual void captureFoundNoCode(ZXCapture *capture) { Q_UNUSED(capture) }
    // Once in the capture's life, when the first frame arrives while it runs.
    virtual void captureCameraIsReady(ZXCapture *capture) { Q_UNUSED(capture) }
    // Declared for the frame size; no capture calls it.
    virtual void captureSize(ZXCapture *capture, double width, double height)
    {
        Q_UNUSED(capture)
        Q_UNUSED(width)
        Q_UNUSED(height)
    }
};
