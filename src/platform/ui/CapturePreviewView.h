#pragma once

#include "platform/CapturePreviewLayer.h"

#include <QPointer>
#include <QString>
#include <QWidget>

// Shows a capture's preview layer: the newest camera frame, fitted as the layer
// says, over black. It covers the layer's frame (in its parent's coordinates).
// While the layer has no picture to show (no camera, or it failed) the view shows
// its placeholder text instead, as plain text.
//
// Taking a layer in puts it on screen (the layer's "onOrderIn" event); letting it go,
// or the view's end, takes it off ("onOrderOut").
class CapturePreviewView : public QWidget
{
    Q_OBJECT
public:
    explicit CapturePreviewView(QWidget *parent = nullptr);
    ~CapturePreviewView() override;

    CapturePreviewLayer *previewLayer() const { return m_layer; }
    void setPreviewLayer(CapturePreviewLayer *layer);

    QString placeholderText() const { return m_placeholder; }
    void setPlaceholderText(const QString &text);
    // True while the placeholder text is what the view shows.
    bool showsPlaceholder() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void followLayer();

    QPointer<CapturePreviewLayer> m_layer;
    QString m_placeholder;
};
