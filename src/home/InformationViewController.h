#pragma once

#include "flows/InformationLoad.h"
#include "model/BriefInformationModel.h"
#include "platform/ui/PagerViewController.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"

#include <QList>
#include <QStringList>

class TableView;

// The information screen: three pages under a bar of titles. "热门资讯" and
// "健康养生" are article lists of the customer/detection server; "医学科普" lists the
// three knowledge categories, each opening its own list. Each article list shows
// its cached articles at once, loads newer ones at its head when pulled down and
// each time its page becomes current, and older ones at its end when scrolled past
// the last row. A tapped article opens the article page.
class InformationViewController : public PagerViewController, public TableViewDataSource, public TableViewDelegate
{
    Q_OBJECT
public:
    explicit InformationViewController(QWidget *parent = nullptr);

    // The page shown first (0 unless the opener sets it before the view loads).
    qint64 currentIndex() const { return m_currentIndex; }
    void setCurrentIndex(qint64 index) { m_currentIndex = index; }

    TableView *popularNewsTableView() const { return m_popularNewsTableView; }
    TableView *medicalKnowledgeTableView() const { return m_medicalKnowledgeTableView; }
    TableView *healthKnowledgeTableView() const { return m_healthKnowledgeTableView; }
    const QList<BriefInformationModel> &popularData() const { return m_popularData; }
    const QList<BriefInformationModel> &healthKnowledgeData() const { return m_healthKnowledgeData; }
    const QStringList &medicalKnowledgeData() const { return m_medicalKnowledgeData; }

    // One load of an article table's list: its head (true) or its end.
    void loadDataWithTableView(TableView *tableView, bool fromHead);

    int numberOfRowsInSection(TableView *tableView, int section) override;
    TableViewCell *cellForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;
    qreal heightForHeaderInSection(TableView *tableView, int section) override;
    void didSelectRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;

protected:
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    QStringList titlesForPages() override;
    QWidget *viewForPageAtIndex(int index) override;
    void pageDidBecomeCurrent(int index, QWidget *view) override;

private:
    void setupTableView();
    TableView *makeArticleTable(const char *name);
    QList<BriefInformationModel> *listOf(TableView *tableView);
    InformationLoad::List specOf(TableView *tableView) const;

    qint64 m_currentIndex = 0;
    TableView *m_popularNewsTableView = nullptr;
    TableView *m_medicalKnowledgeTableView = nullptr;
    TableView *m_healthKnowledgeTableView = nullptr;
    QList<BriefInformationModel> m_popularData;
    QList<BriefInformationModel> m_healthKnowledgeData;
    QStringList m_medicalKnowledgeData;
};
