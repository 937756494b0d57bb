#pragma once

#include <QObject>
#include <QString>

// Announces each request to the customer/detection server whose reply carried its
// success code, after the request's own success callback has run, with the request's
// path ("/detect/getDetect"). Work that waits for the server to answer again (the
// detections not yet sent) listens here. Lives on the main thread.
class DetectServerEvents : public QObject
{
    Q_OBJECT
public:
    explicit DetectServerEvents(QObject *parent = nullptr);

signals:
    void requestSucceeded(const QString &path);
};

// The process-wide notifier, created on first use.
DetectServerEvents *detectServerEvents();
