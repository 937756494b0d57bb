#include "util/ui/ServerPageLoad.h"

#include "platform/SystemColors.h"
#include "platform/ui/PlainTextLabel.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/WebView.h"
#include "util/ui/FailureNotice.h"

#include <QEvent>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Over the empty page of a failed load: what failed, and a button that loads the
// page again. It covers the web view and follows its size; a load that starts
// removes it.
class PageFailureView : public QWidget
{
public:
    PageFailureView(WebView *page, const QString &text, const std::function<void()> &retry)
        : QWidget(page)
    {
        setObjectName(QStringLiteral("pageFailure"));
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::white);
        setPalette(p);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(30, 0, 30, 0);
        column->setSpacing(16);
        column->addStretch(1);
        auto *label = PlainTextLabel::make(this, QStringLiteral("pageFailureText"), 15, SystemColors::lightGray());
        label->setText(text);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        column->addWidget(label);
        auto *button = new QPushButton(QStringLiteral("重新加载"), this);
        button->setObjectName(QStringLiteral("retryButton"));
        button->setCursor(Qt::PointingHandCursor);
        button->setFixedSize(120, 36);
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                             " border-radius: 5px; font-size: 15px; }"
                                             "QPushButton:pressed { background: %2; }")
                                  .arg(SystemColors::barBlue().name(), SystemColors::barBlue().darker(120).name()));
        connect(button, &QPushButton::clicked, this, [this, retry] {
            hide();
            deleteLater();
            retry();
        });
        column->addWidget(button, 0, Qt::AlignHCenter);
        column->addStretch(2);
        page->installEventFilter(this);
        setGeometry(page->rect());
        show();
        raise();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return QWidget::eventFilter(watched, event);
    }
};

void removeFailure(WebView *page)
{
    const QString name = QStringLiteral("pageFailure");
    for (QWidget *shown : page->findChildren<QWidget *>(name, Qt::FindDirectChildrenOnly)) {
        shown->hide();
        shown->deleteLater();
    }
}

} // namespace

void ServerPageLoad::start(QWidget *view, WebView *webView, const Fetch &fetch)
{
    if (webView)
        removeFailure(webView);
    ProgressHUD *hud = ProgressHUD::showHUDAddedTo(view, true);
    hud->setLabelText(QStringLiteral("正在加载"));
    QPointer<QWidget> self(view);
    QPointer<WebView> web(webView);
    fetch(
        [self, web](const QString &html) {
            if (!self)
                return;
            ProgressHUD::hideHUDForView(self, true);
            if (web)
                web->loadHTMLString(html, QUrl());
        },
        [self, web, fetch](const QString &failure) {
            if (!self)
                return;
            ProgressHUD::hideHUDForView(self, true);
            FailureNotice::show(self, failure);
            if (web) {
                const QPointer<QWidget> screen(self);
                new PageFailureView(web, FailureNotice::textFor(failure), [screen, web, fetch] {
                    if (screen && web)
                        start(screen, web, fetch);
                });
            }
        });
}
