#pragma once

#include "model/BriefInformationModel.h"
#include "platform/ui/TableViewCell.h"

class ImageView;
class QLabel;

// One article summary in a list: the article's picture at the left (the picture
// "empty_image" until it arrives or when it cannot be loaded), its title and its
// summary in whole lines as the row's height allows, cut with an ellipsis. The
// labels are handed only the beginnings of the texts that their lines can show, so
// a summary of megabytes costs no more to lay out and paint than a short one; the
// whole texts stay in cellModel(). Used by the information pages, the knowledge lists
// and the home pages.
class SummaryTableViewCell : public TableViewCell
{
    Q_OBJECT
public:
    explicit SummaryTableViewCell(const QString &reuseIdentifier, QWidget *parent = nullptr);

    const BriefInformationModel &cellModel() const { return m_cellModel; }
    void setCellModel(const BriefInformationModel &model);

    ImageView *cellImageView() const { return m_cellImageView; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *bodyLabel() const { return m_bodyLabel; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutContent();

    BriefInformationModel m_cellModel;
    ImageView *m_cellImageView = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_bodyLabel = nullptr;
};
