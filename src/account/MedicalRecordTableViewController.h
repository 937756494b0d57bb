#pragma once

#include "model/RecordModel.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/ViewController.h"

#include <QList>
#include <optional>

class TableView;

// The medical records (scene "MedicalRecordTableViewController" of "Others"): the
// signed-in user's hospital visits from the customer/detection server, fetched once
// when the view loads, one 80-point row per visit. Every row shows the score 99 (a
// record has no score of its own). A failed request leaves the list empty, silently.
class MedicalRecordTableViewController : public ViewController, public TableViewDataSource, public TableViewDelegate
{
    Q_OBJECT
public:
    explicit MedicalRecordTableViewController(QWidget *parent = nullptr);

    // Absent until the first reply arrives.
    const std::optional<QList<RecordModel>> &recordList() const { return m_recordList; }
    TableView *tableView() const { return m_tableView; }

    int numberOfSectionsInTableView(TableView *tableView) override;
    int numberOfRowsInSection(TableView *tableView, int section) override;
    TableViewCell *cellForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;

    // The line under the date: "<hospital_id> | <department> | <realname>".
    static QString doctorLine(const RecordModel &record);

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    TableView *m_tableView = nullptr;
    std::optional<QList<RecordModel>> m_recordList;
};
