#include "platform/ui/ShareSheet.h"

#include "platform/ui/ActionSheet.h"
#include "platform/ui/PopupView.h"

#include <QStringList>

ActionSheet *ShareSheet::showShareActionSheet(QWidget *view, const QList<int> &destinations,
                                              const ShareService::ShareContent &content,
                                              const ShareService::StateHandler &handler)
{
    const QList<int> shown = destinations.isEmpty() ? ShareService::defaultShareDestinations() : destinations;
    QStringList titles;
    for (int type : shown)
        titles.append(ShareService::platformName(type));
    auto *sheet = new ActionSheet(QStringLiteral("分享到"), nullptr, QStringLiteral("取消"), QString(), titles);
    sheet->setObjectName(QStringLiteral("shareSheet"));
    sheet->setClickedHandler([shown, content, handler, cancel = int(shown.size())](int index) {
        if (index == cancel || index < 0 || index >= shown.size()) {
            if (handler)
                handler(0, ShareService::StateCancel, QString());
            return;
        }
        ShareService::share(shown.at(index), content, handler);
    });
    sheet->showInView(view ? view : PopupView::defaultHost());
    return sheet;
}
