#include "results/ResultDetailsViewController.h"

#include "model/Degree.h"
#include "model/StoreEvents.h"
#include "model/UserInfoModel.h"
#include "platform/AppEnvironment.h"
#include "platform/PropertyList.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PlainTextLabel.h"
#include "platform/ui/TableView.h"
#include "results/CircleButton.h"
#include "results/DetectInstructionViewController.h"
#include "results/ResultDetailColumns.h"
#include "results/ResultDetailTableViewCell.h"
#include "results/ResultRows.h"
#include "results/SingleIndexViewController.h"
#include "store/KXDBManager.h"
#include "util/ColorHexString.h"
#include "util/KXColorHelper.h"
#include "util/QWUtils.h"

#include <QAbstractButton>
#include <QLabel>
#include <QVBoxLayout>

#include <functional>

namespace {

QLabel *headerLabel(QWidget *parent, const QString &text)
{
    auto *l = new PlainTextLabel(text, parent);
    l->setFont(ResultDetailColumns::headerFont());
    l->setAlignment(Qt::AlignCenter);
    // A title longer than its column takes a second line.
    l->setWordWrap(true);
    return l;
}

// The white header of the item table: its width follows the table's, and its titles
// stand over the rows' columns.
class DetailHeaderView : public QWidget
{
public:
    explicit DetailHeaderView(const std::array<int, ResultDetailColumns::kCount> &needs, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_needs(needs)
    {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::white);
        setPalette(p);
        for (const QString &title : {QStringLiteral("检测项"), QStringLiteral("检测值"), QStringLiteral("正常值"),
                                     QStringLiteral("建议就诊科室")})
            m_titles.append(headerLabel(this, title));
        m_line = new QWidget(this);
        m_line->setObjectName(QStringLiteral("headerLine"));
        m_line->setAutoFillBackground(true);
        QPalette lp = m_line->palette();
        lp.setColor(QPalette::Window, ColorHexString::colorWithHexString(QStringLiteral("E4E7EA")));
        m_line->setPalette(lp);
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        const int h = ResultDetailsViewController::kHeaderHeight;
        const ResultDetailColumns columns = ResultDetailColumns::forWidth(width(), m_needs);
        // Each title over its own column, whatever the width.
        for (int i = 0; i < m_titles.size(); ++i)
            m_titles[i]->setGeometry(columns.x[i], 0, columns.width[i], h);
        m_line->setGeometry(0, 39, qMax(0, width() - 15), 1);
    }

private:
    std::array<int, ResultDetailColumns::kCount> m_needs;
    QList<QLabel *> m_titles;
    QWidget *m_line = nullptr;
};

} // namespace

ResultDetailsViewController::ResultDetailsViewController(QWidget *parent)
    : ViewController(parent)
{
    setTitle(QStringLiteral("检测详情"));
    setHidesBottomBarWhenPushed(true);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

namespace {

bool pushDetail(ViewController *from, const std::function<void(ResultDetailsViewController *)> &set)
{
    NavigationController *nav = from ? from->navigationController() : nullptr;
    ViewController *screen = QWUtils::getControllerInstanceInStoryboard(QStringLiteral("Others"),
                                                                        ResultDetailsViewController::storyboardID());
    auto *detail = qobject_cast<ResultDetailsViewController *>(screen);
    if (!detail || !nav) {
        delete screen;
        return false;
    }
    set(detail);
    nav->pushViewController(detail, true);
    return true;
}

} // namespace

bool ResultDetailsViewController::showResult(ViewController *from, const DetectResultModelPtr &result)
{
    return result && pushDetail(from, [&](ResultDetailsViewController *detail) { detail->setResultInfo(result); });
}

bool ResultDetailsViewController::showNewDetection(ViewController *from, const DetectResultModelPtr &result)
{
    return result && pushDetail(from, [&](ResultDetailsViewController *detail) { detail->setNewDetection(result); });
}

void ResultDetailsViewController::setNewDetection(const DetectResultModelPtr &result)
{
    m_resultInfo = result;
    m_newDetection = true;
}

const QStringList &ResultDetailsViewController::serverItemIndexArray()
{
    if (!m_serverItemIndexArray) {
        m_serverItemIndexArray =
            PropertyList::stringArrayWithContentsOfFile(
                AppEnvironment::pathForResource(QStringLiteral("DetectItem"), QStringLiteral("plist")))
                .value_or(QStringList());
    }
    return *m_serverItemIndexArray;
}

void ResultDetailsViewController::viewDidLoad()
{
    m_productInfoLabel = new PlainTextLabel(this);
    m_productInfoLabel->setObjectName(QStringLiteral("productInfoLabel"));
    m_productInfoLabel->setAlignment(Qt::AlignCenter);
    QFont pf = m_productInfoLabel->font();
    pf.setPixelSize(14);
    m_productInfoLabel->setFont(pf);
    QPalette pp = m_productInfoLabel->palette();
    pp.setColor(QPalette::WindowText, KXColorHelper::systemGray());
    m_productInfoLabel->setPalette(pp);

    m_descriptionLabel = new PlainTextLabel(this);
    m_descriptionLabel->setObjectName(QStringLiteral("descriptionLabel"));
    m_descriptionLabel->setAlignment(Qt::AlignCenter);
    m_descriptionLabel->setWordWrap(true);
    QFont df = m_descriptionLabel->font();
    df.setPixelSize(16);
    m_descriptionLabel->setFont(df);

    m_uploadPendingLabel =
        PlainTextLabel::make(this, QStringLiteral("uploadPendingLabel"), 13, ResultRows::uploadPendingColour());
    m_uploadPendingLabel->setAlignment(Qt::AlignCenter);
    m_uploadPendingLabel->setWordWrap(true);

    m_detailListTableView = new TableView(TableView::Plain, this);
    m_detailListTableView->setObjectName(QStringLiteral("detailListTableView"));
    m_detailListTableView->registerCellFactory(ResultDetailTableViewCell::reuseID(),
                                               [] { return new ResultDetailTableViewCell; });

    // The texts keep clear of the window's edges, also where a narrow window wraps them.
    for (QLabel *text : {m_productInfoLabel, m_descriptionLabel, m_uploadPendingLabel})
        text->setContentsMargins(12, 0, 12, 0);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 12, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(m_productInfoLabel);
    layout->addWidget(m_descriptionLabel);
    layout->addWidget(m_uploadPendingLabel);
    layout->addSpacing(4);
    layout->addWidget(m_detailListTableView, 1);

    if (!m_resultInfo)
        setNewDetection(KXDBManager::getLatestDetectResultForUser(UserInfoModel::sharedInstance()->ID));
    if (m_newDetection) {
        navigationItem()->setRightBarButtonItem(
            NavigationItem::textButton(QStringLiteral("确定"), [this] { confirmAction(); }));
    }
    showUploadState();
    // The upload is acknowledged while the screen shows the detection.
    connect(storeEvents(), &StoreEvents::detectionsChanged, this, [this](qint64 userID) {
        if (!m_resultInfo || !m_resultInfo->uploadPending || m_resultInfo->user_id != QString::number(userID))
            return;
        const QHash<qint64, QString> states = KXDBManager::getUnacknowledgedUploads(userID);
        m_resultInfo->setUploadState(states.contains(m_resultInfo->ID), states.value(m_resultInfo->ID));
        showUploadState();
    });

    m_detailListTableView->setDataSource(this);
    m_detailListTableView->setDelegate(this);
    m_detailListTableView->setSeparatorStyle(TableView::SeparatorStyleNone);
    m_productInfoLabel->setText(m_resultInfo ? m_resultInfo->productVersion : QString());
    setDescription();
    m_detailListTableView->reloadData();
}

void ResultDetailsViewController::confirmAction()
{
    if (NavigationController *nav = navigationController())
        nav->popViewController(true);
}

void ResultDetailsViewController::setDescription()
{
    if (!m_resultInfo) {
        m_descriptionLabel->setTextFormat(Qt::PlainText);
        m_descriptionLabel->setText(QStringLiteral("暂无检测记录"));
        return;
    }
    const QString s =
        QStringLiteral("您的检测结果为%1分(%2)，").arg(m_resultInfo->score).arg(m_resultInfo->valueDegree);
    if (m_resultInfo->valueDegree == Degree::normal) {
        m_descriptionLabel->setTextFormat(Qt::PlainText);
        m_descriptionLabel->setText(s + QStringLiteral("请继续保持！"));
        return;
    }
    // Centred, 4 points between the lines, the department alone on the second line in red.
    const QString p = s + QStringLiteral("建议就诊科室为\n");
    m_descriptionLabel->setTextFormat(Qt::RichText);
    m_descriptionLabel->setText(
        QStringLiteral("<p align=\"center\" style=\"line-height:4px; -qt-line-height-type:line-distance;\">")
        + ResultRows::textWithColouredRun(p, m_resultInfo->department, QString(), ResultRows::pureRed())
        + QStringLiteral("</p>"));
}

void ResultDetailsViewController::showUploadState()
{
    const QString state = m_resultInfo ? ResultRows::uploadStateText(*m_resultInfo) : QString();
    m_uploadPendingLabel->setText(state);
    m_uploadPendingLabel->setVisible(!state.isNull());
}

std::array<int, ResultDetailColumns::kCount> ResultDetailsViewController::columnNeeds() const
{
    return ResultDetailColumns::needs(m_resultInfo ? m_resultInfo->detailResults : QList<ResultValue>());
}

int ResultDetailsViewController::itemCount() const
{
    return m_resultInfo ? int(m_resultInfo->detailResults.size()) : 0;
}

bool ResultDetailsViewController::isCurrentCellButtom(const IndexPath &indexPath) const
{
    const int row = indexPath.row;
    if (row + 1 >= itemCount())
        return true;
    return m_resultInfo->detailResults.at(row).valueDegree != m_resultInfo->detailResults.at(row + 1).valueDegree;
}

qint32 ResultDetailsViewController::itemTypeForItem(const QString &detectionItem)
{
    return qint32(serverItemIndexArray().indexOf(detectionItem));
}

qint32 ResultDetailsViewController::itemStateForDegree(const QString &degree)
{
    if (degree == Degree::severe)
        return 3;
    if (degree == Degree::mild)
        return 2;
    return 1;
}

void ResultDetailsViewController::showDetectionInstruction(QAbstractButton *sender)
{
    const int row = sender ? sender->property("tag").toInt() : -1;
    if (row < 0 || row >= itemCount())
        return;
    const ResultValue &item = m_resultInfo->detailResults.at(row);
    auto *instruction = new DetectInstructionViewController;
    instruction->setItemType(itemTypeForItem(item.detectionItem));
    instruction->setItemState(itemStateForDegree(item.valueDegree));
    instruction->setTitle(QStringLiteral("%1(%2)").arg(item.detectionItem, item.valueDegree));
    if (NavigationController *nav = navigationController())
        nav->pushViewController(instruction, true);
    else
        delete instruction;
}

void ResultDetailsViewController::questionMarkTapped()
{
    showDetectionInstruction(qobject_cast<QAbstractButton *>(sender()));
}

int ResultDetailsViewController::numberOfSectionsInTableView(TableView *)
{
    return 1;
}

int ResultDetailsViewController::numberOfRowsInSection(TableView *, int)
{
    return itemCount();
}

qreal ResultDetailsViewController::heightForHeaderInSection(TableView *, int)
{
    return kHeaderHeight;
}

QWidget *ResultDetailsViewController::viewForHeaderInSection(TableView *, int)
{
    return new DetailHeaderView(columnNeeds());
}

qreal ResultDetailsViewController::heightForRowAtIndexPath(TableView *, const IndexPath &indexPath)
{
    return isCurrentCellButtom(indexPath) ? ResultDetailTableViewCell::kGroupEndHeight
                                          : ResultDetailTableViewCell::kRowHeight;
}

TableViewCell *ResultDetailsViewController::cellForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath)
{
    auto *cell =
        static_cast<ResultDetailTableViewCell *>(tableView->dequeueReusableCell(ResultDetailTableViewCell::reuseID()));
    cell->setCellModel(m_resultInfo->detailResults.at(indexPath.row));
    cell->setShowButtomLine(isCurrentCellButtom(indexPath) && indexPath.row + 1 < itemCount());
    cell->setColumnNeeds(columnNeeds());
    CircleButton *button = cell->questionMarkButton();
    button->setProperty("tag", indexPath.row);
    connect(button, &QAbstractButton::clicked, this, &ResultDetailsViewController::questionMarkTapped,
            Qt::UniqueConnection);
    return cell;
}

void ResultDetailsViewController::didSelectRowAtIndexPath(TableView *, const IndexPath &indexPath)
{
    if (indexPath.row < 0 || indexPath.row >= itemCount())
        return;
    ViewController *screen =
        QWUtils::getControllerInstanceInStoryboard(QStringLiteral("Others"), SingleIndexViewController::storyboardID());
    auto *trend = qobject_cast<SingleIndexViewController *>(screen);
    if (!trend) {
        delete screen;
        return;
    }
    trend->setDetectItemID(m_resultInfo->detailResults.at(indexPath.row).item_id);
    if (NavigationController *nav = navigationController())
        nav->pushViewController(trend, true);
    else
        delete trend;
}
