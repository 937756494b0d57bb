#pragma once

#include "platform/ShareService.h"

#include <QList>
#include <QPointer>

class ActionSheet;
class QWidget;

// The sharing service's sheet: an action sheet titled "分享到" with one button per
// destination and "取消". Choosing a destination shares to it (ShareService::share);
// cancelling reports the cancelled state. Never blocks.
class ShareSheet
{
public:
    // Shows the sheet over the window of view (or the key window when none).
    // An empty list of destinations offers the service's default list.
    static ActionSheet *showShareActionSheet(QWidget *view, const QList<int> &destinations,
                                             const ShareService::ShareContent &content,
                                             const ShareService::StateHandler &handler);
};
