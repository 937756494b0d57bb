#include "home/HelpTableViewController.h"

#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
const QString kQuestionCellID = QStringLiteral("QuestionCellID");
}

HelpTableViewController::HelpTableViewController(QWidget *parent)
    : ViewController(parent)
{
    setTitle(QStringLiteral("帮助"));
    setHidesBottomBarWhenPushed(true);
}

QStringList &HelpTableViewController::questionArray()
{
    if (!m_questionsMade) {
        m_questionsMade = true;
        m_questions = {
            QStringLiteral("如何记录诊疗时间?"), QStringLiteral("如何修改诊疗时间?"),
            QStringLiteral("健康分析在哪里?"),   QStringLiteral("如何同步备份?"),
            QStringLiteral("如何收藏资讯帖?"),   QStringLiteral("如何查看个人健康图表?"),
            QStringLiteral("如何找回密码?"),     QStringLiteral("如何切换个人账号?"),
            QStringLiteral("如何防止偷窥密码?"), QStringLiteral("如何添加就诊提醒?"),
        };
    }
    return m_questions;
}

void HelpTableViewController::setQuestionArray(const QStringList &questions)
{
    m_questionsMade = true;
    m_questions = questions;
}

void HelpTableViewController::viewDidLoad()
{
    m_tableView = new TableView(TableView::Plain, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tableView);
    m_tableView->registerCellFactory(kQuestionCellID,
                                     [] { return new TableViewCell(TableViewCell::Default, kQuestionCellID); });
    // No separator lines below the last question.
    m_tableView->setTableFooterView(new QWidget);
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    m_tableView->reloadData();
}

int HelpTableViewController::numberOfSectionsInTableView(TableView *)
{
    return 1;
}

int HelpTableViewController::numberOfRowsInSection(TableView *, int)
{
    return int(questionArray().size());
}

TableViewCell *HelpTableViewController::cellForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
{
    TableViewCell *cell = tableView->dequeueReusableCell(kQuestionCellID);
    cell->textLabel()->setText(questionArray().value(indexPath.row));
    return cell;
}

void HelpTableViewController::didSelectRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
}
