#include "platform/ui/AlertView.h"
#include "platform/SystemColors.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kBoxWidth = 270;
constexpr int kButtonHeight = 44;
} // namespace

AlertView::AlertView(const QString &title, const QString &message, AlertViewDelegate *delegate,
                     const QString &cancelButtonTitle, const QStringList &otherButtonTitles)
    : m_title(title)
    , m_message(message)
    , m_delegate(delegate)
{
    setObjectName(QStringLiteral("alertView"));
    watchDelegate(dynamic_cast<QObject *>(delegate));
    QStringList titles;
    int cancelIndex = -1;
    if (!cancelButtonTitle.isNull()) {
        cancelIndex = 0;
        titles.append(cancelButtonTitle);
    }
    titles.append(otherButtonTitles);

    m_titleLabel = new QLabel(title, this);
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setWordWrap(true);
    QFont tf = font();
    tf.setPixelSize(17);
    tf.setBold(true);
    m_titleLabel->setFont(tf);
    m_titleLabel->setVisible(!title.isEmpty());
    m_messageLabel = new QLabel(message, this);
    m_messageLabel->setTextFormat(Qt::PlainText);
    m_messageLabel->setAlignment(Qt::AlignCenter);
    m_messageLabel->setWordWrap(true);
    QFont mf = font();
    mf.setPixelSize(13);
    m_messageLabel->setFont(mf);
    m_messageLabel->setVisible(!message.isEmpty());

    addButtons(titles, cancelIndex, QStringLiteral("alertButton"), [cancelIndex](int i) {
        return QStringLiteral("QPushButton { border: none; color: %1; font-size: 17px; %2 }"
                              "QPushButton:pressed { background: rgba(0,0,0,0.06); }")
            .arg(SystemColors::buttonBlue().name(),
                 i == cancelIndex ? QStringLiteral("font-weight: bold;") : QString());
    });
}

void AlertView::show(QWidget *host)
{
    showOver(host);
    layoutBox();
}

void AlertView::reportToDelegate(int index)
{
    if (m_delegate && delegateAlive())
        m_delegate->alertViewClickedButtonAtIndex(this, index);
}

QList<AlertView *> AlertView::visibleAlerts()
{
    return shownPopups<AlertView>();
}

AlertView *AlertView::topAlert()
{
    const QList<AlertView *> list = visibleAlerts();
    return list.isEmpty() ? nullptr : list.last();
}

QRect AlertView::boxRect() const
{
    int h = 20;
    if (m_titleLabel->isVisible())
        h += m_titleLabel->heightForWidth(kBoxWidth - 32) + 4;
    if (m_messageLabel->isVisible())
        h += m_messageLabel->heightForWidth(kBoxWidth - 32) + 4;
    h += 16;
    const int rows = numberOfButtons() == 2 ? 1 : numberOfButtons();
    h += rows * kButtonHeight;
    const int w = std::min(kBoxWidth, width() - 40);
    return QRect((width() - w) / 2, (height() - h) / 2, w, h);
}

void AlertView::resizeEvent(QResizeEvent *event)
{
    PopupView::resizeEvent(event);
    layoutBox();
}

void AlertView::layoutBox()
{
    const QRect box = boxRect();
    int y = box.y() + 20;
    const int tw = box.width() - 32;
    if (m_titleLabel->isVisible()) {
        const int h = m_titleLabel->heightForWidth(tw);
        m_titleLabel->setGeometry(box.x() + 16, y, tw, h);
        y += h + 4;
    }
    if (m_messageLabel->isVisible()) {
        const int h = m_messageLabel->heightForWidth(tw);
        m_messageLabel->setGeometry(box.x() + 16, y, tw, h);
        y += h + 4;
    }
    y = box.bottom() + 1 - (numberOfButtons() == 2 ? 1 : numberOfButtons()) * kButtonHeight;
    if (numberOfButtons() == 2) {
        const int half = box.width() / 2;
        buttonAtIndex(0)->setGeometry(box.x(), y, half, kButtonHeight);
        buttonAtIndex(1)->setGeometry(box.x() + half, y, box.width() - half, kButtonHeight);
    } else {
        for (int i = 0; i < numberOfButtons(); ++i) {
            buttonAtIndex(i)->setGeometry(box.x(), y, box.width(), kButtonHeight);
            y += kButtonHeight;
        }
    }
    update();
}

void AlertView::paintEvent(QPaintEvent *event)
{
    PopupView::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect box = boxRect();
    QPainterPath path;
    path.addRoundedRect(box, 12, 12);
    p.fillPath(path, SystemColors::sheetBackgroundGray());
    // Hairlines above and between the buttons.
    const QColor line = SystemColors::separatorGray();
    const int rows = numberOfButtons() == 2 ? 1 : numberOfButtons();
    int y = box.bottom() + 1 - rows * kButtonHeight;
    for (int i = 0; i < rows; ++i, y += kButtonHeight)
        p.fillRect(QRect(box.x(), y, box.width(), 1), line);
    if (numberOfButtons() == 2)
        p.fillRect(QRect(box.x() + box.width() / 2, box.bottom() + 1 - kButtonHeight, 1, kButtonHeight), line);
}
