#pragma once

#include <QString>

class QWidget;

// The 2-second notice of a failed request, as the screens that load from a server
// show it: "无网络访问" while the network is not reachable or not yet known, and
// otherwise (a server down or failing while the network is up) the failure's own
// text, so a failure is never silent.
namespace FailureNotice {

// The notice's text for a request that failed with failure (its description).
QString textFor(const QString &failure);

// Shows it over view for 2 s.
void show(QWidget *view, const QString &failure);

} // namespace FailureNotice
