#include "account/MedicalRecordTableViewController.h"

#include "account/MedicalRecordTableViewCell.h"
#include "model/UserInfoModel.h"
#include "net/QWNetworkManager.h"
#include "platform/ui/TableView.h"

#include <QLabel>
#include <QPointer>

namespace {
// Records hold no score; every row shows this one.
constexpr qint64 kShownScore = 99;
} // namespace

MedicalRecordTableViewController::MedicalRecordTableViewController(QWidget *parent)
    : ViewController(parent)
{
    setObjectName(QStringLiteral("medicalRecords"));
    setTitle(QStringLiteral("就医记录"));
    m_tableView = new TableView(TableView::Plain, this);
}

QString MedicalRecordTableViewController::doctorLine(const RecordModel &record)
{
    return QStringLiteral("%1 | %2 | %3").arg(record.hospital_id).arg(record.department, record.realname);
}

void MedicalRecordTableViewController::viewDidLoad()
{
    m_tableView->registerCellFactory(MedicalRecordTableViewCell::reuseIdentifier(),
                                     [] { return new MedicalRecordTableViewCell; });
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    QPointer<MedicalRecordTableViewController> self(this);
    QWNetworkManager::getMedicalRecordsWithToken(
        UserInfoModel::sharedInstance()->token,
        [self](const MedicalRecordModel &model) {
            if (!self)
                return;
            self->m_recordList = model.recordList;
            self->m_tableView->reloadData();
        },
        nullptr);
    m_tableView->setRowHeight(80);
    m_tableView->setTableFooterView(new QWidget);
    m_tableView->reloadData();
}

void MedicalRecordTableViewController::resizeEvent(QResizeEvent *event)
{
    ViewController::resizeEvent(event);
    m_tableView->setGeometry(rect());
}

int MedicalRecordTableViewController::numberOfSectionsInTableView(TableView *)
{
    return 1;
}

int MedicalRecordTableViewController::numberOfRowsInSection(TableView *, int)
{
    return m_recordList ? int(m_recordList->size()) : 0;
}

TableViewCell *MedicalRecordTableViewController::cellForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
{
    auto *cell = static_cast<MedicalRecordTableViewCell *>(
        tableView->dequeueReusableCell(MedicalRecordTableViewCell::reuseIdentifier()));
    const RecordModel record = m_recordList ? m_recordList->value(indexPath.row) : RecordModel();
    cell->setSelectionStyle(TableViewCell::SelectionStyleNone);
    cell->dateLabel()->setText(record.set_day);
    cell->doctorLabel()->setText(doctorLine(record));
    cell->setScore(kShownScore);
    return cell;
}
