#include "home/MedicalKnowledgeTableViewController.h"

#include "home/ArticleListLoad.h"
#include "home/InformationDetailViewController.h"
#include "home/SummaryTableViewCell.h"
#include "platform/ui/TableView.h"

#include <QPointer>
#include <QVBoxLayout>

namespace {
const QString kReuseCellID = QStringLiteral("ReuseCellID");
}

MedicalKnowledgeTableViewController::MedicalKnowledgeTableViewController(QWidget *parent)
    : ViewController(parent)
{ }

void MedicalKnowledgeTableViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setupTableView();
    loadDataWithFromHead(true);
}

void MedicalKnowledgeTableViewController::setupTableView()
{
    m_tableView = new TableView(TableView::Plain, this);
    m_tableView->setObjectName(QStringLiteral("medicalKnowledgeTableView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tableView);
    m_tableView->setRefreshHeader([this] { loadDataWithFromHead(true); });
    m_tableView->setLoadMoreFooter([this] { loadDataWithFromHead(false); });
    m_medicalKnowledgeData = InformationLoad::cachedArticles(InformationLoad::knowledge(m_type));
    m_tableView->registerCellFactory(kReuseCellID, [] { return new SummaryTableViewCell(kReuseCellID); });
    m_tableView->setTableFooterView(new QWidget);
    m_tableView->setSeparatorStyle(TableView::SeparatorStyleNone);
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    m_tableView->reloadData();
}

void MedicalKnowledgeTableViewController::loadDataWithFromHead(bool fromHead)
{
    QPointer<MedicalKnowledgeTableViewController> self(this);
    ArticleListLoad::run(this, m_tableView, InformationLoad::knowledge(m_type),
                         [self]() -> QList<BriefInformationModel> * { return self ? &self->m_medicalKnowledgeData : nullptr; },
                         fromHead);
}

int MedicalKnowledgeTableViewController::numberOfRowsInSection(TableView *, int)
{
    return int(m_medicalKnowledgeData.size());
}

TableViewCell *MedicalKnowledgeTableViewController::cellForRowAtIndexPath(TableView *tableView,
                                                                          const IndexPath &indexPath)
{
    auto *cell = static_cast<SummaryTableViewCell *>(tableView->dequeueReusableCell(kReuseCellID));
    cell->setCellModel(m_medicalKnowledgeData.value(indexPath.row));
    return cell;
}

qreal MedicalKnowledgeTableViewController::heightForRowAtIndexPath(TableView *, const IndexPath &)
{
    return 120;
}

void MedicalKnowledgeTableViewController::didSelectRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (indexPath.row < m_medicalKnowledgeData.size())
        InformationDetailViewController::pushArticle(this, m_medicalKnowledgeData.at(indexPath.row).ID);
}
