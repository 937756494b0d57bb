#include "account/DiseaseRecordsTableViewController.h"

#include "platform/SystemColors.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <limits>

namespace {
// The smallest positive normal double: the table takes no room for such a header or
// footer, where 0 would mean "the default height".
constexpr qreal kNoRoom = std::numeric_limits<double>::min();

// The form: past illnesses with a switch each; a line for other illnesses; "确定".
const char *const kDiseases[] = {"高血压", "糖尿病", "肾脏疾病", "泌尿系统感染", "痛风"};
constexpr int kDiseaseSection = 0;
constexpr int kOtherSection = 1;
constexpr int kConfirmSection = 2;
} // namespace

DiseaseRecordsTableViewController::DiseaseRecordsTableViewController(QWidget *parent)
    : ViewController(parent)
{
    setObjectName(QStringLiteral("diseaseRecords"));
    setTitle(QStringLiteral("疾病史"));
    m_tableView = new TableView(TableView::Grouped, this);
}

void DiseaseRecordsTableViewController::viewDidLoad()
{
    m_tableView->setSectionFooterHeight(kNoRoom);
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    m_tableView->reloadData();
}

void DiseaseRecordsTableViewController::resizeEvent(QResizeEvent *event)
{
    ViewController::resizeEvent(event);
    m_tableView->setGeometry(rect());
}

int DiseaseRecordsTableViewController::numberOfSectionsInTableView(TableView *)
{
    return 3;
}

int DiseaseRecordsTableViewController::numberOfRowsInSection(TableView *, int section)
{
    return section == kDiseaseSection ? int(std::size(kDiseases)) : 1;
}

TableViewCell *DiseaseRecordsTableViewController::cellForRowAtIndexPath(TableView *, const IndexPath &indexPath)
{
    // A static form: every cell is made once per load and kept by the table.
    auto *cell = new TableViewCell(TableViewCell::Default);
    if (indexPath.section == kDiseaseSection) {
        cell->textLabel()->setText(QString::fromUtf8(kDiseases[indexPath.row]));
        auto *toggle = new QCheckBox;
        toggle->setObjectName(QStringLiteral("diseaseSwitch%1").arg(indexPath.row));
        cell->setAccessoryView(toggle);
    } else if (indexPath.section == kOtherSection) {
        auto *field = new QLineEdit(cell->contentView());
        field->setObjectName(QStringLiteral("otherDiseases"));
        field->setFrame(false);
        field->setPlaceholderText(QStringLiteral("其他疾病（选填）"));
        field->setGeometry(15, 0, 330, 43);
    } else {
        cell->setSelectionStyle(TableViewCell::SelectionStyleNone);
        auto *confirm = new QPushButton(QStringLiteral("确定"), cell->contentView());
        confirm->setObjectName(QStringLiteral("confirmButton"));
        confirm->setStyleSheet(QStringLiteral("QPushButton { border: none; color: %1; font-size: 17px; }")
                                   .arg(SystemColors::barBlue().name()));
        confirm->setGeometry(0, 0, 375, 43);
        connect(confirm, &QPushButton::clicked, this, &DiseaseRecordsTableViewController::confirmButtonTouched);
        m_confirmButton = confirm;
    }
    return cell;
}

qreal DiseaseRecordsTableViewController::heightForHeaderInSection(TableView *, int section)
{
    return section == kOtherSection ? kNoRoom : 15;
}

void DiseaseRecordsTableViewController::didSelectRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
}

void DiseaseRecordsTableViewController::confirmButtonTouched()
{
    if (NavigationController *nav = navigationController())
        nav->popViewController(true);
}
