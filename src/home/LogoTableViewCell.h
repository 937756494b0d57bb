#pragma once

#include "platform/ui/TableViewCell.h"

class QLabel;

// A cell with the logo and "朗檬汐 V" followed by the version (with a space before
// the "V", unlike the about screen). No table uses it yet.
class LogoTableViewCell : public TableViewCell
{
    Q_OBJECT
public:
    explicit LogoTableViewCell(const QString &reuseIdentifier = QString(), QWidget *parent = nullptr);

    QLabel *logoImageView() const { return m_logoImageView; }
    QLabel *descriptionLabel() const { return m_descriptionLabel; }

private:
    void awakeFromNib();

    QLabel *m_logoImageView = nullptr;
    QLabel *m_descriptionLabel = nullptr;
};
