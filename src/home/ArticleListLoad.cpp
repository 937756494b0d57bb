#include "home/ArticleListLoad.h"

#include "platform/ui/ProgressHUD.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/TableView.h"
#include "util/ui/FailureNotice.h"
#include "util/ui/LoadFailureView.h"

#include <QPointer>

void ArticleListLoad::run(QWidget *screen, TableView *table, const InformationLoad::List &list,
                          const ListOf &articles, bool fromHead)
{
    QList<BriefInformationModel> *items = articles ? articles() : nullptr;
    if (!screen || !table || !items)
        return;
    LoadFailureView::remove(table->viewport());
    ProgressHUD *hud = ProgressHUD::showHUDAddedTo(screen, true);
    hud->setLabelText(QStringLiteral("正在获取资讯"));
    QPointer<QWidget> self(screen);
    QPointer<TableView> shown(table);
    InformationLoad::load(
        list, *items, fromHead,
        [self, shown, list, articles, fromHead](const std::optional<BriefInformationList> &reply,
                                                const QString &failure) {
            if (!self || !shown)
                return;
            ProgressHUD::hideHUDForView(self, true);
            RefreshControl *control = fromHead ? shown->refreshHeader() : shown->loadMoreFooter();
            if (control)
                control->endRefreshing();
            QList<BriefInformationModel> *items = articles();
            if (!reply) {
                // Said, not silent: the list stays as it was, and an empty one says
                // why in place of its rows.
                if (self->isVisible())
                    FailureNotice::show(self, failure);
                if (!items || items->isEmpty()) {
                    const QPointer<QWidget> screen(self);
                    const QPointer<TableView> table(shown);
                    LoadFailureView::show(shown->viewport(), FailureNotice::textFor(failure),
                                          [screen, table, list, articles] { run(screen, table, list, articles, true); });
                }
                return;
            }
            if (items)
                InformationLoad::apply(*items, *reply, fromHead);
            shown->reloadData();
        });
}
