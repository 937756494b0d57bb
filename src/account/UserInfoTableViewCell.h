#pragma once

#include "account/UserInfoCellModel.h"
#include "platform/ui/TableViewCell.h"

#include <optional>

class ImageView;
class QLabel;
class QPushButton;

// A cell that shows either the user's avatar and name or a sign-in button ("登录"):
// the button while the model has no name (also before any model is set), the name
// otherwise, an empty name included. No screen shows it yet.
class UserInfoTableViewCell : public TableViewCell
{
    Q_OBJECT
public:
    static QString reuseIdentifier() { return QStringLiteral("UserInfoTableViewCell"); }

    explicit UserInfoTableViewCell(QWidget *parent = nullptr);

    ImageView *userIco() const { return m_userIco; }
    QLabel *nameLabel() const { return m_nameLabel; }
    QPushButton *loginButton() const { return m_loginButton; }

    const std::optional<UserInfoCellModel> &userModel() const { return m_userModel; }
    void setUserModel(const UserInfoCellModel &model);

    // Exactly one of the sign-in button (flag true) and the name label (false) shows.
    void showLoginButton(bool show);

signals:
    void userIcoTapped();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::optional<UserInfoCellModel> m_userModel;
    ImageView *m_userIco = nullptr;
    QLabel *m_nameLabel = nullptr;
    QPushButton *m_loginButton = nullptr;
};
