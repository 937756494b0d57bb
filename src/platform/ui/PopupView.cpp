#include "platform/ui/PopupView.h"

#include "platform/ui/Window.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace {
// Popups shown and not yet closed, oldest first.
QList<QPointer<PopupView>> &registry()
{
    static QList<QPointer<PopupView>> list;
    return list;
}
} // namespace

PopupView::PopupView(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
}

QWidget *PopupView::defaultHost()
{
    if (Window *w = Window::keyWindow(); w && w->isVisible())
        return w;
    if (QWidget *w = QApplication::activeWindow())
        return w;
    const QList<QWidget *> tops = QApplication::topLevelWidgets();
    for (QWidget *w : tops)
        if (w->isVisible() && !qobject_cast<PopupView *>(w) && w->width() > 0)
            return w;
    return nullptr;
}

void PopupView::addButtons(const QStringList &titles, int cancelIndex, const QString &namePrefix,
                           const std::function<QString(int)> &styleSheetOf)
{
    m_buttonTitles = titles;
    m_cancelIndex = cancelIndex;
    for (int i = 0; i < titles.size(); ++i) {
        auto *b = new QPushButton(titles.at(i), this);
        b->setObjectName(namePrefix + QString::number(i));
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(styleSheetOf(i));
        connect(b, &QPushButton::clicked, this, [this, i] { clickButtonAtIndex(i); });
        m_buttons.append(b);
    }
}

void PopupView::watchDelegate(QObject *delegateObject)
{
    m_delegateGuard = delegateObject;
    m_delegateIsObject = delegateObject != nullptr;
}

QString PopupView::buttonTitleAtIndex(int index) const
{
    return m_buttonTitles.value(index);
}

QAbstractButton *PopupView::buttonAtIndex(int index) const
{
    return m_buttons.value(index);
}

void PopupView::clickButtonAtIndex(int index)
{
    if (m_clicked || index < 0 || index >= m_buttons.size())
        return;
    m_clicked = true;
    close();
    emit clickedButtonAtIndex(index);
    reportToDelegate(index);
    if (m_handler)
        m_handler(index);
}

QList<PopupView *> PopupView::shownPopupViews()
{
    QList<PopupView *> out;
    for (const auto &popup : std::as_const(registry()))
        if (popup && popup->isShown())
            out.append(popup);
    return out;
}

void PopupView::showOver(QWidget *host)
{
    registry().append(this);
    QWidget *target = host ? host->window() : defaultHost();
    m_host = target;
    if (target) {
        setParent(target);
        setGeometry(target->rect());
        target->installEventFilter(this);
    } else {
        setParent(nullptr);
        resize(375, 667);
    }
    m_shown = true;
    show();
    raise();
    setFocus();
}

void PopupView::close()
{
    registry().removeAll(this);
    if (!m_shown)
        return;
    m_shown = false;
    if (m_host)
        m_host->removeEventFilter(this);
    hide();
    deleteLater();
}

bool PopupView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host && event->type() == QEvent::Resize)
        setGeometry(m_host->rect());
    if (watched == m_host && event->type() == QEvent::ChildAdded && m_shown) {
        // Stay above screens presented after the popup was shown.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_shown)
                    raise();
            },
            Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void PopupView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 102));
}

void PopupView::mousePressEvent(QMouseEvent *event)
{
    if (!boxRect().contains(event->position().toPoint()))
        veilTapped();
    event->accept();
}
