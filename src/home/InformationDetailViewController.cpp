#include "home/InformationDetailViewController.h"

#include "net/QWNetworkManager.h"
#include "platform/BundleImage.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ShareSheet.h"
#include "platform/ui/WebView.h"
#include "util/QWUtils.h"
#include "util/ui/ServerPageLoad.h"

#include <QVBoxLayout>

InformationDetailViewController::InformationDetailViewController(QWidget *parent)
    : ViewController(parent)
{ }

void InformationDetailViewController::pushArticle(ViewController *from, qint64 articleID)
{
    NavigationController *nav = from ? from->navigationController() : nullptr;
    auto *page = qobject_cast<InformationDetailViewController *>(QWUtils::getControllerInstanceInStoryboard(
        QStringLiteral("Main"), QStringLiteral("InformationDetailViewController")));
    if (!page)
        return;
    page->setArticleID(articleID);
    if (nav)
        nav->pushViewController(page, true);
    else
        page->deleteLater();
}

void InformationDetailViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    m_webView = new WebView(this);
    m_webView->setObjectName(QStringLiteral("webView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_webView);

    setupRightItem();
    const qint64 articleID = m_articleID;
    ServerPageLoad::start(this, m_webView, [articleID](auto success, auto failure) {
        QWNetworkManager::getArticleContentWithID(articleID, success, failure);
    });
}

void InformationDetailViewController::setupRightItem()
{
    QAbstractButton *button =
        NavigationItem::imageButton(BundleImage::icon(QStringLiteral("share")), [this] { shareArticle(); });
    button->setObjectName(QStringLiteral("shareButton"));
    navigationItem()->setRightBarButtonItem(button);
}

ShareService::ShareContent InformationDetailViewController::shareContent() const
{
    ShareService::ShareContent content;
    content.text = QStringLiteral("分享内容");
    content.title = QStringLiteral("分享标题");
    content.images = {BundleImage::image(QStringLiteral("logo"), QSize(), 2.0)};
    content.url = QUrl(QWNetworkManager::articleURLWithID(m_articleID));
    content.contentType = ShareService::ContentTypeAuto;
    return content;
}

void InformationDetailViewController::shareArticle()
{
    QPointer<InformationDetailViewController> self(this);
    ShareSheet::showShareActionSheet(window(), {}, shareContent(),
                                     [self](int platformType, ShareService::ResponseState state,
                                            const QString &error) {
                                         if (self)
                                             self->shareStateChanged(platformType, state, error);
                                     });
}

void InformationDetailViewController::shareStateChanged(int platformType, ShareService::ResponseState state,
                                                        const QString &error)
{
    switch (state) {
    case ShareService::StateSuccess:
        // A copied link has been shared with nobody yet: it says what happened.
        (new AlertView(platformType == ShareService::Copy ? QStringLiteral("链接已复制") : QStringLiteral("分享成功"),
                       QString(), nullptr, QStringLiteral("确定")))
            ->show(window());
        break;
    case ShareService::StateFail:
        (new AlertView(QStringLiteral("分享失败"), error, nullptr, QStringLiteral("确定")))->show(window());
        break;
    default:
        // Begun or cancelled: nothing to show.
        break;
    }
}
