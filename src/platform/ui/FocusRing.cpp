#include "platform/ui/FocusRing.h"

#include "platform/SystemColors.h"
#include "platform/ui/ViewController.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QRegularExpression>
#include <QStyleOption>

namespace {
// The ring lies this far outside the control and is this wide.
constexpr qreal kGap = 2.5;
constexpr qreal kWidth = 2.0;
constexpr int kMargin = 6; // what the ring and its halo add around the control
// Corners of a control that names none: a text link, a plain button, a field.
constexpr qreal kSoftCorner = 4.0;

// The view the ring of a control lies in: the nearest one around the control with
// room for the ring whole, looking no further than the control's screen (a ring
// never lies over another screen) nor out of a scrolled view's viewport.
QWidget *ringHost(QWidget *control)
{
    QWidget *host = control->parentWidget();
    for (QWidget *w = host; w; w = w->parentWidget()) {
        host = w;
        const QRect ring(control->mapTo(w, QPoint(-kMargin, -kMargin)),
                         control->size() + QSize(2 * kMargin, 2 * kMargin));
        if (w->rect().contains(ring) || w->isWindow() || qobject_cast<ViewController *>(w))
            break;
        if (auto *area = qobject_cast<QAbstractScrollArea *>(w->parentWidget()); area && area->viewport() == w)
            break;
    }
    return host;
}

// The ring, drawn by a see-through view lying over the control and a little beyond
// it (a control cannot paint outside its own rectangle).
class RingView : public QWidget
{
public:
    explicit RingView(QWidget *control)
        : QWidget(ringHost(control))
        , m_control(control)
    {
        setObjectName(QStringLiteral("focusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        follow();
        show();
    }

    QWidget *control() const { return m_control; }

    // Whether a move or resize of the widget moves the control within the ring's view.
    bool isMovedBy(const QWidget *widget) const
    {
        return m_control && (widget == m_control || (widget->isAncestorOf(m_control) && parentWidget()
                                                     && parentWidget()->isAncestorOf(widget)));
    }

    void follow()
    {
        if (!m_control || !parentWidget())
            return;
        setGeometry(QRect(m_control->mapTo(parentWidget(), QPoint(0, 0)), m_control->size())
                        .adjusted(-kMargin, -kMargin, kMargin, kMargin));
        raise();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_control)
            return;
        QPainter painter(this);
        FocusRing::paintRing(painter, FocusRing::ringPath(m_control).translated(kMargin, kMargin));
    }

private:
    QPointer<QWidget> m_control;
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

    bool isShownOn(const QWidget *control) const
    {
        return m_ring && m_ring->control() == control && m_ring->isVisible();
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
        if (!watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        if ((type == QEvent::Move || type == QEvent::Resize) && m_ring) {
            if (m_ring->isMovedBy(widget))
                m_ring->follow();
            return false;
        }
        if (!FocusRing::isRinged(widget))
            return false;
        const bool ringed = m_ring && m_ring->control() == widget;
        if (type == QEvent::FocusIn) {
            // Focus that a screen gives shows; focus that moves by itself (Qt passes
            // it on with the Tab reason when the widget that had it hides, and a
            // closing popup gives it back) shows only while the keyboard is in use.
            // A click shows itself by pressing the button.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            const bool byKeys = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
                                || reason == Qt::ShortcutFocusReason || reason == Qt::PopupFocusReason;
            const bool shows = reason == Qt::OtherFocusReason || (byKeys && m_keyboardInUse);
            if (shows && !ringed && widget->parentWidget()) {
                dropRing();
                m_ring = new RingView(widget);
            }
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

bool FocusRing::isRinged(const QWidget *control)
{
    if (qobject_cast<const QAbstractButton *>(control))
        return true;
    // A field that draws no frame (a row of a card); not the editor of a spin box or
    // of a list's choice, whose own frame shows the focus.
    auto *field = qobject_cast<const QLineEdit *>(control);
    return field && !field->hasFrame() && !qobject_cast<const QAbstractSpinBox *>(field->parentWidget())
           && !qobject_cast<const QComboBox *>(field->parentWidget());
}

bool FocusRing::isShownOn(const QWidget *control)
{
    return g_watcher && g_watcher->isShownOn(control);
}

qreal FocusRing::cornerRadiusOf(const QWidget *control)
{
    qreal radius = kSoftCorner;
    bool named = false;
    const qreal property = control->property("focusRingRadius").toReal(&named);
    if (named) {
        radius = property;
    } else {
        static const QRegularExpression borderRadius(QStringLiteral("border-radius\\s*:\\s*(\\d+(?:\\.\\d+)?)px"));
        const QRegularExpressionMatch m = borderRadius.match(control->styleSheet());
        if (m.hasMatch())
            radius = m.captured(1).toDouble();
    }
    return std::clamp(radius, 0.0, std::min(control->width(), control->height()) / 2.0);
}

QPainterPath FocusRing::ringPath(const QWidget *control)
{
    // Outside the control, or inside it for one that fills a box of its own.
    const qreal off = (kGap + kWidth / 2) * (control->property("focusRingInside").toBool() ? -1 : 1);
    const qreal radius = std::max(cornerRadiusOf(control) + off, 2.0);
    QPainterPath path;
    path.addRoundedRect(QRectF(control->rect()).adjusted(-off, -off, off, off), radius, radius);
    return path;
}
