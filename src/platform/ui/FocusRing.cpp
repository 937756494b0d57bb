#include "platform/ui/FocusRing.h"

#include "platform/SystemColors.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QRegularExpression>
#include <QStyleOption>

namespace {
// The ring lies this far outside the button and is this wide.
constexpr qreal kGap = 2.5;
constexpr qreal kWidth = 2.0;
constexpr int kMargin = 6; // what the ring and its halo add around the button
// Corners of a button that names none: a text link or a plain button.
constexpr qreal kSoftCorner = 4.0;

// The ring, drawn by a see-through view lying over the button and a little beyond
// it (a button cannot paint outside its own rectangle).
class RingView : public QWidget
{
public:
    explicit RingView(QAbstractButton *button)
        : QWidget(button->parentWidget())
        , m_button(button)
    {
        setObjectName(QStringLiteral("focusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        follow();
        show();
    }

    QAbstractButton *button() const { return m_button; }

    void follow()
    {
        if (!m_button)
            return;
        setGeometry(m_button->geometry().adjusted(-kMargin, -kMargin, kMargin, kMargin));
        raise();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_button)
            return;
        QPainter painter(this);
        FocusRing::paintRing(painter, FocusRing::ringPath(m_button).translated(kMargin, kMargin));
    }

private:
    QPointer<QAbstractButton> m_button;
};

// The application's style, without the square focus frame on buttons (their ring
// shows the focus instead).
class KitStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        if (element == PE_FrameFocusRect && qobject_cast<const QAbstractButton *>(widget))
            return;
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

class FocusWatcher : public QObject
{
public:
    using QObject::QObject;

    bool isKeyboardInUse() const { return m_keyboardInUse; }

    bool isShownOn(const QAbstractButton *button) const
    {
        return m_ring && m_ring->button() == button && m_ring->isVisible();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::KeyPress) {
            m_keyboardInUse = true;
            return false;
        }
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick || type == QEvent::TouchBegin) {
            m_keyboardInUse = false;
            return false;
        }
        if (type != QEvent::FocusIn && type != QEvent::FocusOut && type != QEvent::Hide && type != QEvent::Move
            && type != QEvent::Resize)
            return false;
        auto *button = qobject_cast<QAbstractButton *>(watched);
        if (!button)
            return false;
        const bool ringed = m_ring && m_ring->button() == button;
        if (type == QEvent::FocusIn) {
            // Focus that a screen gives shows; focus that moves by itself (Qt passes
            // it on with the Tab reason when the widget that had it hides, and a
            // closing popup gives it back) shows only while the keyboard is in use.
            // A click shows itself by pressing the button.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            const bool byKeys = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
                                || reason == Qt::ShortcutFocusReason || reason == Qt::PopupFocusReason;
            const bool shows = reason == Qt::OtherFocusReason || (byKeys && m_keyboardInUse);
            if (shows && !ringed && button->parentWidget()) {
                dropRing();
                m_ring = new RingView(button);
            }
        } else if (ringed && (type == QEvent::Move || type == QEvent::Resize)) {
            m_ring->follow();
        } else if (ringed) {
            // The window losing its activation keeps the ring for its return.
            const bool keep =
                type == QEvent::FocusOut && static_cast<QFocusEvent *>(event)->reason() == Qt::ActiveWindowFocusReason;
            if (!keep)
                dropRing();
        }
        return false;
    }

    // Hidden at once; deleted later, as it may lie in a widget that is handling an event.
    void dropRing()
    {
        if (!m_ring)
            return;
        m_ring->hide();
        m_ring->deleteLater();
        m_ring = nullptr;
    }

private:
    bool m_keyboardInUse = false;
    QPointer<RingView> m_ring;
};

QPointer<FocusWatcher> g_watcher;
} // namespace

void FocusRing::install()
{
    if (g_watcher || !qApp)
        return;
    QApplication::setStyle(new KitStyle(QApplication::style()->name()));
    g_watcher = new FocusWatcher(qApp);
    qApp->installEventFilter(g_watcher);
}

bool FocusRing::isKeyboardInUse()
{
    return g_watcher && g_watcher->isKeyboardInUse();
}

void FocusRing::paintRing(QPainter &painter, const QPainterPath &ring)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // A light halo under the blue line keeps the ring visible on blue and on white.
    painter.setPen(QPen(QColor(255, 255, 255, 220), kWidth + 2.0));
    painter.drawPath(ring);
    painter.setPen(QPen(SystemColors::focusRingBlue(), kWidth));
    painter.drawPath(ring);
    painter.restore();
}

bool FocusRing::isShownOn(const QAbstractButton *button)
{
    return g_watcher && g_watcher->isShownOn(button);
}

qreal FocusRing::cornerRadiusOf(const QAbstractButton *button)
{
    qreal radius = kSoftCorner;
    bool named = false;
    const qreal property = button->property("focusRingRadius").toReal(&named);
    if (named) {
        radius = property;
    } else {
        static const QRegularExpression borderRadius(QStringLiteral("border-radius\\s*:\\s*(\\d+(?:\\.\\d+)?)px"));
        const QRegularExpressionMatch m = borderRadius.match(button->styleSheet());
        if (m.hasMatch())
            radius = m.captured(1).toDouble();
    }
    return std::clamp(radius, 0.0, std::min(button->width(), button->height()) / 2.0);
}

QPainterPath FocusRing::ringPath(const QAbstractButton *button)
{
    // Outside the button, or inside it for a button that fills a box of its own.
    const qreal off = (kGap + kWidth / 2) * (button->property("focusRingInside").toBool() ? -1 : 1);
    const qreal radius = std::max(cornerRadiusOf(button) + off, 2.0);
    QPainterPath path;
    path.addRoundedRect(QRectF(button->rect()).adjusted(-off, -off, off, off), radius, radius);
    return path;
}
