#pragma once

#include "model/DetectResultModel.h"
#include "platform/ui/TableViewDataSource.h"
#include "platform/ui/TableViewDelegate.h"
#include "platform/ui/ViewController.h"

#include <QStringList>
#include <array>
#include <optional>

class QAbstractButton;
class QLabel;
class TableView;

// The result detail screen ("Others" / "ResultDetailsViewController"): one stored
// detection with its product line, a sentence with the score, the overall degree and
// the advised department, and the twelve items grouped by degree (most severe first).
// A row opens the item's trend; its question mark opens the item's explanation.
//
// Opened with a detection in resultInfo (summary, history, home page) it shows it.
// The scan road opens it with the detection that the scan has just stored
// (setNewDetection): it shows that one with a "确定" button that closes the screen;
// newer detections stored meanwhile change nothing. Opened with neither, it does the
// same with the current user's newest stored detection. The screen sends nothing:
// the scan sends its detection when it stores it (DetectionUpload). While the server
// has not acknowledged the detection, ResultRows' uploadStateText() shows under the
// sentence (with the reason when it is never sent); it goes when the upload is
// acknowledged, and takes the reason when it is refused. The screen reads nothing
// else again when it comes back on screen.
class ResultDetailsViewController : public ViewController, public TableViewDataSource, public TableViewDelegate
{
    Q_OBJECT
public:
    static QString storyboardID() { return QStringLiteral("ResultDetailsViewController"); }

    explicit ResultDetailsViewController(QWidget *parent = nullptr);

    // Pushes a new detail screen of the scene registry showing the detection (no
    // upload) on the navigation stack of from, animated. False when there is none.
    static bool showResult(ViewController *from, const DetectResultModelPtr &result);

    // Pushes a new detail screen of the scene registry showing a detection that has
    // just been stored, with "确定" and its upload, on the navigation stack of from,
    // animated. False when there is none.
    static bool showNewDetection(ViewController *from, const DetectResultModelPtr &result);

    DetectResultModelPtr resultInfo() const { return m_resultInfo; }
    // Set before the screen is shown.
    void setResultInfo(const DetectResultModelPtr &result) { m_resultInfo = result; }
    // The detection just stored, set before the screen is shown: shown with "确定"
    // and uploaded once when the screen loads.
    void setNewDetection(const DetectResultModelPtr &result);
    bool isNewDetection() const { return m_newDetection; }

    // The item names in the server's numbering (package resource "DetectItem"), read
    // on first use; empty when the resource cannot be read.
    const QStringList &serverItemIndexArray();

    QLabel *productInfoLabel() const { return m_productInfoLabel; }
    QLabel *descriptionLabel() const { return m_descriptionLabel; }
    TableView *detailListTableView() const { return m_detailListTableView; }
    QLabel *uploadPendingLabel() const { return m_uploadPendingLabel; }

    void confirmAction();
    void setDescription();
    // The row is the last one of its degree group (or of the table).
    bool isCurrentCellButtom(const IndexPath &indexPath) const;
    // Opens the explanation of the item at the button's row ("tag" property).
    void showDetectionInstruction(QAbstractButton *sender);

    // The explanation request of an item: its position in serverItemIndexArray (-1
    // when missing), and 3 for "重症", 2 for "轻症", 1 for any other shown degree.
    qint32 itemTypeForItem(const QString &detectionItem);
    static qint32 itemStateForDegree(const QString &degree);

    // The table's header: the four column titles and a line under them.
    static constexpr int kHeaderHeight = 40;

    int numberOfSectionsInTableView(TableView *tableView) override;
    int numberOfRowsInSection(TableView *tableView, int section) override;
    TableViewCell *cellForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;
    qreal heightForRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;
    qreal heightForHeaderInSection(TableView *tableView, int section) override;
    QWidget *viewForHeaderInSection(TableView *tableView, int section) override;
    void didSelectRowAtIndexPath(TableView *tableView, const IndexPath &indexPath) override;

protected:
    void viewDidLoad() override;

private:
    void questionMarkTapped();
    void showUploadState();
    int itemCount() const;
    // What the items' texts need of the table's columns.
    std::array<int, 4> columnNeeds() const;

    DetectResultModelPtr m_resultInfo;
    bool m_newDetection = false;
    std::optional<QStringList> m_serverItemIndexArray;
    QLabel *m_productInfoLabel = nullptr;
    QLabel *m_descriptionLabel = nullptr;
    QLabel *m_uploadPendingLabel = nullptr;
    TableView *m_detailListTableView = nullptr;
};
