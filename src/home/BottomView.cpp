#include "home/BottomView.h"

#include "platform/SystemColors.h"
#include "platform/ui/PlainTextLabel.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "results/DashLine.h"
#include "util/KXColorHelper.h"

#include "KelvuraConfig.h"
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
constexpr int kBoxHeight = 190;
}

BottomView::BottomView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("bottomView"));

    m_blackView = new QWidget(this);
    m_blackView->setObjectName(QStringLiteral("blackView"));
    m_blackView->setAttribute(Qt::WA_StyledBackground);
    m_blackView->setStyleSheet(QStringLiteral("background: transparent;"));

    m_boxView = new QWidget(this);
    m_boxView->setObjectName(QStringLiteral("boxView"));
    m_boxView->setAttribute(Qt::WA_StyledBackground);
    m_boxView->setStyleSheet(QStringLiteral("#boxView { background: white; }"));
    auto *box = new QVBoxLayout(m_boxView);
    box->setContentsMargins(20, 18, 20, 24);
    box->setSpacing(18);

    auto *heading = new QHBoxLayout;
    heading->setSpacing(10);
    m_leftLine = new DashLine(m_boxView);
    m_rightLine = new DashLine(m_boxView);
    m_leftLine->setObjectName(QStringLiteral("leftLine"));
    m_rightLine->setObjectName(QStringLiteral("rightLine"));
    for (DashLine *line : {m_leftLine, m_rightLine})
        line->setFixedHeight(1);
    m_headingLabel = new PlainTextLabel(QStringLiteral("联系我们"), m_boxView);
    m_headingLabel->setStyleSheet(
        QStringLiteral("color: %1; font-size: 14px;").arg(KXColorHelper::systemGray().name()));
    heading->addWidget(m_leftLine, 1, Qt::AlignVCenter);
    heading->addWidget(m_headingLabel, 0, Qt::AlignVCenter);
    heading->addWidget(m_rightLine, 1, Qt::AlignVCenter);
    box->addLayout(heading);

    m_callButtonView = new QWidget(m_boxView);
    m_callButtonView->setObjectName(QStringLiteral("callButtonView"));
    m_callButtonView->setAttribute(Qt::WA_StyledBackground);
    m_callButtonView->setCursor(Qt::PointingHandCursor);
    m_callButtonView->setStyleSheet(
        QStringLiteral("#callButtonView { background: %1; border-radius: 8px; }").arg(SystemColors::barBlue().name()));
    auto *call = new QVBoxLayout(m_callButtonView);
    call->setContentsMargins(16, 12, 16, 12);
    call->setSpacing(4);
    auto *callTitle = new PlainTextLabel(QStringLiteral("拨打客服热线"), m_callButtonView);
    callTitle->setAlignment(Qt::AlignHCenter);
    callTitle->setStyleSheet(QStringLiteral("color: white; font-size: 14px;"));
    m_numberLabel = new PlainTextLabel(hotline(), m_callButtonView);
    m_numberLabel->setObjectName(QStringLiteral("numberLabel"));
    m_numberLabel->setAlignment(Qt::AlignHCenter);
    m_numberLabel->setStyleSheet(QStringLiteral("color: white; font-size: 22px; font-weight: bold;"));
    for (QLabel *label : {static_cast<QLabel *>(callTitle), m_numberLabel})
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    call->addWidget(callTitle);
    call->addWidget(m_numberLabel);
    box->addWidget(m_callButtonView);
    box->addStretch(1);

    awakeFromNib();
}

BottomView *BottomView::loadViewFromNib()
{
    return new BottomView;
}

QString BottomView::hotline()
{
    return QStringLiteral(KELVURA_SERVICE_HOTLINE);
}

void BottomView::awakeFromNib()
{
    // The tap recognizers of the dimmed background and of the call area.
    TapGestureRecognizer::attach(m_blackView, [this](QWidget *) { cancelButtonTouched(); });
    TapGestureRecognizer::attach(m_callButtonView, [this](QWidget *) { callButtonTouched(); });
}

void BottomView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutBox();
}

void BottomView::layoutBox()
{
    m_blackView->setGeometry(rect());
    m_boxView->setGeometry(0, height() - kBoxHeight, width(), kBoxHeight);
    m_boxView->raise();
}

void BottomView::cancelButtonTouched()
{
    if (BottomViewDelegate *d = delegate())
        d->bottomViewClickedOnCancelButton(this);
}

void BottomView::callButtonTouched()
{
    if (BottomViewDelegate *d = delegate())
        d->bottomViewClickedOnCallButton(this);
}
