#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// The stand-in servers for the screenshot tour, so that its pictures show content:
// the program kelvura-standin ($KELVURA_STANDIN, else ../server/kelvura-standin
// beside the application) started on free ports with a data folder of its own, and
// both server addresses pointed at it while it runs. Without the program the tour
// runs against the configured addresses as before.
class TourStandin
{
public:
    TourStandin();
    ~TourStandin();
    TourStandin(const TourStandin &) = delete;
    TourStandin &operator=(const TourStandin &) = delete;

    bool isRunning() const { return m_accountPort != 0 && m_detectPort != 0; }
    // The demo account of a fresh stand-in.
    static QString demoPhone() { return QStringLiteral("13800000000"); }
    static QString demoPassword() { return QStringLiteral("kelvura123"); }

private:
    QTemporaryDir m_data;
    QProcess m_process;
    quint16 m_accountPort = 0;
    quint16 m_detectPort = 0;
};
