#include "platform/Reachability.h"

#include "platform/NotificationCenter.h"

#include <QCoreApplication>
#include <QNetworkInformation>
#include <QThread>
#include <QVariantMap>

Reachability::Reachability(QObject *parent)
    : QObject(parent)
{ }

Reachability *Reachability::sharedInstance()
{
    static Reachability *instance = [] {
        auto *r = new Reachability;
        if (QCoreApplication *app = QCoreApplication::instance())
            r->moveToThread(app->thread());
        return r;
    }();
    return instance;
}

void Reachability::startMonitoring()
{
    if (m_monitoring)
        return;
    m_monitoring = true;

    m_backend = QNetworkInformation::instance() || QNetworkInformation::loadDefaultBackend();
    QNetworkInformation *info = QNetworkInformation::instance();
    if (!m_backend || !info) {
        m_backend = false;
        setStatus(ReachableViaWiFi);
        return;
    }
    connect(info, &QNetworkInformation::reachabilityChanged, this, [this] { updateFromSystem(); });
    connect(info, &QNetworkInformation::transportMediumChanged, this, [this] { updateFromSystem(); });
    updateFromSystem();
}

void Reachability::stopMonitoring()
{
    if (!m_monitoring)
        return;
    m_monitoring = false;
    if (QNetworkInformation *info = QNetworkInformation::instance())
        disconnect(info, nullptr, this, nullptr);
}

void Reachability::updateFromSystem()
{
    QNetworkInformation *info = QNetworkInformation::instance();
    if (!info || !m_monitoring)
        return;
    switch (info->reachability()) {
    case QNetworkInformation::Reachability::Unknown:
        setStatus(NotDetermined);
        break;
    case QNetworkInformation::Reachability::Disconnected:
        setStatus(NotReachable);
        break;
    case QNetworkInformation::Reachability::Local:
    case QNetworkInformation::Reachability::Site:
    case QNetworkInformation::Reachability::Online:
        setStatus(info->transportMedium() == QNetworkInformation::TransportMedium::Cellular ? ReachableViaWWAN
                                                                                            : ReachableViaWiFi);
        break;
    }
}

void Reachability::setStatus(int status)
{
    if (status < NotDetermined)
        status = NotDetermined;
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(
            this, [this, status] { setStatus(status); }, Qt::QueuedConnection);
        return;
    }
    if (status == m_status)
        return;
    m_status = status;
    NotificationCenter::defaultCenter()->postNotification(ReachabilityDidChangeNotification, this,
                                                          QVariantMap {{QString(StatusKey), status}});
}
