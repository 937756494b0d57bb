#pragma once

#include "flows/InformationLoad.h"
#include "model/BriefInformationModel.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/ViewController.h"

#include <QList>

class TableView;

// The article list of one knowledge category (type 1 "疾病", 2 "系统", 3 "常识", set
// by the opener): its cached articles at once, then a head load; newer articles when
// pulled down, older ones when scrolled past the last row. A tapped article opens
// the article page.
class MedicalKnowledgeTableViewController : public ViewController, public TableViewDataSource, public TableViewDelegate
{
    Q_OBJECT
public:
    explicit MedicalKnowledgeTableViewController(QWidget *parent = nullptr);

    qint64 type() const { return m_type; }
    void setType(qint64 type) { m_type = type; }
    const QList<BriefInformationModel> &medicalKnowledgeData() const { return m_medicalKnowledgeData; }
    void setMedicalKnowledgeData(const QList<BriefInformationModel> &data) { m_medicalKnowledgeData = data; }
    TableView *tableView() const { return m_tableView; }

    // One load of the list: its head (true) or its end.
    void loadDataWithFromHead(bool fromHead);

    int numberOfRowsInSection(TableView *tableView, int section) override;
    TableViewCell *cellForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;
    qreal heightForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;
    void didSelectRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;

protected:
    void viewDidLoad() override;

private:
    void setupTableView();

    qint64 m_type = 0;
    QList<BriefInformationModel> m_medicalKnowledgeData;
    TableView *m_tableView = nullptr;
};
