#include "account/GenderSelectViewController.h"

#include "account/ProfileEditOutcome.h"
#include "flows/ProfileFieldEdit.h"
#include "model/AppKeys.h"
#include "model/UserInfoModel.h"
#include "platform/BundleImage.h"
#include "platform/NotificationCenter.h"
#include "platform/SystemColors.h"
#include "platform/ui/NavigationController.h"
#include "util/QWUtils.h"

#include <QIcon>
#include <QPushButton>

namespace {
constexpr int kToggleSide = 100;
constexpr char kTagProperty[] = "tag";

QPushButton *makeToggle(QWidget *parent, const QString &name, const QString &title, int tag)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    button->setProperty(kTagProperty, tag);
    button->setAccessibleName(title);
    button->setFlat(true);
    button->setCheckable(true); // "selected" is the checked state; setType sets it
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    button->setIconSize(QSize(kToggleSide, kToggleSide));
    return button;
}

// A button's picture for its normal and selected states: the selected one is
// shown while the button is "on" (checked).
void setSelectedImage(QPushButton *button, const QString &normal, const QString &selected)
{
    QIcon icon;
    icon.addPixmap(BundleImage::pixmap(normal, QSize(kToggleSide, kToggleSide)), QIcon::Normal, QIcon::Off);
    icon.addPixmap(BundleImage::pixmap(selected, QSize(kToggleSide, kToggleSide)), QIcon::Normal, QIcon::On);
    button->setIcon(icon);
}
} // namespace

GenderSelectViewController::GenderSelectViewController(QWidget *parent)
    : ViewController(parent)
{
    setObjectName(QStringLiteral("genderSelect"));
    setTitle(QStringLiteral("我的性别"));
}

UserInfoModel *GenderSelectViewController::userInfo()
{
    if (!m_userInfo)
        m_userInfo = UserInfoModel::sharedInstance();
    return m_userInfo;
}

void GenderSelectViewController::viewDidLoad()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    setExtendsUnderTopBar(false);

    // The scene: the two toggles side by side, their names under them, "确定" below.
    m_maleButton = makeToggle(this, QStringLiteral("maleButton"), QStringLiteral("男"), 1);
    m_femaleButton = makeToggle(this, QStringLiteral("femaleButton"), QStringLiteral("女"), 2);
    m_maleButton->setGeometry(62, 60, kToggleSide, kToggleSide);
    m_femaleButton->setGeometry(213, 60, kToggleSide, kToggleSide);
    connect(m_maleButton, &QPushButton::clicked, this, [this] { genderSelectButtonClicked(m_maleButton); });
    connect(m_femaleButton, &QPushButton::clicked, this, [this] { genderSelectButtonClicked(m_femaleButton); });

    m_confirmButton = new QPushButton(QStringLiteral("确定"), this);
    m_confirmButton->setObjectName(QStringLiteral("confirmButton"));
    m_confirmButton->setGeometry(15, 220, 345, 40);
    m_confirmButton->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                       " border-radius: 5px; font-size: 17px; }"
                       "QPushButton:pressed { background: %2; }")
            .arg(SystemColors::barBlue().name(), SystemColors::barBlue().darker(120).name()));
    connect(m_confirmButton, &QPushButton::clicked, this, &GenderSelectViewController::confirmButtonTouched);

    // The selected-state pictures ("male_press", "female_press") beside the normal ones.
    setSelectedImage(m_maleButton, QStringLiteral("male"), QStringLiteral("male_press"));
    setSelectedImage(m_femaleButton, QStringLiteral("female"), QStringLiteral("female_press"));
    setType(m_type);
}

void GenderSelectViewController::setType(qint64 type)
{
    m_type = type;
    if (m_maleButton)
        m_maleButton->setChecked(type == 1);
    if (m_femaleButton)
        m_femaleButton->setChecked(type == 2);
}

void GenderSelectViewController::genderSelectButtonClicked(QAbstractButton *sender)
{
    setType(sender && sender->property(kTagProperty).toInt() == 1 ? 1 : 2);
}

void GenderSelectViewController::confirmButtonTouched()
{
    const qint64 type = m_type;
    QPointer<GenderSelectViewController> self(this);
    ProfileFieldEdit::run(
        QStringLiteral("sex"), type, [type](UserInfoModel &user) { user.gender = type; },
        [self](const ProfileFieldEdit::Result &result) {
            if (!profileEditTaken(result))
                return;
            NotificationCenter::defaultCenter()->postNotification(AppKeys::kUserInfoUpdateNotification, self.data());
            if (self && self->navigationController())
                self->navigationController()->popViewController(true);
        });
}
