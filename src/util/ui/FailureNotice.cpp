#include "util/ui/FailureNotice.h"

#include "platform/HttpClient.h"
#include "platform/Reachability.h"
#include "platform/ui/ProgressHUD.h"

QString FailureNotice::textFor(const QString &failure)
{
    if (Reachability::sharedInstance()->status() <= Reachability::NotReachable)
        return QStringLiteral("无网络访问");
    return failure.trimmed().isEmpty() ? HttpClient::describe(HttpError::Other) : failure;
}

void FailureNotice::show(QWidget *view, const QString &failure)
{
    if (view)
        ProgressHUD::showText(view, textFor(failure), 2000);
}
