#pragma once

#include <QObject>
#include <QString>
#include <functional>

// The pull-to-refresh header or the load-more footer of a TableView. Pulling down
// at the top (or scrolling past the last row) begins refreshing: the indicator
// shows and the callback runs once. The owner ends it with endRefreshing() when
// its load has finished, after which it can be pulled again.
class RefreshControl : public QObject
{
    Q_OBJECT
public:
    enum Kind { Header, Footer };

    RefreshControl(Kind kind, std::function<void()> callback, QObject *parent = nullptr);

    Kind kind() const { return m_kind; }
    bool isRefreshing() const { return m_refreshing; }
    // Shows the indicator and runs the callback; nothing while already refreshing.
    void beginRefreshing();
    void endRefreshing();
    QString text() const;

signals:
    void stateChanged(bool refreshing);

private:
    Kind m_kind;
    std::function<void()> m_callback;
    bool m_refreshing = false;
};
