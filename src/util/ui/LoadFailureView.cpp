#include "util/ui/LoadFailureView.h"

#include "platform/SystemColors.h"
#include "platform/ui/PlainTextLabel.h"

#include <QEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kName = QStringLiteral("pageFailure");
}

LoadFailureView::LoadFailureView(QWidget *over, const QString &text, const std::function<void()> &retry)
    : QWidget(over)
{
    setObjectName(kName);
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
        QPointer<QWidget> over(parentWidget());
        hide();
        deleteLater();
        if (over && retry)
            retry();
    });
    column->addWidget(button, 0, Qt::AlignHCenter);
    column->addStretch(2);
    over->installEventFilter(this);
    setGeometry(over->rect());
    QWidget::show();
    raise();
}

LoadFailureView *LoadFailureView::show(QWidget *over, const QString &text, const std::function<void()> &retry)
{
    if (!over)
        return nullptr;
    remove(over);
    return new LoadFailureView(over, text, retry);
}

void LoadFailureView::remove(QWidget *over)
{
    if (!over)
        return;
    for (LoadFailureView *shown : over->findChildren<LoadFailureView *>(kName, Qt::FindDirectChildrenOnly)) {
        shown->hide();
        shown->deleteLater();
    }
}

LoadFailureView *LoadFailureView::shownOver(QWidget *over)
{
    if (!over)
        return nullptr;
    for (LoadFailureView *shown : over->findChildren<LoadFailureView *>(kName, Qt::FindDirectChildrenOnly))
        if (!shown->isHidden())
            return shown;
    return nullptr;
}

bool LoadFailureView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}
