#include "home/InformationViewController.h"

#include "home/InformationDetailViewController.h"
#include "home/MedicalKnowledgeTableViewController.h"
#include "home/SummaryTableViewCell.h"
#include "platform/BundleImage.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "util/KXColorHelper.h"
#include "util/QWUtils.h"
#include "home/ArticleListLoad.h"

#include <QLabel>
#include <QPointer>

namespace {
const QString kSummaryCellID = QStringLiteral("SummaryCellID");
const QString kMedicalKnowledgeCellID = QStringLiteral("kMedicalKnowledgeCellID");
} // namespace

InformationViewController::InformationViewController(QWidget *parent)
    : PagerViewController(parent)
{
    setTitle(QStringLiteral("资讯"));
}

QStringList InformationViewController::titlesForPages()
{
    return {QStringLiteral("热门资讯"), QStringLiteral("医学科普"), QStringLiteral("健康养生")};
}

void InformationViewController::viewDidLoad()
{
    PagerViewController::viewDidLoad();
    setupTableView();
    moveToPage(int(m_currentIndex), false);
    if (NavigationController *nav = navigationController())
        nav->navigationBar()->setTranslucent(false);
    if (TabBarController *tabs = tabBarController())
        tabs->tabBar()->setTranslucent(false);
}

void InformationViewController::viewWillDisappear(bool animated)
{
    PagerViewController::viewWillDisappear(animated);
    ProgressHUD::hideHUDForView(this, true);
}

TableView *InformationViewController::makeArticleTable(const char *name)
{
    auto *table = new TableView(TableView::Plain, this);
    table->setObjectName(QString::fromLatin1(name));
    table->hide();
    table->setDataSource(this);
    table->setDelegate(this);
    table->setRowHeight(79);
    table->setSeparatorStyle(TableView::SeparatorStyleNone);
    QPointer<TableView> guard(table);
    table->setRefreshHeader([this, guard] {
        if (guard)
            loadDataWithTableView(guard, true);
    });
    table->setLoadMoreFooter([this, guard] {
        if (guard)
            loadDataWithTableView(guard, false);
    });
    table->registerCellFactory(kSummaryCellID, [] { return new SummaryTableViewCell(kSummaryCellID); });
    return table;
}

void InformationViewController::setupTableView()
{
    m_popularData = InformationLoad::cachedArticles(InformationLoad::hotNews());
    m_medicalKnowledgeData = {QStringLiteral("疾病"), QStringLiteral("系统"), QStringLiteral("常识")};
    m_healthKnowledgeData = InformationLoad::cachedArticles(InformationLoad::healthCare());

    m_popularNewsTableView = makeArticleTable("popularNewsTableView");

    m_medicalKnowledgeTableView = new TableView(TableView::Grouped, this);
    m_medicalKnowledgeTableView->setObjectName(QStringLiteral("medicalKnowledgeTableView"));
    m_medicalKnowledgeTableView->hide();
    m_medicalKnowledgeTableView->setDataSource(this);
    m_medicalKnowledgeTableView->setDelegate(this);
    m_medicalKnowledgeTableView->setRowHeight(37);
    m_medicalKnowledgeTableView->setTableFooterView(new QWidget);
    m_medicalKnowledgeTableView->setBackgroundColor(KXColorHelper::kelvuraBackColor());
    m_medicalKnowledgeTableView->setSeparatorColor(KXColorHelper::systemGrayWithTransparency());
    m_medicalKnowledgeTableView->registerCellFactory(
        kMedicalKnowledgeCellID, [] { return new TableViewCell(TableViewCell::Default, kMedicalKnowledgeCellID); });

    m_healthKnowledgeTableView = makeArticleTable("healthKnowledgeTableView");

    for (TableView *table : {m_popularNewsTableView, m_medicalKnowledgeTableView, m_healthKnowledgeTableView})
        table->reloadData();
}

QWidget *InformationViewController::viewForPageAtIndex(int index)
{
    switch (index) {
    case 0:
        return m_popularNewsTableView;
    case 1:
        return m_medicalKnowledgeTableView;
    case 2:
        return m_healthKnowledgeTableView;
    default:
        return nullptr;
    }
}

void InformationViewController::pageDidBecomeCurrent(int, QWidget *view)
{
    // Every return to an article page refreshes its head.
    if (view && (view == m_popularNewsTableView || view == m_healthKnowledgeTableView))
        loadDataWithTableView(static_cast<TableView *>(view), true);
}

QList<BriefInformationModel> *InformationViewController::listOf(TableView *tableView)
{
    if (tableView == m_popularNewsTableView)
        return &m_popularData;
    if (tableView == m_healthKnowledgeTableView)
        return &m_healthKnowledgeData;
    return nullptr;
}

InformationLoad::List InformationViewController::specOf(TableView *tableView) const
{
    return tableView == m_healthKnowledgeTableView ? InformationLoad::healthCare() : InformationLoad::hotNews();
}

void InformationViewController::loadDataWithTableView(TableView *tableView, bool fromHead)
{
    if (!listOf(tableView))
        return;
    QPointer<InformationViewController> self(this);
    QPointer<TableView> table(tableView);
    ArticleListLoad::run(
        this, tableView, specOf(tableView),
        [self, table]() -> QList<BriefInformationModel> * { return self && table ? self->listOf(table) : nullptr; },
        fromHead);
}

int InformationViewController::numberOfRowsInSection(TableView *tableView, int)
{
    if (tableView == m_medicalKnowledgeTableView)
        return int(m_medicalKnowledgeData.size());
    const QList<BriefInformationModel> *list = listOf(tableView);
    return list ? int(list->size()) : 0;
}

TableViewCell *InformationViewController::cellForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
{
    if (tableView == m_medicalKnowledgeTableView) {
        TableViewCell *cell = tableView->dequeueReusableCell(kMedicalKnowledgeCellID);
        QFont font = cell->textLabel()->font();
        font.setPixelSize(15);
        cell->textLabel()->setFont(font);
        QPalette palette = cell->textLabel()->palette();
        palette.setColor(QPalette::WindowText, KXColorHelper::systemBlack());
        cell->textLabel()->setPalette(palette);
        cell->textLabel()->setText(m_medicalKnowledgeData.value(indexPath.row));
        cell->setAccessoryType(TableViewCell::DisclosureIndicator);
        if (BundleImage::exists(QStringLiteral("setting_arrow")) && !cell->accessoryView()) {
            auto *arrow = new QLabel;
            arrow->setPixmap(BundleImage::pixmap(QStringLiteral("setting_arrow")));
            cell->setAccessoryView(arrow);
        }
        return cell;
    }
    auto *cell = static_cast<SummaryTableViewCell *>(tableView->dequeueReusableCell(kSummaryCellID));
    cell->setCellModel(listOf(tableView)->value(indexPath.row));
    return cell;
}

qreal InformationViewController::heightForHeaderInSection(TableView *tableView, int)
{
    // The smallest positive height: no header.
    return tableView == m_medicalKnowledgeTableView ? 15 : 0.1;
}

void InformationViewController::didSelectRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    NavigationController *nav = navigationController();
    if (tableView == m_medicalKnowledgeTableView) {
        auto *list = qobject_cast<MedicalKnowledgeTableViewController *>(QWUtils::getControllerInstanceInStoryboard(
            QStringLiteral("Main"), QStringLiteral("MedicalKnowledgeTableViewController")));
        if (!list)
            return;
        list->setType(indexPath.row + 1);
        list->setHidesBottomBarWhenPushed(true);
        list->setTitle(m_medicalKnowledgeData.value(indexPath.row));
        if (nav)
            nav->pushViewController(list, true);
        else
            list->deleteLater();
        return;
    }
    const QList<BriefInformationModel> *items = listOf(tableView);
    if (items && indexPath.row < items->size())
        InformationDetailViewController::pushArticle(this, items->at(indexPath.row).ID);
}
