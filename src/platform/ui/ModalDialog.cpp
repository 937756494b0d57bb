#include "platform/ui/ModalDialog.h"

#include "platform/SystemColors.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kButtonHeight = 50;
constexpr int kRadius = 7;
constexpr int kMargin = 10;
} // namespace

ModalDialog::ModalDialog(QWidget *containerView)
{
    setObjectName(QStringLiteral("modalDialog"));
    setContainerView(containerView);
}

ModalDialog::~ModalDialog()
{
    giveBackContainer();
}

void ModalDialog::setContainerView(QWidget *view)
{
    if (m_container == view)
        return;
    giveBackContainer();
    m_container = view;
    m_containerParent = view ? view->parentWidget() : nullptr;
    m_containerHadParent = m_containerParent != nullptr;
}

void ModalDialog::setButtonTitles(const QStringList &titles)
{
    m_titles = titles;
}

void ModalDialog::setDelegate(ModalDialogDelegate *delegate)
{
    m_delegate = delegate;
    watchDelegate(dynamic_cast<QObject *>(delegate));
}

void ModalDialog::show(QWidget *host)
{
    if (numberOfButtons() == 0 && !m_titles.isEmpty()) {
        const int cancel = m_cancelIndex < m_titles.size() ? m_cancelIndex : -1;
        addButtons(m_titles, cancel, QStringLiteral("dialogButton"), [](int) {
            return QStringLiteral("QPushButton { border: none; color: %1; font-size: 17px; font-weight: bold; }"
                                  "QPushButton:pressed { background: rgba(0,0,0,0.06); }")
                .arg(SystemColors::buttonBlue().name());
        });
    }
    if (m_container) {
        m_container->setParent(this);
        m_container->show();
    }
    showOver(host);
    layoutBox();
    // The keys begin in what the dialog shows.
    const QList<QWidget *> stops = keyStops();
    if (m_container && m_container->focusProxy() && m_container->focusProxy()->isVisible())
        m_container->setFocus(Qt::OtherFocusReason);
    else if (!stops.isEmpty() && m_container && m_container->isAncestorOf(stops.first()))
        stops.first()->setFocus(Qt::OtherFocusReason);
}

QList<QWidget *> ModalDialog::keyStops() const
{
    QList<QWidget *> stops;
    if (m_container && m_container->parentWidget() == this) {
        // The container's controls in the window's focus order.
        for (QWidget *w = m_container->nextInFocusChain(); w && w != m_container; w = w->nextInFocusChain()) {
            if (m_container->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy()
                && w->isVisible() && w->isEnabled() && !stops.contains(w))
                stops.append(w);
        }
    }
    for (int i = 0; i < numberOfButtons(); ++i)
        if (QAbstractButton *b = buttonAtIndex(i); b->isVisible() && b->isEnabled())
            stops.append(b);
    return stops;
}

bool ModalDialog::focusNextPrevChild(bool next)
{
    const QList<QWidget *> order = keyStops();
    if (order.isEmpty())
        return true;
    // The stop holding the focus (the focus may lie inside it, as in a field's editor).
    qsizetype at = -1;
    for (QWidget *w = QApplication::focusWidget(); w && w != this && at < 0; w = w->parentWidget())
        at = order.indexOf(w);
    const qsizetype to = at < 0 ? (next ? 0 : order.size() - 1) : (at + (next ? 1 : -1) + order.size()) % order.size();
    order.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void ModalDialog::close()
{
    giveBackContainer();
    PopupView::close();
}

void ModalDialog::reportToDelegate(int index)
{
    giveBackContainer();
    if (m_delegate && delegateAlive())
        m_delegate->modalDialogButtonTouchUpInside(this, index);
}

void ModalDialog::veilTapped()
{
    cancel();
}

void ModalDialog::giveBackContainer()
{
    if (!m_container || m_container->parentWidget() != this)
        return;
    m_container->hide();
    if (m_containerHadParent && !m_containerParent) {
        // Its owner went while it was shown here (a screen closed under its dialog):
        // nobody would delete it any more, so it goes with the dialog.
        m_container->deleteLater();
        m_container = nullptr;
        return;
    }
    m_container->setParent(m_containerParent);
}

QList<ModalDialog *> ModalDialog::visibleDialogs()
{
    return shownPopups<ModalDialog>();
}

ModalDialog *ModalDialog::topDialog()
{
    const QList<ModalDialog *> list = visibleDialogs();
    return list.isEmpty() ? nullptr : list.last();
}

QRect ModalDialog::boxRect() const
{
    QSize content = m_container ? m_container->size() : QSize(290, 0);
    if (content.isEmpty() && m_container)
        content = m_container->sizeHint();
    const int w = std::min(content.width(), width() - 2 * kMargin);
    const int h = content.height() + (m_titles.isEmpty() ? 0 : kButtonHeight);
    return QRect((width() - w) / 2, (height() - h) / 2, w, h);
}

void ModalDialog::resizeEvent(QResizeEvent *event)
{
    PopupView::resizeEvent(event);
    layoutBox();
}

void ModalDialog::layoutBox()
{
    const QRect box = boxRect();
    if (m_container && m_container->parentWidget() == this)
        m_container->setGeometry(box.x(), box.y(), box.width(),
                                 box.height() - (m_titles.isEmpty() ? 0 : kButtonHeight));
    const int n = numberOfButtons();
    for (int i = 0; i < n; ++i) {
        const int x = box.x() + box.width() * i / n;
        const int next = box.x() + box.width() * (i + 1) / n;
        buttonAtIndex(i)->setGeometry(x, box.bottom() + 1 - kButtonHeight, next - x, kButtonHeight);
    }
    update();
}

void ModalDialog::paintEvent(QPaintEvent *event)
{
    PopupView::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect box = boxRect();
    QPainterPath path;
    path.addRoundedRect(box, kRadius, kRadius);
    p.fillPath(path, SystemColors::sheetBackgroundGray());
    if (m_titles.isEmpty())
        return;
    const QColor line = SystemColors::sheetLineGray();
    const int y = box.bottom() + 1 - kButtonHeight;
    p.fillRect(QRect(box.x(), y, box.width(), 1), line);
    const int n = numberOfButtons();
    for (int i = 1; i < n; ++i)
        p.fillRect(QRect(box.x() + box.width() * i / n, y, 1, kButtonHeight), line);
}
