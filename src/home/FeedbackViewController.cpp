#include "home/FeedbackViewController.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

FeedbackViewController::FeedbackViewController(QWidget *parent)
    : ViewController(parent)
{
    setTitle(QStringLiteral("意见反馈"));
    setHidesBottomBarWhenPushed(true);
    setExtendsUnderTopBar(false);
    m_textView = new QPlainTextEdit(this);
    m_textView->setFrameShape(QFrame::NoFrame);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(m_textView);
}
