#include "platform/ui/RefreshControl.h"

#include <QPointer>

RefreshControl::RefreshControl(Kind kind, std::function<void()> callback, QObject *parent)
    : QObject(parent)
    , m_kind(kind)
    , m_callback(std::move(callback))
{ }

void RefreshControl::beginRefreshing()
{
    if (m_refreshing)
        return;
    m_refreshing = true;
    emit stateChanged(true);
    QPointer<RefreshControl> guard(this);
    if (m_callback)
        m_callback();
}

void RefreshControl::endRefreshing()
{
    if (!m_refreshing)
        return;
    m_refreshing = false;
    emit stateChanged(false);
}

QString RefreshControl::text() const
{
    if (m_kind == Header)
        return m_refreshing ? QStringLiteral("正在刷新...") : QStringLiteral("下拉刷新");
    return m_refreshing ? QStringLiteral("正在加载...") : QStringLiteral("上拉加载更多");
}
