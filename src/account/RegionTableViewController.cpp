#include "account/RegionTableViewController.h"

#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

#include <QLabel>

namespace {
const QString kReuseIdentifier = QStringLiteral("reuseIdentifier");
}

RegionTableViewController::RegionTableViewController(QWidget *parent)
    : ViewController(parent)
{
    m_tableView = new TableView(TableView::Plain, this);
}

void RegionTableViewController::viewDidLoad()
{
    m_tableView->registerCellFactory(kReuseIdentifier,
                                     [] { return new TableViewCell(TableViewCell::Default, kReuseIdentifier); });
    m_tableView->setTableFooterView(new QWidget);
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    m_tableView->reloadData();
}

void RegionTableViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    if (NavigationController *nav = navigationController())
        nav->navigationBar()->setTranslucent(false);
}

void RegionTableViewController::resizeEvent(QResizeEvent *event)
{
    ViewController::resizeEvent(event);
    m_tableView->setGeometry(rect());
}

int RegionTableViewController::numberOfSectionsInTableView(TableView *)
{
    return regionGroupCount();
}

QString RegionTableViewController::titleForHeaderInSection(TableView *, int section)
{
    return regionLetter(section);
}

QStringList RegionTableViewController::sectionIndexTitlesForTableView(TableView *)
{
    QStringList letters;
    for (int g = 0; g < regionGroupCount(); ++g)
        letters.append(regionLetter(g));
    return letters;
}

int RegionTableViewController::numberOfRowsInSection(TableView *, int section)
{
    return regionRowCount(section);
}

TableViewCell *RegionTableViewController::cellForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
{
    TableViewCell *cell = tableView->dequeueReusableCell(kReuseIdentifier);
    cell->textLabel()->setText(regionName(indexPath));
    return cell;
}
