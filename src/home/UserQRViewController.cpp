#include "home/UserQRViewController.h"

#include "model/UserInfoModel.h"
#include "platform/BundleImage.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PlainTextLabel.h"
#include "util/KXColorHelper.h"
#include "util/QWUtils.h"

#include <QResizeEvent>
#include <QVBoxLayout>

namespace {
constexpr int kAvatarSide = 64;
}

UserQRViewController::UserQRViewController(QWidget *parent)
    : ViewController(parent)
{
    setTitle(QStringLiteral("我的二维码"));
    setHidesBottomBarWhenPushed(true);
    setExtendsUnderTopBar(false);
}

QString UserQRViewController::qrContent(qint64 memberID)
{
    return QString::number(memberID);
}

void UserQRViewController::viewDidLoad()
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, KXColorHelper::kelvuraBackColor());
    setPalette(pal);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 32, 40, 32);
    layout->setSpacing(12);
    m_userAvatar = new QLabel(this);
    m_userAvatar->setFixedSize(kAvatarSide, kAvatarSide);
    m_userAvatar->setScaledContents(true);
    m_userName = new PlainTextLabel(this);
    m_userName->setAlignment(Qt::AlignCenter);
    QFont font = m_userName->font();
    font.setPointSizeF(16);
    m_userName->setFont(font);
    m_qrImage = new QLabel(this);
    m_qrImage->setAlignment(Qt::AlignCenter);
    m_qrImage->setMinimumHeight(120);
    m_qrImage->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    layout->addWidget(m_userAvatar, 0, Qt::AlignHCenter);
    layout->addWidget(m_userName);
    layout->addWidget(m_qrImage, 1);

    const UserInfoModel *user = UserInfoModel::sharedInstance();
    // A present name is shown as it is, also when it is empty.
    m_userName->setText(user->realname.isNull() ? user->telephone : user->realname);

    // The package's picture until the avatar has arrived, and for good when there is
    // no address or it cannot be loaded.
    const QImage placeholder = BundleImage::image(QStringLiteral("mirebo_blue"), QSize(kAvatarSide, kAvatarSide),
                                                  m_userAvatar->devicePixelRatioF());
    ImageView::setImageWithURL(m_userAvatar, QUrl(user->avatar_url), placeholder);

    m_content = qrContent(user->memberID);
    m_qrImage->installEventFilter(this);
}

// The code is made at the code view's width as laid out; the view's first sizes
// come while the page is being placed, so the code follows the view's width.
bool UserQRViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_qrImage && event->type() == QEvent::Resize) {
        const auto *resize = static_cast<QResizeEvent *>(event);
        if (resize->size().width() != resize->oldSize().width())
            makeCode();
    }
    return ViewController::eventFilter(watched, event);
}

void UserQRViewController::makeCode()
{
    const int side = m_qrImage->width();
    if (side <= 0)
        return;
    m_qrImage->setPixmap(QPixmap::fromImage(QWUtils::createQRImageWithContent(m_content, side)));
}
