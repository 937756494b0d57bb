#pragma once

#include "flows/InformationLoad.h"

#include <QList>
#include <functional>

class TableView;
class QWidget;

// One load of an article list as its screen shows it (the information pages and the
// knowledge lists): "正在获取资讯" over the screen while it runs; then the table's
// pull-to-refresh header or load-more footer ends its refreshing, and the reply goes
// into the list and the table is reloaded. A failure is said by the notice of a
// failed request while the screen is visible, and when it leaves the list empty,
// the failure's text stays in place of the rows with "重新加载", which loads the head
// again; a pull over it (or any later load) does the same. A reply after the screen
// or the table has gone is dropped, but still cached.
namespace ArticleListLoad {

// The list the table shows, or null once there is none; asked when the reply comes.
using ListOf = std::function<QList<BriefInformationModel> *()>;

void run(QWidget *screen, TableView *table, const InformationLoad::List &list, const ListOf &articles, bool fromHead);

} // namespace ArticleListLoad
