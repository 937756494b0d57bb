#pragma once

#include <QObject>
#include <QString>

// Network reachability of this machine, as the HTTP client's users read it.
//
// Status: -1 not yet determined, 0 not reachable, 1 or more reachable
// (1 through a mobile data link, 2 through Wi-Fi, Ethernet or a link of unknown kind).
// Monitoring is started once at launch; until then, and until the system has
// answered, the status is -1. Each change of the status is posted through
// NotificationCenter::defaultCenter() as ReachabilityDidChangeNotification with the
// new status (an int) under the userInfo key StatusKey.
//
// Where the system offers no way to watch the network, the status becomes
// reachable (2) when monitoring starts, as a desktop is normally on a network.
class Reachability : public QObject
{
    Q_OBJECT
public:
    enum Status : int {
        NotDetermined = -1,
        NotReachable = 0,
        ReachableViaWWAN = 1,
        ReachableViaWiFi = 2,
    };

    // Name of the change notification and the userInfo key of its status.
    static constexpr QLatin1String ReachabilityDidChangeNotification {"ReachabilityStatusChanged"};
    static constexpr QLatin1String StatusKey {"status"};

    // The one monitor of the process, created on first use on the main thread.
    static Reachability *sharedInstance();

    // Starts watching the network; calling it again does nothing.
    void startMonitoring();
    void stopMonitoring();
    bool isMonitoring() const { return m_monitoring; }

    int status() const { return m_status; }
    bool isReachable() const { return m_status > 0; }
    // True when the system gave a way to watch the network at start.
    bool hasSystemBackend() const { return m_backend; }

    // Sets the status as if the system had reported it, posting the notification
    // when it changes. For tests and for platforms that report reachability themselves.
    void setStatus(int status);

private:
    explicit Reachability(QObject *parent = nullptr);
    void updateFromSystem();

    int m_status = NotDetermined;
    bool m_monitoring = false;
    bool m_backend = false;
};
