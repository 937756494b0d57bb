#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// The stand-in servers for the screenshot tour, so that its pictures show content:
// the servers at KELVURA_ACCOUNT_SERVER and KELVURA_DETECT_SERVER when both are given
// (tools/run gives them), else the program kelvura-standin ($KELVURA_STANDIN, else
// ../server/kelvura-standin beside the application) started on free ports with a
// data folder of its own, both server addresses pointed at it while it runs.
// Without either the tour runs against the configured addresses, mostly empty.
class TourStandin
{
public:
    TourStandin();
    ~TourStandin();
    TourStandin(const TourStandin &) = delete;
    TourStandin &operator=(const TourStandin &) = delete;

    // True when servers answer the tour: given ones, or the program it started.
    bool isRunning() const { return m_given || started(); }
    // The demo account of a fresh stand-in.
    static QString demoPhone() { return QStringLiteral("13800000000"); }
    static QString demoPassword() { return QStringLiteral("kelvura123"); }

private:
    bool started() const { return m_accountPort != 0 && m_detectPort != 0; }

    bool m_given = false;
    QTemporaryDir m_data;
    QProcess m_process;
    quint16 m_accountPort = 0;
    quint16 m_detectPort = 0;
};
