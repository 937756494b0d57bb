#pragma once

#include "platform/ui/TableViewCell.h"

class ImageView;
class QLabel;

// The avatar row of the profile settings list ("PersonalSettingUserIcoCell"): the row
// title at the left and a circular image view at the right, which the list leaves
// empty (it shows the avatar in a view of its own above the row).
class UserIcoTableViewCell : public TableViewCell
{
    Q_OBJECT
public:
    static QString reuseIdentifier() { return QStringLiteral("PersonalSettingUserIcoCell"); }

    explicit UserIcoTableViewCell(QWidget *parent = nullptr);

    QLabel *userNameLabel() const { return m_userNameLabel; }
    ImageView *userIcoImageView() const { return m_userIcoImageView; }
    // No screen sets or reads it.
    QString avatarUrl;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_userNameLabel = nullptr;
    ImageView *m_userIcoImageView = nullptr;
};
